// The main scene puts the bridge on the player's object, where a book's messages arrive.

#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/core/Messages.h"
#include "engine/core/SceneManager.h"
#include "player/Player.h"
#include "shell/scenes/BookEditorAPIHandler.h"
#include "shell/scenes/SingleStore.h"
#include "shell/scenes/StartUpChain.h"
#include "tests/shell/ShellFixture.h"

namespace ShellTest {
namespace {

class BridgeWiringTest : public ShellFixture {
 protected:
  // The controller's instance pointer is static and would carry over into the next test. It is
  // cleared before the fixture takes the app down, so it does not name an object of a finished
  // run.
  void TearDown() override {
    VodoZadud::Single::SingleStore::instance = nullptr;
    ShellFixture::TearDown();
  }
};

TEST_F(BridgeWiringTest, TheMainSceneGivesThePlayerTheBridge) {
  bool bridged = false;
  bool sawController = false;
  StartUpChain::Config config;
  config.makePlayer = [] { return Engine::GameObject::Create("Player")->AddComponent<ZozuVeradi::Player>(); };
  // The check runs inside the callback, so the bridge has to be on the player by the time the
  // controller is handed over. Adding it some frames later would fail here.
  config.onController = [&](VodoZadud::Single::SingleStore& store) {
    sawController = true;
    ZozuVeradi::Player* player = store.player.Get();
    bridged = player && player->gameObject()->GetComponent<BookEditorAPIHandler>() != nullptr;
  };
  StartUpChain::Register(std::move(config));
  Engine::SceneManager::LoadScene(StartUpChain::kMainScene);
  // Waits at most five frames and stops as soon as the callback has run.
  for (int i = 0; i < 5 && !sawController; ++i) Step();
  // Separates a controller that did not come up from a player without the bridge, since bridged
  // stays false in both cases.
  ASSERT_TRUE(sawController);
  EXPECT_TRUE(bridged);
}

}  // namespace
}  // namespace ShellTest
