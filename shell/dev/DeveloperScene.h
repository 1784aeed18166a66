#pragma once
// Puts the book makers' scene together in code (its canvas, panels, toggles, contents list and
// the player's store binding) and runs it in place of the edition.

#include <string>

namespace Engine {
class App;
}
namespace ZozuVeradi {
class Player;
}

namespace PlayerTest {

class PlayerTest;

struct DeveloperSettings {
  std::string assetsFolder;  // where the books are listed from
  std::string buildServer;   // base address; empty: none
  int frames = -1;           // -1: until the window closes
  std::string screenshot;    // written after the last frame when frames > 0
};

class DeveloperScene {
 public:
  // The scene over the player; its Start runs on the next frame.
  static PlayerTest* Create(ZozuVeradi::Player& player, const DeveloperSettings& settings);
  // Creates the scene, tells on stdout which books it lists, and runs it. Returns the exit code.
  static int Run(Engine::App& app, ZozuVeradi::Player& player, const DeveloperSettings& settings);
};

}  // namespace PlayerTest
