// The hardcover sample book in the program as main() puts it together (the player with the 3D
// book template, on the offscreen GL backend), driven by script steps as `--script` runs them:
// the cover closes under a finger and swings open again, sheets turn with the HUD button and by
// dragging, a page button reacts, the pop-up page swings the camera to the front. Screenshots
// of the closed book, a sheet in the middle of its turn and the open spread are compared with
// reviewed pictures (PB_UPDATE_GOLDEN=1 rewrites them).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/Script.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "flipbook/Book.h"
#include "flipbook/BookTemplate.h"
#include "flipbook/CameraControl.h"
#include "flipbook/Cover.h"
#include "player/BookReport.h"
#include "player/Player.h"
#include "player/assets/AssetsManager.h"
#include "player/components/CameraComponent.h"
#include "player/tree/Node.h"
#include "player/tree/Project.h"
#include "player/tree/Scene.h"
#include "tests/engine/render/RenderTestUtil.h"
#include "tests/player/PackagedBookTest.h"

namespace {

using namespace ZozuVeradi;
using Engine::Vector3;

constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr int kNextButton = 201;
constexpr int kPage1 = 10, kPage2 = 11, kPage3 = 12, kPopUpPage = 13;
// The rocket button of page 2 in the spread's 1024 x 768 layout.
constexpr float kButtonU = (640.0f + 128.0f) / 1024.0f;
constexpr float kButtonV = (520.0f + 64.0f) / 768.0f;
constexpr int kButtonOrdinal = 2;

std::string Goldens() { return std::string(PB_SOURCE_DIR) + "/tests/app/golden"; }

struct Pixel {
  int x = 0;
  int y = 0;  // from the top, as script steps take it
};

class FlipBookAppTest : public booktest::PackagedBookTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartPlayer(Engine::RenderBackend::GL, kWidth, kHeight));
    player_->setup.flipBookTemplate = FlipBook::BookTemplate::Create();
    {
      const auto opening = EveryFrame([&] {
        if (auto* book = dynamic_cast<FlipBook::Book*>(player_->flipBook())) opening_.push_back(book->CoverProgress());
      });
      const bool loaded = BookReport::Load(*app_, *player_, std::string(PB_BINARY_DIR) + "/assets/flip").loaded;
      app_->RemoveFrameHook(opening);
      ASSERT_TRUE(loaded);
    }
    book_ = dynamic_cast<FlipBook::Book*>(player_->flipBook());
    ASSERT_NE(book_, nullptr) << "a 3D book gets the book object from the template";
    ASSERT_TRUE(Settled());
    ASSERT_EQ(CurrentId(), kPage1);
    // The open pages take touches once the book has laid them out.
    ASSERT_TRUE(StepUntil([&] { return PageLaidOut(false) && PageLaidOut(true); }, 120));
    // The spoken word's highlight follows the sound device's clock: quiet, the pages keep still.
    player_->audioManager()->Set("narration", false);
  }

  FlipBook::Cover& Cover() const { return *book_->cover.Get(); }
  FlipBook::CameraControl& Camera() const { return *book_->cameraControl.Get(); }
  int CurrentId() const {
    Scene* s = player_->GetCurrentScene();
    return s ? s->id : -1;
  }
  bool Settled() {
    return StepUntilWall(
        [&] {
          return !player_->loading && !player_->busy && !player_->assetsManager()->Loading() && !book_->processing() &&
                 !book_->flipping && !book_->coverFlipping && Camera().cameraMoving == 0;
        },
        20.0, 1.0f / 60.0f);
  }
  // The page-turn sparkles have all died out. They outlive a turn by up to a second, so what is
  // left of them after settling depends on how long the settling took.
  bool SparklesGone() {
    Engine::GameObject* holder = Engine::GameObject::Find("FlipParticles");
    if (!holder) return true;
    return StepUntil(
        [&] {
          for (Engine::ParticleSystem* s : holder->GetComponentsInChildren<Engine::ParticleSystem>(true))
            if (s->particleCount() > 0) return false;
          return true;
        },
        240);
  }
  bool SettledOn(int sceneId) {
    return StepUntilWall([&] { return CurrentId() == sceneId; }, 20.0, 1.0f / 60.0f) && Settled();
  }

  // Runs script text as --script does, from the next frame on.
  void Run(const std::string& text) {
    std::vector<Script::Step> steps;
    const auto error = Script::Parse(text, steps);
    ASSERT_FALSE(error) << *error;
    ASSERT_TRUE(Script::Run(*app_, *player_, steps, 0, kHeight));
  }
  static std::string At(Pixel p) { return std::to_string(p.x) + " " + std::to_string(p.y); }

  Pixel ScreenOf(const Vector3& world, Engine::Camera& camera) const {
    const Vector3 s = camera.WorldToScreenPoint(world);
    return {int(std::lround(s.x)), kHeight - 1 - int(std::lround(s.y))};
  }
  bool PageLaidOut(bool right) const {
    Engine::GameObject* page = right ? Cover().rightPageGo.Get() : Cover().leftPageGo.Get();
    Engine::Collider* collider = page ? page->GetComponent<Engine::Collider>() : nullptr;
    return collider && collider->bounds().size().x > 0.0f && collider->bounds().size().z > 0.0f;
  }
  // The screen pixel of a point (u, v) of the open spread: u from 0 at the left page's outer
  // edge to 1 at the right page's, v from 0 at the top to 1 at the bottom.
  Pixel SpreadPixel(float u, float v) const {
    const bool right = u >= 0.5f;
    Engine::GameObject* page = right ? Cover().rightPageGo.Get() : Cover().leftPageGo.Get();
    Engine::Collider* collider = page ? page->GetComponent<Engine::Collider>() : nullptr;
    if (!collider) {
      ADD_FAILURE() << "the open pages have no collider";
      return {};
    }
    const Engine::Bounds b = collider->bounds();
    const Vector3 size = b.size();
    const float local = (u - (right ? 0.5f : 0.0f)) / 0.5f;
    const Vector3 point(b.center.x + (local - 0.5f) * size.x, b.center.y + size.y * 0.5f,
                        b.center.z - (v - 0.5f) * size.z);
    return ScreenOf(point, *Camera().rayCamera.Get());
  }
  Pixel NextButton() const {
    Node* node = player_->project()->GetNode(kNextButton);
    Scene* hud = player_->project()->hudScene.Get();
    Components::CameraComponent* camera = hud ? hud->sceneCamera.Get() : nullptr;
    if (!node || !camera || !camera->renderCamera) {
      ADD_FAILURE() << "no HUD next button";
      return {};
    }
    return ScreenOf(node->transform()->position(), *camera->renderCamera);
  }

  // Calls `f` after every frame drawn from now on until the returned handle is removed.
  Engine::FrameHookHandle EveryFrame(std::function<void()> f) {
    return app_->AddFrameHook(Engine::FramePhase::PostFrame, std::move(f));
  }

  FlipBook::Book* book_ = nullptr;
  // The cover's opening in every frame of the load.
  std::vector<float> opening_;
};

TEST_F(FlipBookAppTest, TheHardcoverArrivesClosedAndSwingsOpenOnTheFirstPage) {
  ASSERT_FALSE(opening_.empty());
  EXPECT_EQ(opening_.front(), 1.0f) << "the book arrives open";
  EXPECT_EQ(book_->CoverProgress(), 0.0f);
  const auto between = [&](float low, float high) {
    return std::any_of(opening_.begin(), opening_.end(), [&](float p) { return p > low && p < high; });
  };
  EXPECT_TRUE(between(0.6f, 0.9f) && between(0.1f, 0.4f)) << "the cover jumps open instead of swinging";
}

TEST_F(FlipBookAppTest, TheCoverClosesUnderAFingerAndSwingsOpenOnTheNextPageWithTheNextButton) {
  // On the first page a drag from the left page's outer edge over the spine closes the front cover.
  ASSERT_NO_FATAL_FAILURE(
      Run("frame 0 drag " + At(SpreadPixel(0.08f, 0.5f)) + " " + At(SpreadPixel(0.95f, 0.5f)) + " 20\n"));
  ASSERT_TRUE(Settled());
  EXPECT_EQ(CurrentId(), kPage1);
  ASSERT_GT(std::fabs(book_->CoverProgress()), 0.99f) << "the cover stays open";
  const Engine::Image closed = RenderTest::ScreenImage();
  EXPECT_TRUE(RenderTest::MatchesGolden(closed, "flip_closed.png", 3, Goldens()));

  // The next button opens the book on the next page: the cover swings through every angle.
  std::vector<float> seen;
  const auto hook = EveryFrame([&] { seen.push_back(book_->CoverProgress()); });
  ASSERT_NO_FATAL_FAILURE(Run("frame 0 tap " + At(NextButton()) + "\n"));
  ASSERT_TRUE(SettledOn(kPage2));
  app_->RemoveFrameHook(hook);
  EXPECT_EQ(book_->CoverProgress(), 0.0f);
  const auto between = [&](float lo, float hi) {
    return std::any_of(seen.begin(), seen.end(), [&](float p) { return std::fabs(p) > lo && std::fabs(p) < hi; });
  };
  EXPECT_TRUE(between(0.6f, 0.9f) && between(0.1f, 0.4f)) << "the cover jumps open instead of swinging";
}

TEST_F(FlipBookAppTest, TheNextButtonTurnsOneSheetOverToTheNextSpread) {
  ASSERT_NO_FATAL_FAILURE(Run("frame 0 tap " + At(NextButton()) + "\n"));
  ASSERT_TRUE(SettledOn(kPage2));
  EXPECT_EQ(player_->GetCurrentPageIndex(), 1);
  ASSERT_TRUE(SparklesGone());

  // The sheet of page 2 turns in frames; the first frame past half way is the golden one.
  bool turned = false, midway = false;
  Engine::Image curl;
  const auto hook = EveryFrame([&] {
    if (!book_->autoFlip) return;
    turned = true;
    if (!midway && Cover().pagesProgress >= 0.5f) {
      midway = true;
      curl = RenderTest::ScreenImage();
    }
  });
  ASSERT_NO_FATAL_FAILURE(Run("frame 0 tap " + At(NextButton()) + "\n"));
  ASSERT_TRUE(SettledOn(kPage3));
  app_->RemoveFrameHook(hook);
  EXPECT_TRUE(turned) << "no scripted turn";
  ASSERT_TRUE(midway);
  EXPECT_TRUE(RenderTest::MatchesGolden(curl, "flip_mid_curl.png", 3, Goldens()));
  EXPECT_EQ(Cover().pagesProgress, 1.0f);
  ASSERT_TRUE(SparklesGone());
  Step(2);
  EXPECT_TRUE(RenderTest::MatchesGolden(RenderTest::ScreenImage(), "flip_open_spread.png", 3, Goldens()));
}

TEST_F(FlipBookAppTest, AFastDragTurnsThePageAndAShortSlowDragFallsBack) {
  ASSERT_NO_FATAL_FAILURE(
      Run("frame 0 drag " + At(SpreadPixel(0.95f, 0.5f)) + " " + At(SpreadPixel(0.1f, 0.5f)) + " 10\n"));
  ASSERT_TRUE(SettledOn(kPage2)) << "the drag did not turn the page; showing " << CurrentId();

  float lifted = 0.0f;
  bool byFinger = false;
  const auto hook = EveryFrame([&] {
    byFinger = byFinger || book_->flippingByFinger;
    if (book_->flipping) lifted = std::max(lifted, Cover().pagesProgress);
  });
  ASSERT_NO_FATAL_FAILURE(
      Run("frame 0 drag " + At(SpreadPixel(0.95f, 0.5f)) + " " + At(SpreadPixel(0.8f, 0.5f)) + " 40\n"));
  ASSERT_TRUE(Settled());
  app_->RemoveFrameHook(hook);
  EXPECT_TRUE(byFinger) << "the slow drag never took the sheet";
  EXPECT_GT(lifted, 0.0f);
  EXPECT_LT(lifted, FlipBook::Book::kTurnOverPoint);
  EXPECT_EQ(CurrentId(), kPage2) << "a short slow drag turned the page";
  EXPECT_EQ(Cover().pagesProgress, 0.0f);
}

TEST_F(FlipBookAppTest, TheRocketButtonIsPressedAndFliesToThePopUpPageWhereTheCameraSwingsToTheFront) {
  ASSERT_NO_FATAL_FAILURE(Run("frame 0 tap " + At(NextButton()) + "\n"));
  ASSERT_TRUE(SettledOn(kPage2));
  ASSERT_EQ(Camera().cameraView(), FlipBook::CameraView::Top);
  const Vector3 top = Camera().cameraWrapper->position();

  Scene* page2 = player_->GetCurrentScene();
  float pressed = -1.0f;
  const auto hook = EveryFrame([&] {
    if (const auto m = page2->RightPage()) pressed = std::max(pressed, m->GetFloat("_Active"));
  });
  ASSERT_NO_FATAL_FAILURE(Run("frame 0 tap " + At(SpreadPixel(kButtonU, kButtonV)) + "\n"));
  EXPECT_EQ(pressed, float(kButtonOrdinal)) << "the page never showed the button pressed";
  app_->RemoveFrameHook(hook);

  ASSERT_TRUE(SettledOn(kPopUpPage)) << "the button did not fly to the pop-up page; showing " << CurrentId();
  EXPECT_EQ(player_->GetCurrentScene()->type, Scene::Type::Scene3D);
  EXPECT_EQ(Camera().cameraView(), FlipBook::CameraView::Front);
  // The camera came down from above the book to in front of it.
  const Vector3 front = Camera().cameraWrapper->position();
  EXPECT_LT(front.y, top.y - 20.0f);
  EXPECT_LT(front.z, top.z - 40.0f);
}

}  // namespace
