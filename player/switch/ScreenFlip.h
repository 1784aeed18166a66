#pragma once
// Turns the screen like a sheet of paper for the screen-flip transition. Forward: the old screen
// is photographed and curls away on the forward page, showing the new scene beneath. Backward:
// the new scene is drawn into a render texture on the backward page, which uncurls over a flat
// photograph of the old screen. The pages are drawn by their own camera above everything; it and
// the pages are shown only between a preparation and PostFlip.

#include <cstdint>
#include <functional>
#include <memory>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "player/switch/SceneSwitchServices.h"

namespace Engine {
class AudioSource;
class Camera;
class RawImage;
class RenderTexture;
class Texture2D;
}  // namespace Engine

namespace ZozuVeradi {
class Player;
}

namespace ZozuVeradi::UI {

class PageFlip;

class ScreenFlip : public Engine::Behaviour, public IScreenFlip {
 public:
  // Length of a curl, and the page's course: it never lies quite flat nor rolls out of sight.
  static constexpr float kFlipTime = 0.75f;
  static constexpr float kFlatTime = 0.1f;
  static constexpr float kRolledTime = 0.81f;
  // Frames the new scene keeps drawing into the backward page before it returns to the screen.
  static constexpr std::uint64_t kBackwardFrames = 3;

  void PrepareForward(std::function<void()> onComplete) override;
  void PrepareBackward(Engine::Camera* camera, std::function<void()> onComplete) override;
  void FlipForward(std::function<void()> onComplete, bool playSound) override;
  void FlipBackward(std::function<void()> onComplete, bool playSound) override;
  void PostFlip() override;
  // Photographs the screen into `texture`.
  void MakeCurrentScreenshot();

  const std::shared_ptr<Engine::Texture2D>& screenshot() const { return texture; }
  const std::shared_ptr<Engine::RenderTexture>& sceneTexture() const { return renderTexture; }
  Engine::Camera* drawingSceneCamera() const { return backwardSceneCamera.Get(); }

  Engine::Ref<Engine::Camera> renderCamera;
  Engine::Ref<PageFlip> forward;
  Engine::Ref<PageFlip> backward;
  Engine::Ref<Engine::RawImage> backwardImage;
  Engine::Ref<Engine::AudioSource> flipSound;
  Engine::Ref<Player> player;

 private:
  Engine::Routine PrepareForwardRoutine(std::function<void()> onComplete);
  Engine::Routine PrepareBackwardRoutine(std::function<void()> onComplete);
  void PlayFlipSound(bool playSound);
  void ShowFlipCamera(bool show);
  static void ShowPage(PageFlip* page, bool show);
  void ReturnSceneCamera();

  std::shared_ptr<Engine::Texture2D> texture;
  std::shared_ptr<Engine::RenderTexture> renderTexture;
  Engine::Ref<Engine::Camera> backwardSceneCamera;
};

}  // namespace ZozuVeradi::UI
