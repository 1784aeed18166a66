#pragma once
// Tests of the packaged sample book, put together as the app does it: a headless render
// system first, then the engine App and the player from the player factory.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/render/RenderSystem.h"
#include "minigames/MiniGameTypes.h"
#include "player/Player.h"
#include "player/PlayerFactory.h"
#include "tests/player/BookTestSupport.h"
#include "tests/engine/render/Headless.h"

namespace booktest {

class PackagedBookTest : public BookTest {
 protected:
  static std::string PackagedBook() { return (std::filesystem::path(PB_BINARY_DIR) / "assets/out").string(); }

  // Call from SetUp (through ASSERT_NO_FATAL_FAILURE).
  void StartPlayer(Engine::RenderBackend backend, int width, int height) {
    rs_ = RenderTest::Headless(backend, width, height);
    ASSERT_TRUE(rs_);
    BookTest::SetUp();
    // The packaged book opens mini-games too.
    ZozuVeradi::MiniGames::MiniGameTypes::RegisterAll();
    player_ = ZozuVeradi::PlayerFactory::Create();
  }
  void TearDown() override {
    BookTest::TearDown();
    rs_.reset();
  }

  std::unique_ptr<Engine::RenderSystem> rs_;
  ZozuVeradi::Player* player_ = nullptr;
};

}  // namespace booktest
