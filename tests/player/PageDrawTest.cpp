// The packaged book, put together as the app does it, draws its pages' pictures.
#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/ScreenCapture.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"
#include "engine/render/Texture2D.h"
#include "player/BookReport.h"
#include "player/Player.h"
#include "player/PlayerFactory.h"
#include "player/tree/Project.h"
#include "player/tree/Scene.h"
#include "tests/player/PackagedBookTest.h"

namespace {

using namespace ZozuVeradi;

class PageDrawTest : public booktest::PackagedBookTest, public ::testing::WithParamInterface<Engine::RenderBackend> {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartPlayer(GetParam(), 256, 192));
  }

  // The draws of the last frame that the page camera made, as (object name, texture name)
  // pairs; "" for a draw without a texture.
  std::set<std::pair<std::string, std::string>> PageDraws() const {
    std::set<std::pair<std::string, std::string>> out;
    for (const Engine::DrawRecord& d : rs_->frameDraws()) {
      if (!d.camera || !d.gameObject || !d.material) continue;
      if (d.camera->gameObject()->name() != "_Camera") continue;
      const Engine::Shader* shader = d.material->shader();
      // Pictures and sprites are drawn by the book's surface shader (texts by the font shader).
      if (!shader || shader->name() != "ZozuVeradi/Default") continue;
      const std::shared_ptr<Engine::Texture> texture = d.material->mainTexture();
      out.emplace(d.gameObject->name(), texture ? texture->name() : std::string());
    }
    return out;
  }

};

TEST_P(PageDrawTest, CoverAndNextPageDrawTheirPictures) {
  ASSERT_TRUE(BookReport::Load(*app_, *player_, PackagedBook()).loaded);
  Step(120);
  ASSERT_TRUE(player_->project());
  ASSERT_EQ(player_->GetCurrentScene(), player_->project()->mainMenuScene.Get());
  const auto cover = PageDraws();
  EXPECT_TRUE(cover.contains({"Picture", "cover"})) << "the cover's picture is not drawn with its texture";
  EXPECT_TRUE(cover.contains({"Kite", "kite"})) << "the cover's kite is not drawn with its texture";

  player_->SwitchToPage(0);
  ASSERT_TRUE(StepUntil([&] { return !player_->loading; }));
  ASSERT_EQ(player_->GetCurrentPageIndex(), 0);
  // The page's picture is decoded in the background once the page is shown.
  auto pictureWithOwnTexture = [&] {
    for (const auto& [name, texture] : PageDraws())
      if (name == "Picture" && texture == "page1") return true;
    return false;
  };
  EXPECT_TRUE(StepUntilWall(pictureWithOwnTexture, 10.0)) << "page 1 does not draw its own picture";
}

INSTANTIATE_TEST_SUITE_P(Backends, PageDrawTest,
                         ::testing::Values(Engine::RenderBackend::Null, Engine::RenderBackend::GL),
                         [](const auto& info) {
                           return std::string(info.param == Engine::RenderBackend::GL ? "GL" : "Null");
                         });

class PageScreenshotTest : public PageDrawTest {};

TEST_P(PageScreenshotTest, CoverIsNotAFlatColour) {
  ASSERT_TRUE(BookReport::Load(*app_, *player_, PackagedBook()).loaded);
  Step(120);
  std::shared_ptr<Engine::Texture2D> shot = Engine::ScreenCapture::CaptureScreenshotAsTexture();
  ASSERT_TRUE(shot);
  std::set<std::tuple<int, int, int>> colours;
  for (const Engine::Color32& c : shot->GetPixels32()) colours.emplace(c.r, c.g, c.b);
  // The page camera's clear colour alone gives one; the picture brings many.
  EXPECT_GT(colours.size(), 20u);
  // The middle of the screen shows the picture, not the page's sky-blue background.
  const Engine::Color32 middle(shot->GetPixel(shot->width() / 2, shot->height() / 2));
  EXPECT_FALSE(middle.r == 143 && middle.g == 211 && middle.b == 255);
}

INSTANTIATE_TEST_SUITE_P(GL, PageScreenshotTest, ::testing::Values(Engine::RenderBackend::GL),
                         [](const auto&) { return std::string("GL"); });

}  // namespace
