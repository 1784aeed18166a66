#pragma once
// The packaged sample book's pages driven as a child would: its page order, and pointer input
// queued as engine input events (presses, releases, drags) on the shown scene.

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/input/ScriptedInput.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Texture.h"
#include "player/assets/AssetsManager.h"
#include "player/components/CameraComponent.h"
#include "player/tree/Node.h"
#include "player/tree/Project.h"
#include "player/tree/Scene.h"
#include "tests/player/PackagedBookTest.h"

namespace booktest {

// The pages in reading order: after page 13 the harbour (15), the lamp room (16), the beach
// (17), the hut (18) and the colouring page (20), then the last page (14).
inline constexpr int kSamplePages[] = {10, 11, 12, 13, 15, 16, 17, 18, 20, 21, 14};
inline constexpr int kFirstPage = 10;
inline constexpr int kHarbour = 15;
inline constexpr int kBeach = 17;
// Buttons of the cover and the HUD.
inline constexpr int kReadMyself = 105;
inline constexpr int kNextButton = 201;
inline constexpr int kPreviousButton = 202;

class SampleBookPages : public PackagedBookTest {
 protected:
  static int PageIndex(int sceneId) {
    for (std::size_t i = 0; i < std::size(kSamplePages); ++i)
      if (kSamplePages[i] == sceneId) return static_cast<int>(i);
    return -1;
  }

  ZozuVeradi::Node* NodeById(int id) const { return player_->project()->GetNode(id); }
  ZozuVeradi::Scene* Current() const { return player_->GetCurrentScene(); }
  template <class T>
  T* Component(int id) const {
    ZozuVeradi::Node* node = NodeById(id);
    return node ? node->Get<T>() : nullptr;
  }

  // The screen point (pixels, y up) of a node's world position, seen by its scene's camera.
  Engine::Vector2 ScreenOf(int id) const {
    ZozuVeradi::Node* node = NodeById(id);
    ZozuVeradi::Scene* scene = node ? node->scene.Get() : nullptr;
    ZozuVeradi::Components::CameraComponent* camera = scene ? scene->sceneCamera.Get() : nullptr;
    if (!camera || !camera->renderCamera) {
      ADD_FAILURE() << "no camera for node " << id;
      return {};
    }
    const Engine::Vector3 p = camera->renderCamera->WorldToScreenPoint(node->transform()->position());
    return {p.x, p.y};
  }
  // Whether the object `name` was drawn with the texture `texture` last frame.
  bool Drew(const std::string& name, const std::string& texture) const {
    for (const Engine::DrawRecord& d : rs_->frameDraws()) {
      if (!d.gameObject || !d.material || d.gameObject->name() != name) continue;
      const auto t = d.material->mainTexture();
      if (t && t->name() == texture) return true;
    }
    return false;
  }

  void Queue(Engine::InputEvent::Type type, Engine::Vector2 at, int button = 0) {
    Engine::InputEvent e;
    e.type = type;
    e.position = at;
    e.button = button;
    Engine::Input::Queue(e);
  }
  // A press and, a frame later, the release at the same place.
  void TapAt(Engine::Vector2 at, int button = 0) {
    Queue(Engine::InputEvent::Type::MouseDown, at, button);
    Step();
    Queue(Engine::InputEvent::Type::MouseUp, at, button);
    Step();
  }
  // A press at the first point, a move a frame to each further point, the release a frame after
  // the last; `held` runs after every frame in which the pointer is still down.
  void DragAlong(const std::vector<Engine::Vector2>& path, const std::function<void()>& held = {}) {
    Engine::ScriptedInput input;
    input.Press(0, path.front());
    for (std::size_t i = 1; i < path.size(); ++i) input.Move(int(i), path[i]);
    input.Release(int(path.size()), path.back());
    input.Start();
    for (std::size_t i = 0; i <= path.size(); ++i) {
      Step();
      if (held && i < path.size()) held();
    }
    EXPECT_TRUE(input.finished());
  }

  // Buttons take no clicks while the player or its asset manager loads (pictures and sounds are
  // decoded on worker threads, so this waits in real time), and the black of a page switch takes
  // the touches until it has faded out.
  bool Settled() {
    return StepUntilWall(
        [&] {
          return !player_->loading && !player_->busy && !player_->assetsManager()->Loading() &&
                 !Engine::GameObject::Find("ScreenFade");
        },
        20.0, 1.0f / 60.0f);
  }
  // Waits for a page switch to end and the new page to settle.
  bool SwitchedTo(int sceneId) {
    return StepUntil([&] { return Current() && Current()->id == sceneId; }, 900) && Settled();
  }
};

}  // namespace booktest
