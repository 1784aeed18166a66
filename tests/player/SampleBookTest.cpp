// The packaged book read the way a child reads it: the reading-mode buttons of the cover, the
// narrated text with its spoken word highlighted, the objects that react to taps, the HUD's page
// buttons and its drawer of page thumbnails, and pages that curl over when turned, all driven by
// pointer input through the event system.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/input/EventSystem.h"
#include "engine/input/Input.h"
#include "engine/input/PointerEventData.h"
#include "engine/input/ScriptedInput.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Screen.h"
#include "player/assets/AssetsManager.h"
#include "player/audio/AudioManager.h"
#include "player/BookReport.h"
#include "player/tree/Node.h"
#include "player/Player.h"
#include "player/PlayerFactory.h"
#include "player/tree/Project.h"
#include "player/tree/Scene.h"
#include "player/components/AudioComponent.h"
#include "player/components/CameraComponent.h"
#include "player/components/KaraokeComponent.h"
#include "player/components/MeshComponent.h"
#include "player/components/ButtonComponent.h"
#include "player/components/PagesPanelComponent.h"
#include "player/hud/PanelMovement.h"
#include "player/PagesPanelItem.h"
#include "player/actions/TapAction.h"
#include "player/switch/PageFlip.h"
#include "player/switch/ScreenFlip.h"
#include "tests/player/SampleBookPages.h"

namespace {

using namespace ZozuVeradi;
using Engine::Vector2;
using Engine::Vector3;

// Node ids of the packaged book.
constexpr int kReadToMe = 104;
constexpr int kHomeButton = 203;
constexpr int kDrawer = 205;
constexpr int kPagesPanel = 206;
constexpr int kPage1Text = 1002;
constexpr int kPage1Kite = 1003;
constexpr int kPage1Shell = 1004;
constexpr int kPage1Crab = 1005;
constexpr int kPage2Cloud = 1104;
constexpr int kReadAgain = 1407;
constexpr int kCover = 1;
constexpr int kLastPage = 14;
using booktest::kSamplePages;
using booktest::kReadMyself;
using booktest::kNextButton;
using booktest::kPreviousButton;
using booktest::kFirstPage;
constexpr int kPage1Words = 12;

class SampleBookTest : public booktest::SampleBookPages {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartPlayer(Engine::RenderBackend::Null, 1280, 720));
    ASSERT_TRUE(BookReport::Load(*app_, *player_, PackagedBook()).loaded);
    ASSERT_TRUE(Settled());
    ASSERT_EQ(player_->GetCurrentScene(), player_->project()->mainMenuScene.Get());
  }


  void Tap(int id, int button = 0) { TapAt(ScreenOf(id), button); }
  // The object a press at the node's centre goes to, over every camera's raycaster.
  Engine::GameObject* HitAt(int id) {
    Engine::PointerEventData data(Engine::EventSystem::current());
    data.position = ScreenOf(id);
    std::vector<Engine::RaycastResult> hits;
    Engine::EventSystem::current()->RaycastAll(data, hits);
    return hits.empty() ? nullptr : hits.front().gameObject.Get();
  }
  // Turns forward with the next button, one page at a time, until the page `sceneId` shows.
  void TurnTo(int sceneId) {
    const int goal = PageIndex(sceneId);
    ASSERT_GE(goal, 0) << "scene " << sceneId << " is no page";
    while (Current() && PageIndex(Current()->id) >= 0 && PageIndex(Current()->id) < goal) {
      const int from = Current()->id;
      Tap(kNextButton);
      ASSERT_TRUE(SwitchedTo(kSamplePages[PageIndex(from) + 1])) << "next does not turn page " << from;
    }
  }

  Engine::Camera* HudCamera() const {
    Scene* hud = player_->project()->hudScene.Get();
    Components::CameraComponent* camera = hud ? hud->sceneCamera.Get() : nullptr;
    return camera ? camera->renderCamera.Get() : nullptr;
  }
  Vector2 HudScreenOf(const Vector3& world) const {
    const Vector3 p = HudCamera()->WorldToScreenPoint(world);
    return {p.x, p.y};
  }
  // Press, equal moves over `frames` frames and the release, through the event system as the
  // mouse gives them.
  void Drag(Vector2 from, Vector2 to, int frames) {
    std::vector<Vector2> path{from};
    for (int i = 1; i <= frames; ++i) path.push_back(from + (to - from) * (float(i) / float(frames)));
    DragAlong(path);
  }
  // A drag of the strip by `by` pixels once it has begun: a first move just past the event
  // system's drag threshold starts it, then `frames` equal moves.
  void DragStrip(Vector2 from, Vector2 by, int frames, const std::function<void()>& held = {}) {
    const float threshold = float(Engine::EventSystem::current()->pixelDragThreshold()) + 2.0f;
    const Vector2 begin = from + by * (threshold / by.magnitude());
    std::vector<Vector2> path{from, begin};
    for (int i = 1; i <= frames; ++i) path.push_back(begin + by * (float(i) / float(frames)));
    DragAlong(path, held);
  }
  Misc::PanelMovement* Drawer() const {
    auto* button = NodeById(kDrawer)->Get<ZozuVeradi::Components::ButtonComponent>();
    return button ? button->panelMovement.Get() : nullptr;
  }
  // Where a child grabs the closed drawer: its tab, the only part above the screen's lower edge.
  Vector2 DrawerTab() const {
    return {HudScreenOf(NodeById(kDrawer)->transform()->position()).x, float(Engine::Screen::height()) * 0.04f};
  }
  Components::PagesPanelComponent* Strip() const {
    return NodeById(kPagesPanel)->Get<ZozuVeradi::Components::PagesPanelComponent>();
  }
  // The scene ids whose thumbnails are highlighted.
  std::vector<int> Highlighted() const {
    std::vector<int> ids;
    for (const auto& item : Strip()->items)
      if (item && item->Active()) ids.push_back(item->sceneId);
    return ids;
  }
  // Opens the drawer with a tap on its tab and lets it slide all the way.
  void OpenDrawer() {
    TapAt(DrawerTab());
    Step(40);
    ASSERT_TRUE(Drawer()->IsVisible());
  }
  // A thumbnail of the drawer's strip, by the page it opens.
  Engine::GameObject* Thumbnail(int sceneId) const {
    return Engine::GameObject::Find("Scene-" + std::to_string(sceneId));
  }

  // The highlighted word range of the text's karaoke, as its font material holds it.
  std::pair<int, int> Highlight(int textId) {
    Components::MeshComponent* mesh = NodeById(textId)->Get<ZozuVeradi::Components::MeshComponent>();
    if (!mesh || !mesh->HasMaterialsClone()) return {-2, -2};
    const auto& copies = mesh->MaterialsClone();
    const std::shared_ptr<Engine::Material>& font = copies.back();
    return {int(font->GetFloat("_From")), int(font->GetFloat("_To"))};
  }

};

TEST_F(SampleBookTest, ReadToMeNarratesThePageWithEachWordHighlightedInTurn) {
  Tap(kReadToMe);
  ASSERT_TRUE(SwitchedTo(10)) << "Read to me does not open the first page";
  EXPECT_FALSE(player_->readMyself());

  Node* text = NodeById(kPage1Text);
  Components::AudioComponent* narration = text->Get<ZozuVeradi::Components::AudioComponent>();
  ASSERT_TRUE(narration);
  ASSERT_TRUE(StepUntil([&] { return narration->IsPlaying(); }, 120)) << "the narration does not start";

  // Every word is highlighted alone, in reading order, while its part of the narration plays;
  // in the pauses between words nothing is (the range -1..0).
  std::vector<int> words;
  int pauses = 0;
  bool inPause = false;
  ASSERT_TRUE(StepUntil([&] {
    const auto [from, to] = Highlight(kPage1Text);
    if (from >= 0 && to == from + 1 && (words.empty() || words.back() != from)) words.push_back(from);
    const bool pause = from == -1 && to == 0;
    if (pause && !inPause && !words.empty()) ++pauses;
    inPause = pause;
    return !narration->IsPlaying();
  }, 60 * 15)) << "the narration never ends";
  EXPECT_GE(pauses, kPage1Words - 1);
  std::vector<int> expected;
  for (int i = 0; i < kPage1Words; ++i) expected.push_back(i);
  EXPECT_EQ(words, expected);
}

TEST_F(SampleBookTest, ReadMyselfKeepsTheNarrationSilent) {
  Tap(kReadMyself);
  ASSERT_TRUE(SwitchedTo(10));
  EXPECT_TRUE(player_->readMyself());
  AudioManager* audio = dynamic_cast<AudioManager*>(player_->audioManager());
  ASSERT_TRUE(audio);
  EXPECT_FALSE(audio->Get("narration"));
  Components::AudioComponent* narration = NodeById(kPage1Text)->Get<ZozuVeradi::Components::AudioComponent>();
  ASSERT_TRUE(narration);
  Step(120);
  // Started but held: its clock stands still and no word lights up.
  EXPECT_TRUE(narration->IsPaused());
  EXPECT_FLOAT_EQ(narration->GetTime(), 0.0f);
  const auto [from, to] = Highlight(kPage1Text);
  EXPECT_FALSE(from >= 0 && to > from) << "word " << from << " is highlighted although nothing is read";
}

TEST_F(SampleBookTest, TappedObjectsBounceAndTheThirdTapOnTheShellRevealsTheCrab) {
  Tap(kReadToMe);
  ASSERT_TRUE(SwitchedTo(10));

  // The kite bounces and comes back to its own size.
  Node* kite = NodeById(kPage1Kite);
  const Vector3 size = kite->transform()->localScale();
  Tap(kPage1Kite);
  Step(4);
  EXPECT_NE(kite->transform()->localScale(), size) << "the kite does not bounce";
  Step(60);
  EXPECT_EQ(kite->transform()->localScale(), size);

  Node* crab = NodeById(kPage1Crab);
  EXPECT_FALSE(crab->Visible());
  for (int tap = 1; tap <= 3; ++tap) {
    EXPECT_FALSE(crab->Visible()) << "the crab shows before tap " << tap;
    Tap(kPage1Shell);
    Step(60);  // the bounce ends before the next tap
  }
  EXPECT_TRUE(crab->Visible()) << "the third tap does not reveal the crab";
  EXPECT_NEAR(crab->Opacity(), 1.0f, 1e-4f);
}

TEST_F(SampleBookTest, HudButtonsTurnThePagesAndATappedCloudDriftsAndComesBack) {
  Tap(kReadToMe);
  ASSERT_TRUE(SwitchedTo(10));
  Tap(kNextButton);
  ASSERT_TRUE(SwitchedTo(11)) << "the HUD's next button does not turn the page";

  // The cloud drifts 2.5 units to the right over 0.9 s and back over as long.
  Node* cloud = NodeById(kPage2Cloud);
  const Vector3 start = cloud->transform()->localPosition();
  Tap(kPage2Cloud);
  float furthest = start.x;
  for (int frame = 0; frame < 150; ++frame) {
    Step();
    furthest = std::max(furthest, cloud->transform()->localPosition().x);
  }
  EXPECT_NEAR(furthest, start.x + 2.5f, 0.05f);
  EXPECT_NEAR(cloud->transform()->localPosition().x, start.x, 1e-3f);

  Tap(kPreviousButton);
  EXPECT_TRUE(SwitchedTo(10)) << "the HUD's previous button does not turn back";
}

TEST_F(SampleBookTest, EveryTappableObjectTakesATapAtItsCentre) {
  auto checkScene = [&] {
    int targets = 0;
    for (const auto& action : Current()->allSceneActions) {
      auto* tap = dynamic_cast<Actions::TapAction*>(action.get());
      if (!tap) continue;
      for (const auto& ref : tap->targetNodes) {
        Node* node = ref.Get();
        if (!node || !node->Visible()) continue;
        ++targets;
        EXPECT_EQ(HitAt(node->id), node->gameObject())
            << node->gameObject()->name() << " of " << Current()->gameObject()->name() << " takes no tap at its centre";
      }
    }
    EXPECT_GT(targets, 0) << Current()->gameObject()->name();
  };
  checkScene();
  Tap(kReadMyself);
  ASSERT_TRUE(SwitchedTo(kFirstPage));
  for (int page : kSamplePages) {
    ASSERT_NO_FATAL_FAILURE(TurnTo(page));
    checkScene();
  }
}

TEST_F(SampleBookTest, HomeButtonGoesBackToTheCoverWhereTheReadingModeCanChange) {
  Tap(kReadToMe);
  ASSERT_TRUE(SwitchedTo(kFirstPage));
  ASSERT_NO_FATAL_FAILURE(TurnTo(kFirstPage + 1));
  Tap(kHomeButton);
  ASSERT_TRUE(SwitchedTo(kCover)) << "home does not go back to the cover";
  Tap(kReadMyself);
  ASSERT_TRUE(SwitchedTo(kFirstPage));
  EXPECT_TRUE(player_->readMyself());
}

TEST_F(SampleBookTest, TheLastPageOffersToReadAgain) {
  Tap(kReadMyself);
  ASSERT_TRUE(SwitchedTo(kFirstPage));
  ASSERT_NO_FATAL_FAILURE(TurnTo(kLastPage));
  EXPECT_FALSE(NodeById(kNextButton)->Visible());
  Tap(kReadAgain);
  ASSERT_TRUE(SwitchedTo(kCover)) << "read again does not go back to the cover";
  Tap(kReadToMe);
  ASSERT_TRUE(SwitchedTo(kFirstPage));
  EXPECT_FALSE(player_->readMyself());
}

TEST_F(SampleBookTest, OnlyThePrimaryButtonTurnsThePage) {
  Tap(kReadMyself);
  ASSERT_TRUE(SwitchedTo(kFirstPage));
  for (int button : {1, 2}) {
    Tap(kNextButton, button);
    Step(30);
    EXPECT_EQ(Current()->id, kFirstPage) << "mouse button " << button << " turned the page";
  }
  Tap(kNextButton);
  EXPECT_TRUE(SwitchedTo(kFirstPage + 1));
}

TEST_F(SampleBookTest, APageTurnCurlsTheOldPageAwayAndEndsOnTheNextPage) {
  Tap(kReadMyself);
  ASSERT_TRUE(SwitchedTo(kFirstPage));
  auto* flip = Engine::FindObjectOfType<UI::ScreenFlip>();
  ASSERT_TRUE(flip) << "the player has no screen flip";
  ASSERT_TRUE(flip->forward && flip->renderCamera);
  UI::PageFlip* page = flip->forward.Get();
  EXPECT_FALSE(flip->renderCamera->gameObject()->activeInHierarchy()) << "the flip camera shows between turns";

  Tap(kNextButton);
  ASSERT_TRUE(StepUntil([&] { return bool(player_->loading); }, 10)) << "next does not start a page turn";
  // The page curls from nearly flat to nearly rolled away, never back, with the old page's
  // photograph on it; the switch ends only when the curl has.
  std::vector<float> course;
  bool photographed = false;
  int frames = 0;
  while (player_->loading && frames < 600) {
    Step();
    ++frames;
    if (page->gameObject()->activeInHierarchy()) {
      if (course.empty() || course.back() != page->Time()) course.push_back(page->Time());
      photographed = photographed || page->texture() != nullptr;
    }
  }
  ASSERT_FALSE(player_->loading) << "the page turn never ends";
  EXPECT_EQ(Current()->id, kFirstPage + 1);
  ASSERT_GE(course.size(), 10u) << "the page does not curl over several frames";
  EXPECT_LE(course.front(), UI::ScreenFlip::kFlatTime + 0.05f);
  EXPECT_NEAR(course.back(), UI::ScreenFlip::kRolledTime, 0.02f);
  for (size_t i = 1; i < course.size(); ++i) EXPECT_GT(course[i], course[i - 1]) << "the curl goes back at step " << i;
  EXPECT_TRUE(photographed) << "the curling page has no picture of the old page";
  // The delay before the curl and the curl itself, at 60 frames a second.
  EXPECT_GE(frames, int((0.1f + UI::ScreenFlip::kFlipTime) * 60.0f));
  EXPECT_FALSE(flip->renderCamera->gameObject()->activeInHierarchy()) << "the flip camera stays after the turn";
  EXPECT_FALSE(page->gameObject()->activeInHierarchy());

  // Back: the new page uncurls over the old one and the turn ends on the page before.
  Step(30);
  Tap(kPreviousButton);
  ASSERT_TRUE(SwitchedTo(kFirstPage)) << "previous does not turn back";
}

TEST_F(SampleBookTest, DraggingTheDrawerUpOpensItAndATappedThumbnailOpensItsPage) {
  Tap(kReadMyself);
  ASSERT_TRUE(SwitchedTo(kFirstPage));
  Misc::PanelMovement* drawer = Drawer();
  ASSERT_TRUE(drawer) << "the drawer has no panel movement";
  ASSERT_TRUE(drawer->Movable());
  Engine::Transform* slider = NodeById(kDrawer)->transform();
  const Vector3 closed = slider->localPosition();
  EXPECT_EQ(closed, drawer->closedPosition);
  const Vector3 travel = drawer->openPosition - drawer->closedPosition;

  // Pulled up by the length of its travel and let go: it opens all the way.
  const Vector2 tab = DrawerTab();
  const Vector3 world = slider->position();
  const Vector2 up = HudScreenOf(world + travel) - HudScreenOf(world);
  Drag(tab, tab + up * 0.8f, 12);
  EXPECT_GT(slider->localPosition().y, closed.y + travel.y * 0.5f) << "the drawer does not follow the drag";
  Step(45);
  EXPECT_TRUE(drawer->IsVisible());
  EXPECT_NEAR((slider->localPosition() - drawer->openPosition).magnitude(), 0.0f, 1e-3f) << "the drawer does not open";
  EXPECT_EQ(Current()->id, kFirstPage) << "the drag turned the page";

  // One thumbnail a page, shown on the screen once the drawer is open.
  for (int scene : kSamplePages) ASSERT_TRUE(Thumbnail(scene)) << "no thumbnail of scene " << scene;
  ASSERT_TRUE(Strip());
  EXPECT_EQ(Strip()->items.size(), std::size(kSamplePages));
  EXPECT_EQ(Highlighted(), std::vector<int>{kFirstPage}) << "the current page's thumbnail is not the one highlighted";
  Engine::GameObject* third = Thumbnail(kFirstPage + 2);
  const Vector2 at = HudScreenOf(third->transform()->position());
  ASSERT_GT(at.x, 0.0f);
  ASSERT_LT(at.x, float(Engine::Screen::width()));
  ASSERT_GT(at.y, 0.0f) << "the thumbnails are still below the screen";
  TapAt(at);
  ASSERT_TRUE(SwitchedTo(kFirstPage + 2)) << "a tap on the third thumbnail does not open page 3";
  // The drawer slid shut before the page changed.
  EXPECT_FALSE(drawer->IsVisible());
  EXPECT_NEAR((slider->localPosition() - closed).magnitude(), 0.0f, 1e-3f) << "the drawer stays open after the switch";
  EXPECT_EQ(Highlighted(), std::vector<int>{kFirstPage + 2}) << "the highlight does not move to the page shown";
}

TEST_F(SampleBookTest, TheThumbnailStripFollowsADragCoastsOnAndSpringsBackFromItsEnds) {
  Tap(kReadMyself);
  ASSERT_TRUE(SwitchedTo(kFirstPage));
  ASSERT_NO_FATAL_FAILURE(OpenDrawer());
  Components::PagesPanelComponent* strip = Strip();
  ASSERT_TRUE(strip && strip->scroller);
  Engine::Transform* scroller = strip->scroller.Get();
  ASSERT_EQ(scroller->localPosition().x, 0.0f);
  // One unit of the strip in pixels.
  const float unit = (HudScreenOf(Vector3(1.0f, 0.0f, 0.0f)) - HudScreenOf(Vector3(0.0f, 0.0f, 0.0f))).x;
  const Vector2 second = HudScreenOf(Thumbnail(kFirstPage + 1)->transform()->position());

  // Two units to the left over 10 frames: the strip keeps under the finger...
  float held = 0.0f;
  DragStrip(second, Vector2(-2.0f * unit, 0.0f), 10, [&] { held = scroller->localPosition().x; });
  EXPECT_NEAR(held, -2.0f, 0.05f) << "the strip does not keep under the finger";
  const float released = scroller->localPosition().x;
  // ...and coasts on after the release, slowing down, until it rests inside its range.
  Step(10);
  const float coasting = scroller->localPosition().x;
  EXPECT_LT(coasting, released - 0.1f) << "the strip stops dead on release";
  Step(120);
  const float rest = scroller->localPosition().x;
  EXPECT_LT(rest, coasting);
  Step();
  EXPECT_EQ(scroller->localPosition().x, rest) << "the strip does not come to rest";
  const float range = strip->scrollArea.width;
  EXPECT_GT(range, 0.0f) << "the strip is no longer than the screen: nothing to scroll";
  EXPECT_GE(rest, -range);
  EXPECT_EQ(Current()->id, kFirstPage) << "dragging the strip turned the page";

  // Far past the start: the strip goes only half as far as the finger beyond its end, then
  // springs back to it.
  const Vector2 from = HudScreenOf(Thumbnail(kFirstPage + 1)->transform()->position());
  const float beyond = 4.0f;
  DragStrip(from, Vector2((-rest + beyond) * unit, 0.0f), 12, [&] { held = scroller->localPosition().x; });
  EXPECT_NEAR(held, beyond / 2.0f, 0.05f) << "no half-strength overshoot";
  Step(180);
  EXPECT_NEAR(scroller->localPosition().x, 0.0f, 1e-3f) << "the strip does not spring back to its start";
  EXPECT_EQ(Current()->id, kFirstPage);
}

TEST_F(SampleBookTest, ATapOnTheDrawerTabOpensAndClosesIt) {
  Tap(kReadMyself);
  ASSERT_TRUE(SwitchedTo(kFirstPage));
  Misc::PanelMovement* drawer = Drawer();
  ASSERT_TRUE(drawer);
  Engine::Transform* slider = NodeById(kDrawer)->transform();
  TapAt(DrawerTab());
  Step(40);
  EXPECT_TRUE(drawer->IsVisible()) << "a tap on the tab does not open the drawer";
  EXPECT_NEAR((slider->localPosition() - drawer->openPosition).magnitude(), 0.0f, 1e-3f);
  // The tab has risen with the drawer.
  const Vector2 tab = HudScreenOf(slider->position() + (drawer->openPosition - drawer->closedPosition) * 0.6f);
  TapAt(tab);
  Step(40);
  EXPECT_FALSE(drawer->IsVisible()) << "a tap on the risen tab does not close the drawer";
  EXPECT_NEAR((slider->localPosition() - drawer->closedPosition).magnitude(), 0.0f, 1e-3f);
  EXPECT_EQ(Current()->id, kFirstPage);
}

// The HUD keeps its parts at their sides whatever the screen's shape: the page buttons by the
// left and right edges, the drawer's tab in the middle of the lower edge, and the thumbnail strip
// starting at the left edge.
class SampleBookScreenShapeTest : public booktest::PackagedBookTest,
                                  public ::testing::WithParamInterface<std::pair<int, int>> {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartPlayer(Engine::RenderBackend::Null, GetParam().first, GetParam().second));
    ASSERT_TRUE(BookReport::Load(*app_, *player_, PackagedBook()).loaded);
    Step(30);
    player_->SwitchToPage(1);
    ASSERT_TRUE(StepUntil([&] { return !player_->loading && player_->GetCurrentPageIndex() == 1; }, 600));
    Step(30);
    Scene* hud = player_->project()->hudScene.Get();
    ASSERT_TRUE(hud && hud->sceneCamera && hud->sceneCamera->renderCamera);
    camera_ = hud->sceneCamera->renderCamera.Get();
  }
  Vector3 World(int id) const { return player_->project()->GetNode(id)->transform()->position(); }
  // The screen's edges in HUD units.
  float Left() const { return camera_->ScreenToWorldPoint(Vector3(0.0f, 0.0f, 0.0f)).x; }
  float Right() const { return camera_->ScreenToWorldPoint(Vector3(float(Engine::Screen::width()), 0.0f, 0.0f)).x; }

  Engine::Camera* camera_ = nullptr;
};

TEST_P(SampleBookScreenShapeTest, HudPartsKeepToTheirSides) {
  // Half a button (3.6 units) and a little more from the edge, on every shape.
  for (int id : {kPreviousButton, kHomeButton}) {
    const float gap = World(id).x - Left();
    EXPECT_GT(gap, 1.8f) << "node " << id << " reaches past the left edge";
    EXPECT_LT(gap, 3.4f) << "node " << id << " is not kept by the left edge";
  }
  const float gap = Right() - World(kNextButton).x;
  EXPECT_GT(gap, 1.8f) << "next reaches past the right edge";
  EXPECT_LT(gap, 3.4f) << "next is not kept by the right edge";
  EXPECT_NEAR(World(kDrawer).x, (Left() + Right()) / 2.0f, 1e-3f) << "the drawer's tab is off the middle";

  // The strip's first thumbnail starts just inside the left edge.
  auto* strip = player_->project()->GetNode(kPagesPanel)->Get<ZozuVeradi::Components::PagesPanelComponent>();
  ASSERT_TRUE(strip && !strip->items.empty() && strip->items.front());
  // The step (gap + width) less the first centre (gap + half a width) is half a thumbnail's width.
  const float halfWidth = strip->step.x - strip->start.x;
  ASSERT_GT(halfWidth, 0.0f);
  const float thumbnailLeft = strip->items.front()->transform()->position().x - halfWidth;
  EXPECT_GT(thumbnailLeft, Left());
  EXPECT_LT(thumbnailLeft, Left() + 2.0f) << "the strip does not start at the left edge";
}

INSTANTIATE_TEST_SUITE_P(Shapes, SampleBookScreenShapeTest,
                         ::testing::Values(std::pair{1024, 768}, std::pair{1280, 720}, std::pair{1440, 720},
                                           std::pair{1600, 1200}),
                         [](const auto& info) {
                           return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
                         });

}  // namespace
