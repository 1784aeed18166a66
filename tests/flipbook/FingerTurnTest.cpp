// The page turned by finger, the covers dragged at the book's ends and the page buttons drawn
// on the open pages, driven by scripted pointer input through the book's real camera.

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "player/components/ButtonComponent.h"
#include "tests/flipbook/BookFixture.h"

namespace flipbooktest {
namespace {

using Engine::Vector2;

// A page button that counts what the book forwards to it.
class ProbeButton : public Components::ButtonComponent {
 public:
  // None of these handlers calls the base class, so events are counted and no inherited button
  // reaction runs.
  void OnPointerDown(Engine::PointerEventData&) override { ++downs; }
  void OnPointerUp(Engine::PointerEventData&) override { ++ups; }
  void OnPointerClick(Engine::PointerEventData&) override { ++clicks; }
  int downs = 0, ups = 0, clicks = 0;
};

// Matches by address, so only this very scene counts, not another with the same content.
bool Holds(const std::vector<Engine::Ref<Scene>>& list, const Scene* scene) {
  for (const auto& s : list)
    if (s.Get() == scene) return true;
  return false;
}

// Turns world positions into scripted pointer drags and records what the book does meanwhile. Drag
// plays a gesture up to its release, and Land then steps until pages, boards and loads are at
// rest, so end states are checked after both. The recorded values accumulate across drags; a test
// resets those it measures.
class FingerTurnTest : public BookFixture {
 protected:
  // Screen point over world x in the middle of the book's height.
  Vector2 At(float x) const { return ScreenAt(x, MiddleZ()); }

  // Press at x0, move in `frames` even steps (one a frame) to x1 (or by dxPixels when given),
  // keep still for `hold` frames, release; then let the sheet land.
  void Drag(float x0, float x1, int frames, int hold, float dxPixels = 0.0f) {
    const Vector2 from = At(x0);
    // Zero stands for not given, and the drag then ends over x1. A pixel distance keeps y, so -15
    // moves fifteen pixels straight to the left.
    const Vector2 to = dxPixels != 0.0f ? Vector2(from.x + dxPixels, from.y) : At(x1);
    // Kept in a member so that the script outlives this call, since Land goes on stepping the app.
    input_ = std::make_unique<Engine::ScriptedInput>();
    input_->Press(0, from);
    for (int k = 1; k <= frames; ++k) input_->Move(k, Vector2::Lerp(from, to, static_cast<float>(k) / frames));
    // The hold sets how fast the pointer is at release. With 20 frames and a hold of 5 the last
    // move is on frame 20, frames 21 to 25 are still and the release comes on 26; with a hold of 0
    // it directly follows the last move.
    input_->Release(frames + hold + 1, to);
    input_->Start();
    // Runs through the release frame itself: 20 moves and a hold of 5 take 27 steps, and the
    // finger is up on return.
    for (int k = 0; k <= frames + hold + 1; ++k) {
      Step(1);
      // Page turns and board turns count alike, so a test that must tell them apart also checks
      // flipping or the cover's progress.
      if (book()->flipping || book()->coverFlipping) ++framesTurning_;
      maxCover_ = std::max(maxCover_, cover()->progress);
      minCover_ = std::min(minCover_, cover()->progress);
    }
  }
  // Steps until nothing turns; false when it never ends.
  bool Land(int frames = 300) {
    return StepUntil(
        [&] {
          Book* b = book();
          // Sampled inside the condition, so the extremes also cover the movement after the
          // release.
          maxCover_ = std::max(maxCover_, cover()->progress);
          minCover_ = std::min(minCover_, cover()->progress);
          // A sheet can be at rest while its target still loads, so both loading flags have to
          // clear as well.
          return !b->flipping && !b->coverFlipping && !b->processing() && !b->loading && !player_->loading;
        },
        frames);
  }
  // Looks at the clip and not at playback: a source that has fallen silent still counts while it
  // keeps the clip, and so does one left from an earlier turn.
  bool PlayedTurnSound() const {
    for (auto* source : book()->GetComponents<Engine::AudioSource>())
      if (source->clip() == book()->pageFlipSound) return true;
    return false;
  }
  // Opens a book of three read pages and moves to page `index`.
  bool OpenAt(const std::string& name, int index, const std::vector<std::string>& pictures = {}) {
    if (!Open(name, {"read_page", "read_page", "read_page"}, pictures)) return false;
    // Page 0 needs no switch, as it is the page shown after opening.
    if (index == 0) return true;
    player_->SwitchToPage(index);
    return StepUntil([&] { return player_->GetCurrentScene() == Page(index); }) && Settle();
  }

  std::unique_ptr<Engine::ScriptedInput> input_;
  int framesTurning_ = 0;
  // Both extremes start at the open cover's 0, so one that is still 0 afterwards shows that the
  // board on its side did not move.
  float maxCover_ = 0.0f;
  float minCover_ = 0.0f;
};

// Each case starts on the middle one of three pages, so that a turn is possible in both
// directions.
TEST_F(FingerTurnTest, ADragTurnsThePageOnlyPastItsThresholdsAndLandsByPositionOrSpeed) {
  struct Case {
    const char* name;
    float x0, x1;
    int frames, hold;
    float dxPixels;
    bool starts;
    int landsOn;  // page index afterwards
  };
  // The cases with a hold of 5 stop the pointer before release, so position alone decides: 14
  // units of travel (20 to 6) fall back and 24 (20 to -4) complete. The flick covers just 3 units
  // in 3 frames but is released without a hold, so its speed completes the turn.
  const std::vector<Case> cases = {
      {"14 pixels is too short", 20.0f, 0.0f, 4, 0, -14.0f, false, 1},
      {"15 pixels starts, a slow release falls back", 20.0f, 0.0f, 4, 5, -15.0f, true, 1},
      {"too near the spine", 11.5f, 9.5f, 5, 5, 0.0f, false, 1},
      {"slow release below 0.6 falls back", 20.0f, 6.0f, 20, 5, 0.0f, true, 1},
      {"slow release past 0.6 completes", 20.0f, -4.0f, 20, 5, 0.0f, true, 2},
      {"a flick completes", 20.0f, 17.0f, 3, 0, 0.0f, true, 2},
      {"backward past 0.6 completes", -20.0f, 4.0f, 20, 5, 0.0f, true, 0},
      {"backward slow release below 0.6 falls back", -20.0f, -6.0f, 20, 5, 0.0f, true, 1},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(OpenAt("drag" + std::to_string(n++), 1));
    // Drops the count left by the previous case's drag; the switch in OpenAt does not add to it.
    framesTurning_ = 0;
    Scene* start = Page(1);
    // The half that is pressed picks the direction: right goes forward to page 2, left goes back
    // to page 0.
    Scene* target = c.x0 >= 0.0f ? Page(2) : Page(0);
    // Forget the sound of the scripted turn that brought the book here.
    for (auto* source : book()->GetComponents<Engine::AudioSource>()) {
      source->Stop();
      // Stopping alone is not enough, because PlayedTurnSound compares clips.
      source->SetClip(nullptr);
    }
    Drag(c.x0, c.x1, c.frames, c.hold, c.dxPixels);
    ASSERT_TRUE(Land());
    EXPECT_EQ(framesTurning_ > 0, c.starts);
    EXPECT_EQ(player_->GetCurrentScene(), Page(c.landsOn));
    EXPECT_EQ(book()->flippingByFinger, false);
    EXPECT_EQ(cover()->progress, 0.0f);  // no board moved
    // Slots 1 and 2 are the open left and right pages. After a turn that fell back they must hold
    // page 1's materials again, not the target's.
    const auto& pages = cover()->pagesMaterialsInstance;
    Scene* shown = player_->GetCurrentScene();
    EXPECT_EQ(pages[1], shown->LeftPage());
    EXPECT_EQ(pages[2], shown->RightPage());
    if (c.starts && c.landsOn == 1) {
      // Fallen back: the target's pictures stay loaded for the next try.
      EXPECT_EQ(cover()->pagesProgress, 0.0f);
      EXPECT_TRUE(Holds(book()->scenesToUnload, target));
    }
    if (c.landsOn != 1) {
      // Progress is measured along the turn, so going back to page 0 also ends at 1 and not at 0.
      EXPECT_EQ(cover()->pagesProgress, 1.0f);
      EXPECT_TRUE(book()->scenesToUnload.empty());
      EXPECT_EQ(book()->currentBookProgress, book()->pagesProgress[c.landsOn]);
    }
    if (!c.starts) {
      EXPECT_EQ(start, player_->GetCurrentScene());
    }
    // Only a flick released low plays the sound on release.
    EXPECT_EQ(PlayedTurnSound(), std::string(c.name) == "a flick completes");
    // Waits for the unload to finish, so that the next case does not open its book on top of this
    // one.
    bool unloaded = false;
    player_->Unload([&] { unloaded = true; });
    ASSERT_TRUE(StepUntil([&] { return unloaded; }));
  }
}

// Each case puts one obstacle in place, tries a drag that would otherwise complete a turn, and
// removes the obstacle again.
TEST_F(FingerTurnTest, NoTurnStartsWhileAPopupIsOpenThePlayerSwitchesTheBookIsBusyOrTheViewIsFront) {
  ASSERT_TRUE(OpenAt("refused", 1));
  struct Case {
    const char* name;
    std::function<void()> set, reset;
  };
  Player* p = player_;
  Book* b = book();
  const std::vector<Case> cases = {
      {"popup", [&] { p->currentPopup = SceneById(kPopupId); }, [&] { p->currentPopup = nullptr; }},
      {"switching", [&] { p->phase = Player::Phase::Switching; }, [&] { p->phase = Player::Phase::Ready; }},
      {"processing", [&] { b->SetProcessing(true); }, [&] { b->SetProcessing(false); }},
      {"front view", [&] { b->SetCameraView(IFlipBookTransition::CameraView::Front); },
       [&] { b->SetCameraView(IFlipBookTransition::CameraView::Top); }},
  };
  // The switching case resets the phase to Ready, which restores the earlier state only if the
  // player started out in it.
  ASSERT_EQ(p->phase, Player::Phase::Ready);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.set();
    framesTurning_ = 0;
    Drag(20.0f, -4.0f, 20, 5);
    // Gives a turn that starts late time to show up as a page change; framesTurning_ covers the
    // drag's own steps only.
    Step(60);
    EXPECT_EQ(framesTurning_, 0);
    EXPECT_EQ(player_->GetCurrentScene(), Page(1));
    c.reset();
    ASSERT_TRUE(Settle());
  }
  // The same drag turns the page once nothing holds it back.
  Drag(20.0f, -4.0f, 20, 5);
  ASSERT_TRUE(Land());
  EXPECT_EQ(player_->GetCurrentScene(), Page(2));
}

// The sheet may come to rest before the target's load is done. The book then has to stay busy on
// the old page, whichever way the sheet fell, and finish once the load ends.
TEST_F(FingerTurnTest, ATurnThatLandsWhileTheTargetStillLoadsWaitsForTheLoad) {
  struct Case {
    const char* name;
    float x1;
    int frames, hold;
    float lands;  // the sheet's resting progress while it waits
    int page;     // page index once the load is through
  };
  const std::vector<Case> cases = {
      {"a flick landing on the next page", 17.0f, 2, 0, 1.0f, 2},
      {"a slow release falling back", 6.0f, 20, 5, 0.0f, 1},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(OpenAt("waits" + std::to_string(n++), 1));
    Book* b = book();
    const Vector2 from = At(20.0f), to = At(c.x1);
    // Scripted by hand instead of with Drag, because the test has to step in between the start of
    // the turn and its landing.
    input_ = std::make_unique<Engine::ScriptedInput>();
    input_->Press(0, from);
    for (int k = 1; k <= c.frames; ++k) input_->Move(k, Vector2::Lerp(from, to, static_cast<float>(k) / c.frames));
    input_->Release(c.frames + c.hold + 1, to);
    input_->Start();
    ASSERT_TRUE(StepUntil([&] { return b->flipping; }, 10));
    // Pictureless pages load at once; hold the load open as a slow one would.
    ASSERT_TRUE(StepUntil([&] { return !b->loading; }, 10));
    // Set after the real load has ended, since its completion could otherwise clear the flag
    // again.
    b->loading = true;
    ASSERT_TRUE(StepUntil([&] { return !b->flippingByFinger && cover()->pagesProgress == c.lands; }, 120));
    // Twenty more steps show that the sheet stays where it landed and was not just passing through
    // that value.
    Step(20);
    EXPECT_EQ(cover()->pagesProgress, c.lands);
    EXPECT_TRUE(b->flipping);
    EXPECT_TRUE(b->processing());
    EXPECT_TRUE(b->cancelLoading);
    EXPECT_EQ(player_->GetCurrentScene(), Page(1));
    // Nothing is queued for release yet, even after a fall back; that is settled when the load
    // ends.
    EXPECT_TRUE(b->scenesToUnload.empty());
    b->loading = false;
    ASSERT_TRUE(Land());
    EXPECT_EQ(player_->GetCurrentScene(), Page(c.page));
    // Only a fallen back turn keeps page 2 in the list. After a completed one page 2 is the shown
    // page and must not be queued.
    EXPECT_EQ(Holds(b->scenesToUnload, Page(2)), c.page == 1);
    bool unloaded = false;
    player_->Unload([&] { unloaded = true; });
    ASSERT_TRUE(StepUntil([&] { return unloaded; }));
  }
}

TEST_F(FingerTurnTest, ABoardIsDraggedAtTheBooksEndsAndNeverSnapsShut) {
  struct Case {
    const char* name;
    std::vector<std::string> types;
    int page;  // shown page index; -1: page 0 taken out of the page list while shown
    float x0, x1;
    bool front;  // the front board lifts (progress above 0), else the back one (below 0)
  };
  // A one-page book is at both ends at once, so either half lifts a board. A shown scene that is
  // not in the page list has no page before it, so its left half lifts the front board too.
  const std::vector<Case> cases = {
      {"first page, left half", {"read_page", "read_page"}, 0, -20.0f, -8.0f, true},
      {"last page, right half", {"read_page", "read_page"}, 1, 20.0f, 8.0f, false},
      {"one-page book, right half", {"read_page"}, 0, 20.0f, 8.0f, false},
      {"one-page book, left half", {"read_page"}, 0, -20.0f, -8.0f, true},
      {"a scene outside the page list, left half", {"read_page", "read_page"}, -1, -20.0f, -8.0f, true},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Open("board" + std::to_string(n++), c.types));
    if (c.page > 0) {
      player_->SwitchToPage(c.page);
      ASSERT_TRUE(StepUntil([&] { return player_->GetCurrentScene() == Page(c.page); }) && Settle());
    }
    Scene* shown = player_->GetCurrentScene();
    // Disabling the scene and updating the list removes it from the pages while it stays on
    // screen, which gives index -1.
    if (c.page < 0) {
      shown->isEnabled = false;
      player_->project->UpdatePages();
      ASSERT_EQ(player_->GetCurrentPageIndex(), -1);
    }
    maxCover_ = minCover_ = 0.0f;
    framesTurning_ = 0;
    Drag(c.x0, c.x1, 12, 3);
    ASSERT_TRUE(Land());
    EXPECT_GT(framesTurning_, 0);
    // Together with the count above this shows that a board moved and not a page: framesTurning_
    // rises for either, flipping for pages only.
    EXPECT_FALSE(book()->flipping);
    // A short pull lifts the board a little and lets it fall back open.
    if (c.front) {
      // The pull must be visible yet stay under 0.6. One progress value serves both boards,
      // positive for the front and negative for the back, so an opposite extreme of exactly 0
      // means the other board kept still.
      EXPECT_GT(maxCover_, 0.05f);
      EXPECT_LT(maxCover_, 0.6f);
      EXPECT_EQ(minCover_, 0.0f);
    } else {
      EXPECT_LT(minCover_, -0.05f);
      EXPECT_GT(minCover_, -0.6f);
      EXPECT_EQ(maxCover_, 0.0f);
    }
    EXPECT_EQ(cover()->progress, 0.0f);
    EXPECT_EQ(player_->GetCurrentScene(), shown);
    bool unloaded = false;
    player_->Unload([&] { unloaded = true; });
    ASSERT_TRUE(StepUntil([&] { return unloaded; }));
  }
}

TEST_F(FingerTurnTest, ABoardPulledPastTheTurningPointCloses) {
  ASSERT_TRUE(Open("close", {"read_page", "read_page"}));
  // From x = -20 to +20 the front board turns 0.6 x 2 = beyond its end.
  Drag(-20.0f, 20.0f, 20, 3);
  ASSERT_TRUE(Land());
  // Compared exactly: the closed board rests on 1, with nothing left over from a drag that went
  // further.
  EXPECT_EQ(cover()->progress, 1.0f);
  EXPECT_FALSE(book()->coverFlipping);
  EXPECT_FALSE(book()->processing());
  // Dragged back on the closed board's right half, it opens again.
  Drag(20.0f, -20.0f, 20, 3);
  ASSERT_TRUE(Land());
  EXPECT_EQ(cover()->progress, 0.0f);
}

TEST_F(FingerTurnTest, FromASceneOutsideThePageListTheRightHalfTurnsToTheFirstPage) {
  ASSERT_TRUE(OpenAt("outside", 1));
  Scene* shown = player_->GetCurrentScene();
  // Taking out the middle page leaves two in the list, and the scene on screen has no index among
  // them.
  shown->isEnabled = false;
  player_->project->UpdatePages();
  ASSERT_EQ(player_->GetCurrentPageIndex(), -1);
  Drag(20.0f, -4.0f, 20, 5);
  ASSERT_TRUE(Land());
  // From index -1 the next page is index 0, so the drag turns forward to it instead of lifting the
  // back board.
  EXPECT_EQ(player_->GetCurrentScene(), Page(0));
  EXPECT_EQ(cover()->progress, 0.0f);
}

// An abandoned turn keeps the target's pictures loaded for another try. That extra reference must
// go when the book is disabled as well as when it is destroyed.
TEST_F(FingerTurnTest, PicturesOfAnAbandonedTurnAreReleasedWhenTheBookIsLeft) {
  for (bool destroy : {false, true}) {
    SCOPED_TRACE(destroy ? "destroyed" : "disabled");
    ASSERT_TRUE(OpenAt(destroy ? "left-destroyed" : "left-disabled", 1, {"", "", "shared"}));
    AssetsManager* assets = player_->assetsManager.Get();
    ASSERT_NE(assets->GetResource("shared"), nullptr);
    // Later counts are compared with this one, so the test does not depend on who else holds the
    // picture.
    const int before = assets->GetResource("shared")->referenceCount;
    Drag(20.0f, 6.0f, 20, 5);
    ASSERT_TRUE(StepUntilWall([&] { return !book()->flipping && !book()->loading && !book()->processing(); }));
    EXPECT_EQ(player_->GetCurrentScene(), Page(1));
    ASSERT_TRUE(Holds(book()->scenesToUnload, Page(2)));
    EXPECT_EQ(assets->GetResource("shared")->referenceCount, before + 1);
    EXPECT_NE(assets->GetResource("shared")->asset, nullptr);

    Book* b = book();
    if (destroy) {
      Engine::Destroy(b->gameObject());
      // Destruction is deferred to the frame, so one step is needed before the count can drop.
      // From here on b must not be used, which is why only the other branch reads its list.
      Step(1);
    } else {
      b->gameObject()->SetActive(false);
      // Deactivating takes effect within the call, so the list is checked without a step.
      EXPECT_TRUE(b->scenesToUnload.empty());
    }
    EXPECT_EQ(assets->GetResource("shared")->referenceCount, before);
    bool unloaded = false;
    player_->Unload([&] { unloaded = true; });
    ASSERT_TRUE(StepUntil([&] { return unloaded; }));
  }
}

// The first drag falls back and leaves one reference on the picture; the second completes the same
// turn and must not add another on top.
TEST_F(FingerTurnTest, TurningBackToAnAbandonedPageReusesItsPicturesAndACompletedTurnReleasesThem) {
  ASSERT_TRUE(OpenAt("reuse", 1, {"", "", "shared"}));
  AssetsManager* assets = player_->assetsManager.Get();
  const int before = assets->GetResource("shared")->referenceCount;
  Drag(20.0f, 6.0f, 20, 5);
  ASSERT_TRUE(StepUntilWall([&] { return !book()->flipping && !book()->loading && !book()->processing(); }));
  ASSERT_EQ(assets->GetResource("shared")->referenceCount, before + 1);
  Drag(20.0f, -4.0f, 20, 5);
  ASSERT_TRUE(StepUntilWall([&] { return player_->GetCurrentScene() == Page(2) && !book()->processing(); }));
  EXPECT_TRUE(book()->scenesToUnload.empty());
  // The page's own switch holds it now; the turn's extra hold is gone.
  Step(5);
  const int shownHold = assets->GetResource("shared")->referenceCount;
  // A second load that kept its own reference beside the first would reach before + 2. The lower
  // bound matters too, as the shown page still needs the picture.
  EXPECT_LE(shownHold, before + 1);
  EXPECT_GE(shownHold, 1);
}

TEST_F(FingerTurnTest, PageButtonsTakeTapsInsideTheirRectangleWithinTheTimeAndDistanceLimits) {
  ASSERT_TRUE(OpenAt("buttons", 1));
  Scene* page = player_->GetCurrentScene();
  auto* button = Track(Engine::GameObject::Create("button", page->transform()))->AddComponent<ProbeButton>();
  Cover* c = cover();

  // The spread position (u, v) the book computes for a screen point on a page.
  auto spread = [&](const Vector2& screen, float& u, float& v) {
    // Goes through the book's own camera, so the expected position follows the real perspective.
    // The ray can meet other colliders first, hence the search through all hits for one of the two
    // pages.
    const Engine::Ray ray = book()->RayCamera()->ScreenPointToRay(Engine::Vector3(screen.x, screen.y, 0.0f));
    for (const Engine::RaycastHit& hit : Engine::Physics::RaycastAll(ray, 1000.0f)) {
      Engine::GameObject* go = hit.collider ? hit.collider->gameObject() : nullptr;
      if (go != c->leftPageGo.Get() && go != c->rightPageGo.Get()) continue;
      const Engine::Bounds b = hit.collider->bounds();
      // Each page fills half of the spread: the middle of the left page gives u = 0.25, that of
      // the right page 0.5 * 0.5 + 0.5 = 0.75.
      u = ((hit.point.x - b.center.x) / b.size().x + 0.5f) * 0.5f + (go == c->rightPageGo.Get() ? 0.5f : 0.0f);
      // Larger z is further up the page, so v runs from 0 at the top to 1 at the bottom.
      v = (b.center.z - hit.point.z) / b.size().z + 0.5f;
      return true;
    }
    return false;
  };
  struct Case {
    const char* name;
    float x;       // world x of the press
    int edge;      // 0: rectangle around the point, 1: its left edge on the point, 2: its right edge
    int frames;    // frames between press and release
    float moveUp;  // pixels the pointer moves up before the release
    bool popup;
    int downs, clicks;
  };
  // A press that turns out too long or too far has already reached the button, so downs stays 1
  // and just the click is withheld. An open popup or a miss stops the press itself. The spine case
  // presses at x = 6, nearer the spine than the 11.5 from which a drag does not start a turn.
  const std::vector<Case> cases = {
      {"inside, right page", 16.0f, 0, 1, 0.0f, false, 1, 1},
      {"inside, left page", -16.0f, 0, 1, 0.0f, false, 1, 1},
      {"on the left edge (inclusive)", 16.0f, 1, 1, 0.0f, false, 1, 1},
      {"on the right edge (exclusive)", 16.0f, 2, 1, 0.0f, false, 0, 0},
      {"near the spine still taps", 6.0f, 0, 1, 0.0f, false, 1, 1},
      {"held 28 frames", 16.0f, 0, 28, 0.0f, false, 1, 1},
      {"held 31 frames is no tap", 16.0f, 0, 31, 0.0f, false, 1, 0},
      {"moved 255 pixels", 16.0f, 0, 3, 255.0f, false, 1, 1},
      {"moved 256 pixels is no tap", 16.0f, 0, 3, 256.0f, false, 1, 0},
      {"not while a popup is open", 16.0f, 0, 1, 0.0f, true, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const Vector2 raw = At(k.x);
    // Whole pixels make the distance exactly moveUp, which the 255 and 256 cases depend on. Press
    // and release lie half of it below and above the middle, so that both stay on the page.
    const Vector2 press(std::round(raw.x), std::round(raw.y - k.moveUp / 2.0f));
    const Vector2 release(press.x, press.y + k.moveUp);
    float u = 0, v = 0;
    ASSERT_TRUE(spread(release, u, v));
    float pu = 0, pv = 0;
    ASSERT_TRUE(spread(press, pu, pv));
    // The rectangle in 1024 x 768 units; tall enough for both press and release.
    const float top = std::min(v, pv) * 768.0f - 40.0f;
    // Leaves 40 units above and below the two points. For a tap at v = 0.5 the top is 344 and the
    // height 80, so the rectangle spans 344 to 424 around 384.
    const float height = std::fabs(v - pv) * 768.0f + 80.0f;
    // With u = 0.75 this spans 738 to 798 around 768.
    float left = u * 1024.0f - 30.0f, width = 60.0f;
    if (k.edge == 1) left = u * 1024.0f;
    // Starting at 0 makes the right edge the very product u * 1024, with no rounding from adding a
    // left offset.
    if (k.edge == 2) {
      left = 0.0f;
      width = u * 1024.0f;
    }
    // The button's local position holds the rectangle's left and top, its scale the width and
    // height.
    button->transform()->SetLocalPosition(Engine::Vector3(left, top, 0.0f));
    button->transform()->SetLocalScale(Engine::Vector3(width, height, 1.0f));
    button->downs = button->ups = button->clicks = 0;
    if (k.popup) player_->currentPopup = SceneById(kPopupId);

    Engine::ScriptedInput input;
    input.Press(0, press);
    if (k.moveUp != 0.0f) input.Move(1, release);
    input.Release(k.frames, release);
    Play(input, 2);
    player_->currentPopup = nullptr;
    EXPECT_EQ(button->downs, k.downs);
    EXPECT_EQ(button->ups, k.downs);  // a pressed button always hears the release
    EXPECT_EQ(button->clicks, k.clicks);
    // A long upward move does not lift the page either.
    EXPECT_FALSE(book()->flipping);
    EXPECT_EQ(player_->GetCurrentScene(), page);
  }
}

// The button covers the whole spread, so a tap that misses it can only be due to the cover.
TEST_F(FingerTurnTest, PageButtonsAreDeadWhileTheBookIsNotOpenFlat) {
  ASSERT_TRUE(OpenAt("shut", 1));
  auto* button = Track(Engine::GameObject::Create("button", Page(1)->transform()))->AddComponent<ProbeButton>();
  button->transform()->SetLocalPosition(Engine::Vector3(0.0f, 0.0f, 0.0f));
  button->transform()->SetLocalScale(Engine::Vector3(1024.0f, 768.0f, 1.0f));
  // A hundredth of the way is enough to count as not flat.
  cover()->progress = 0.01f;
  Engine::ScriptedInput input;
  input.Tap(0, At(16.0f));
  Play(input, 2);
  EXPECT_EQ(button->downs, 0);
  EXPECT_EQ(button->clicks, 0);
  cover()->progress = 0.0f;
  Engine::ScriptedInput again;
  again.Tap(0, At(16.0f));
  Play(again, 2);
  EXPECT_EQ(button->downs, 1);
  EXPECT_EQ(button->clicks, 1);
}

TEST_F(FingerTurnTest, LiftingAPageLowersTheSceneVolume) {
  ASSERT_TRUE(OpenAt("volume", 1));
  const Vector2 from = At(20.0f), to = At(8.0f);
  Engine::ScriptedInput input;
  input.Press(0, from);
  for (int k = 1; k <= 12; ++k) input.Move(k, Vector2::Lerp(from, to, k / 12.0f));
  input.Start();
  // Plays frames 0 to 12, the press and all twelve moves, and leaves the finger down so that the
  // volume is read in mid-turn.
  Step(13);
  ASSERT_TRUE(book()->flipping);
  const float p = cover()->pagesProgress;
  EXPECT_GT(p, 0.1f);
  // The scene gets quieter in proportion to the lift: a progress of 0.25 means -10 dB.
  EXPECT_NEAR(Db("sceneVolume"), p * -40.0f, 0.01f);
  // Added to the script while it runs. Frame 12 was the last one played, so 14 still lies ahead.
  input.Release(14, to);
  ASSERT_TRUE(Land());
  EXPECT_NEAR(Db("sceneVolume"), 0.0f, 0.01f);
}

}  // namespace
}  // namespace flipbooktest
