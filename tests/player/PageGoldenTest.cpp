// Screenshots of the packaged book against reviewed pictures: the first scene it shows, a frame
// halfway through the fade back to the cover, a narrated page, the HUD's drawer open and a page
// curling over.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <tuple>

#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Texture.h"
#include "engine/ui/RawImage.h"
#include "player/BookReport.h"
#include "player/audio/AudioManager.h"
#include "player/components/ButtonComponent.h"
#include "player/hud/PanelMovement.h"
#include "player/switch/PageFlip.h"
#include "player/switch/ScreenFlip.h"
#include "player/tree/Node.h"
#include "player/components/MeshComponent.h"
#include "player/Player.h"
#include "player/PlayerFactory.h"
#include "player/tree/Project.h"
#include "player/switch/SceneSwitch.h"
#include "player/switch/ScreenFadeEffect.h"
#include "tests/engine/render/RenderTestUtil.h"
#include "tests/player/PackagedBookTest.h"

namespace {

using namespace ZozuVeradi;

std::string Goldens() { return (std::filesystem::path(PB_SOURCE_DIR) / "tests/player/golden").string(); }

class PageGoldenTest : public booktest::PackagedBookTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartPlayer(Engine::RenderBackend::GL, 256, 192));
  }

  // Whether the page camera drew the object `name` with the texture `texture` last frame.
  bool Drew(const std::string& name, const std::string& texture) const {
    for (const Engine::DrawRecord& d : rs_->frameDraws()) {
      if (!d.camera || !d.gameObject || !d.material) continue;
      if (d.camera->gameObject()->name() != "_Camera" || d.gameObject->name() != name) continue;
      const auto t = d.material->mainTexture();
      if (t && t->name() == texture) return true;
    }
    return false;
  }

  // Page 1 shown with its narration off, so that no word is lit whenever the shot is taken,
  // and its picture decoded.
  void ShowQuietFirstPage() {
    ASSERT_TRUE(BookReport::Load(*app_, *player_, PackagedBook()).loaded);
    Step(120);
    auto* audio = dynamic_cast<AudioManager*>(player_->audioManager());
    ASSERT_TRUE(audio);
    audio->Set("narration", false);
    player_->SwitchToPage(0);
    ASSERT_TRUE(StepUntil([&] { return !player_->loading; }));
    ASSERT_TRUE(StepUntilWall([&] { return Drew("Picture", "page1"); }, 10.0)) << "page 1 does not draw its picture";
    Step(60);
  }

  // Whether any camera drew the object `name` with the texture `texture` last frame.
  bool DrewAnywhere(const std::string& name, const std::string& texture) const {
    for (const Engine::DrawRecord& d : rs_->frameDraws()) {
      if (!d.gameObject || !d.material || d.gameObject->name() != name) continue;
      const auto t = d.material->mainTexture();
      if (t && t->name() == texture) return true;
    }
    return false;
  }

  // A picture, not one clear colour: a golden of a blank screen proves nothing.
  static size_t Colours(const Engine::Image& image) {
    std::set<std::tuple<int, int, int>> colours;
    for (size_t i = 0; i + 3 < image.pixels.size(); i += size_t(image.channels))
      colours.emplace(image.pixels[i], image.pixels[i + 1], image.pixels[i + 2]);
    return colours.size();
  }

  // Mean of the colour channels over the whole image.
  static double Brightness(const Engine::Image& image) {
    double sum = 0.0;
    size_t n = 0;
    for (size_t i = 0; i + 3 < image.pixels.size(); i += size_t(image.channels), n += 3)
      sum += double(image.pixels[i]) + double(image.pixels[i + 1]) + double(image.pixels[i + 2]);
    return n ? sum / double(n) : 0.0;
  }

};

TEST_F(PageGoldenTest, FirstShownScene) {
  ASSERT_TRUE(BookReport::Load(*app_, *player_, PackagedBook()).loaded);
  Step(120);
  ASSERT_TRUE(player_->project());
  ASSERT_EQ(player_->GetCurrentScene(), player_->project()->mainMenuScene.Get());
  ASSERT_TRUE(Drew("Picture", "cover")) << "the cover's picture is not drawn";
  const Engine::Image shot = RenderTest::ScreenImage();
  EXPECT_GT(Colours(shot), 20u);
  EXPECT_TRUE(RenderTest::MatchesGolden(shot, "cover.png", 3, Goldens()));
}

// Pages turn with a curl; going back to the cover still fades through black.
TEST_F(PageGoldenTest, HalfwayThroughTheFadeBackToTheCover) {
  ASSERT_TRUE(BookReport::Load(*app_, *player_, PackagedBook()).loaded);
  Step(120);
  player_->SwitchToPage(0);
  ASSERT_TRUE(StepUntil([&] { return !player_->loading; }));
  ASSERT_EQ(player_->GetCurrentPageIndex(), 0);
  // The page's picture is decoded in the background; from then on the clock is the test's.
  ASSERT_TRUE(StepUntilWall([&] { return Drew("Picture", "page1"); }, 10.0)) << "page 1 does not draw its picture";
  Step(60);
  const double before = Brightness(RenderTest::ScreenImage());

  auto* sceneSwitch = dynamic_cast<SceneSwitch*>(player_->sceneSwitch());
  ASSERT_TRUE(sceneSwitch);
  auto* fade = sceneSwitch->GetEffect<SceneSwitchEffects::ScreenFadeEffect>();
  player_->SwitchToMainMenu();
  auto alpha = [&] {
    Engine::RawImage* overlay = fade->image.Get();
    return overlay ? overlay->color().a : 0.0f;
  };
  ASSERT_TRUE(StepUntil([&] { return alpha() >= 0.5f; }, 120)) << "the fade never reached half way";
  EXPECT_LT(alpha(), 0.6f);
  // Still the old page under the darkening overlay.
  EXPECT_EQ(player_->GetCurrentPageIndex(), 0);
  const Engine::Image shot = RenderTest::ScreenImage();
  // Half-black over the page: about half as bright, and still the page's picture.
  const double ratio = Brightness(shot) / before;
  EXPECT_GT(ratio, 0.35) << "the screen went (nearly) black already";
  EXPECT_LT(ratio, 0.65) << "the fade does not darken the screen";
  EXPECT_GT(Colours(shot), 20u);
  EXPECT_TRUE(RenderTest::MatchesGolden(shot, "page1_mid_fade.png", 3, Goldens()));
}

// Page 1 read aloud, caught while its third word is spoken and highlighted.
TEST_F(PageGoldenTest, NarratedPageWithTheSpokenWordHighlighted) {
  ASSERT_TRUE(BookReport::Load(*app_, *player_, PackagedBook()).loaded);
  Step(120);
  player_->SwitchToPage(0);
  ASSERT_TRUE(StepUntil([&] { return !player_->loading; }));
  ASSERT_TRUE(StepUntilWall([&] { return Drew("Picture", "page1"); }, 10.0)) << "page 1 does not draw its picture";
  Node* text = player_->project()->GetNode(1002);
  ASSERT_TRUE(text && text->Get<ZozuVeradi::Components::MeshComponent>());
  auto highlighted = [&] {
    Components::MeshComponent* mesh = text->Get<ZozuVeradi::Components::MeshComponent>();
    if (!mesh->HasMaterialsClone()) return -1;
    const auto& font = mesh->MaterialsClone().back();
    return font->GetFloat("_To") == font->GetFloat("_From") + 1.0f ? int(font->GetFloat("_From")) : -1;
  };
  ASSERT_TRUE(StepUntil([&] { return highlighted() == 2; }, 600)) << "the third word is never highlighted";
  Step();
  const Engine::Image shot = RenderTest::ScreenImage();
  EXPECT_GT(Colours(shot), 20u);
  EXPECT_TRUE(RenderTest::MatchesGolden(shot, "page1_highlight.png", 3, Goldens()));
}

// The HUD's drawer slid open over page 1: the strip of page thumbnails, page 1's highlighted.
TEST_F(PageGoldenTest, DrawerOpenWithThePageThumbnails) {
  ASSERT_NO_FATAL_FAILURE(ShowQuietFirstPage());
  Node* drawerNode = player_->project()->GetNode(205);
  ASSERT_TRUE(drawerNode);
  auto* button = drawerNode->Get<ZozuVeradi::Components::ButtonComponent>();
  ASSERT_TRUE(button && button->panelMovement);
  button->panelMovement->Show();
  Step(40);
  ASSERT_TRUE(button->panelMovement->IsVisible());
  // The thumbnails on the screen (the fourth is cut by the edge of a 4:3 screen) have their
  // pictures, which are decoded in the background.
  ASSERT_TRUE(StepUntilWall(
      [&] {
        for (int id = 10; id <= 12; ++id)
          if (!DrewAnywhere("Scene-" + std::to_string(id), "screen-" + std::to_string(id))) return false;
        return true;
      },
      10.0))
      << "the thumbnails do not draw their pictures";
  Step(10);
  const Engine::Image shot = RenderTest::ScreenImage();
  EXPECT_GT(Colours(shot), 20u);
  EXPECT_TRUE(RenderTest::MatchesGolden(shot, "page1_drawer_open.png", 3, Goldens()));
}

// Turning from page 1: its photograph half curled away over page 2.
TEST_F(PageGoldenTest, APageCurlingOverOnItsWayToTheNext) {
  ASSERT_NO_FATAL_FAILURE(ShowQuietFirstPage());
  auto* flip = Engine::FindObjectOfType<UI::ScreenFlip>();
  ASSERT_TRUE(flip && flip->forward);
  const double before = Brightness(RenderTest::ScreenImage());
  player_->NextPage();
  ASSERT_TRUE(StepUntil([&] { return flip->forward->gameObject()->activeInHierarchy() && flip->forward->Time() >= 0.45f; }, 240))
      << "the page does not curl";
  // Frames without game time hold the curl where it is while page 2's picture is decoded.
  ASSERT_TRUE(StepUntilWall([&] { return Drew("Picture", "page2"); }, 10.0, 0.0f)) << "page 2 does not draw its picture";
  Step(1, 0.0f);
  const Engine::Image shot = RenderTest::ScreenImage();
  EXPECT_GT(Colours(shot), 20u);
  EXPECT_GT(Brightness(shot), before * 0.6) << "the curl darkens the screen";
  EXPECT_TRUE(RenderTest::MatchesGolden(shot, "page1_curl.png", 3, Goldens()));
}

}  // namespace
