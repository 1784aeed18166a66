#pragma once
// The splash scene's behaviour: plays the splash clip, then loads the next scene of the chain.

#include <memory>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/Routine.h"
#include "engine/math/Rect.h"

namespace Engine {
class GameObject;
class VideoClip;
class VideoPlayer;
}  // namespace Engine

namespace StartUpChain {

class Splash : public Engine::Behaviour {
 public:
  // Shown once the clip has played a moment, so its first frame never flashes black.
  Engine::Ref<Engine::GameObject> videoPlane;
  Engine::Ref<Engine::VideoPlayer> videoPlayer;
  // The clip played on every platform is the second one.
  std::shared_ptr<Engine::VideoClip> iosSplashClip;
  std::shared_ptr<Engine::VideoClip> androidSplashClip;

  static constexpr float kPlaneDelay = 0.4f;

  void Start() override;

  // Builds the scene's objects: a full-screen plane with the clip's picture. Without a clip
  // file (or with one that cannot be read) the splash only hands over.
  static Splash* Create(const std::string& clipPath);

  // The part of the clip (as a texture rectangle) that fills the screen without stretching it:
  // the middle, with the sides or the top and bottom cut.
  static Engine::Rect FillScreen(int clipWidth, int clipHeight, int screenWidth, int screenHeight);

 private:
  Engine::Routine Play();
  void LoadNext();
  bool failed_ = false;
};

}  // namespace StartUpChain
