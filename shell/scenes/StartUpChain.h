#pragma once
// The three engine scenes from launch to the book: the hand-off step, the splash, and the main
// scene with the edition controller, the scene manager, the overlays and popups.

#include <functional>
#include <string>

#include "foundation/formats/Value.h"

namespace Engine {
class Transform;
}
namespace VodoZadud::R3K {
class WindowAlert;
}
namespace ZozuVeradi {
class Player;
}
namespace VodoZadud::Single {
class SingleStore;
}

namespace StartUpChain {

constexpr int kHandOffScene = 0;
constexpr int kSplashScene = 1;
constexpr int kMainScene = 2;

struct Config {
  // Makes the book player with its cameras, HUDs and event system, as objects of the main scene.
  std::function<ZozuVeradi::Player*()> makePlayer;
  std::string bookPath;
  // The splash clip; without one (or when it cannot be read) the splash hands over at once.
  std::string splashClip;
  MapPtr savedState;
  // Give the store's asset manager its place in the main scene.
  bool store = false;
  // Where the advertising documents lie; empty: no promotion.
  std::string adsUrl;
  // Called once the main scene's controller exists, before it starts.
  std::function<void(VodoZadud::Single::SingleStore&)> onController;
};

// The consent prompt: the alert window with the privacy texts and only its OK button.
VodoZadud::R3K::WindowAlert* MakePrivacyPrompt(Engine::Transform* canvas);

// Registers the three scenes; SceneManager::LoadScene(kHandOffScene) starts the chain.
void Register(Config config);

}  // namespace StartUpChain
