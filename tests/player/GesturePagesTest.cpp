// The packaged book's gesture pages, read with real input: every page turns with a swipe; on the
// wide beach the view pans under a finger and zooms, the crab goes into its bucket and a wheel
// slides a door open; at the hut a sand box opens over the page and takes starfish stamps, a gull
// gives a tip, a button jumps back to the harbour and another sets paper boats sailing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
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
#include "engine/render/Texture.h"
#include "engine/ui/Text.h"
#include "player/BookReport.h"
#include "player/Player.h"
#include "player/actions/AudioAction.h"
#include "player/actions/BaseAction.h"
#include "player/actions/InfluenceRotator.h"
#include "player/actions/PopupAction.h"
#include "player/assets/AssetsManager.h"
#include "player/audio/AudioManager.h"
#include "player/components/CameraComponent.h"
#include "player/components/MeshComponent.h"
#include "player/hud/Hint.h"
#include "player/tree/Node.h"
#include "player/tree/Project.h"
#include "player/tree/Scene.h"
#include "tests/engine/render/RenderTestUtil.h"
#include "tests/player/SampleBookPages.h"

namespace {

using namespace ZozuVeradi;
using Engine::Vector2;
using Engine::Vector3;

using booktest::kSamplePages;
using booktest::kHarbour;
using booktest::kBeach;
constexpr int kHut = 18;
constexpr int kSandBox = 19;

// The beach.
constexpr int kBeachCamera = 1700;
constexpr int kBucket = 1705;
constexpr int kCrab = 1706;
constexpr int kZoomButton = 1707;
constexpr int kWheel = 1708;
constexpr int kDoor = 1709;
constexpr int kDropSound = 1762;
// The beach is 32 units wide from the page's left edge (x -8); the view starts at its left end.
constexpr float kBeachLeft = -8.0f, kBeachRight = 24.0f;
constexpr float kZoomOut = 0.31f, kZoomIn = 0.248f;
const Vector3 kZoomedAt{0.5f, -0.9f, -10.0f};
// Where the crab ends up in its bucket, and how far the open door slides.
const Vector3 kCrabGoal{440.0f / 40.0f - 8.0f, 4.5f - 228.0f / 40.0f, 0.0f};
constexpr float kDoorTravel = 1.5f;

// The hut and its sand box.
constexpr int kSandBoxButton = 1804;
constexpr int kHarbourButton = 1805;
constexpr int kMoreBoatsButton = 1806;
constexpr int kGull = 1807;
constexpr int kBoat = 1808;
constexpr int kPopupAction = 1856;
constexpr int kDoneSound = 1867;
constexpr int kStarfish = 1902;
constexpr int kDoneButton = 1903;
constexpr int kStampCap = 10;
// A paper boat sails 5 units to the left over 3 s and is gone when it arrives.
constexpr float kBoatTrip = 3.0f;
constexpr float kBoatTravel = -5.0f;

constexpr float kFrame = 1.0f / 60.0f;

int Frames(float seconds) { return int(std::lround(seconds / kFrame)); }

std::string Goldens() { return (std::filesystem::path(PB_SOURCE_DIR) / "tests/player/golden").string(); }

class GesturePages : public booktest::SampleBookPages {
 protected:
  Scene* SceneById(int id) const {
    for (const auto& s : player_->project()->scenes)
      if (s && s->id == id) return s.Get();
    return nullptr;
  }
  template <class T = Actions::BaseAction>
  T* ActionById(int id) const {
    return dynamic_cast<T*>(player_->project()->GetAction(id).get());
  }
  Vector3 World(int id) const { return NodeById(id)->transform()->position(); }

  Engine::Camera* CameraOf(Scene* scene) const {
    Components::CameraComponent* camera = scene ? scene->sceneCamera.Get() : nullptr;
    return camera ? camera->renderCamera.Get() : nullptr;
  }
  Engine::Camera* PageCamera() const { return CameraOf(Current()); }
  // The screen point (pixels, y up) of a world point, seen by the camera of the node's scene.
  Vector2 ScreenOfWorld(const Vector3& world, Scene* scene = nullptr) const {
    Engine::Camera* camera = CameraOf(scene ? scene : Current());
    if (!camera) {
      ADD_FAILURE() << "no camera";
      return {};
    }
    const Vector3 p = camera->WorldToScreenPoint(world);
    return {p.x, p.y};
  }
  Vector2 ScreenOf(int id) const {
    Node* node = NodeById(id);
    return ScreenOfWorld(node->transform()->position(), node->scene.Get());
  }
  float Width() const { return float(Engine::Screen::width()); }
  float Height() const { return float(Engine::Screen::height()); }

  void Tap(int id) { TapAt(ScreenOf(id)); }
  // A drag by `by` pixels: a first move just past the drag threshold, then `frames` equal moves.
  void Drag(Vector2 from, Vector2 by, int frames) {
    const float threshold = float(Engine::EventSystem::current()->pixelDragThreshold()) + 2.0f;
    const Vector2 begin = from + by * (threshold / by.magnitude());
    std::vector<Vector2> path{from, begin};
    for (int i = 1; i <= frames; ++i) path.push_back(begin + by * (float(i) / float(frames)));
    DragAlong(path);
  }
  // A quick swipe across half the screen, high on the page where nothing takes the press.
  void Swipe(bool left) {
    const float y = Height() * 0.62f;
    const Vector2 from(Width() * (left ? 0.75f : 0.25f), y);
    Drag(from, Vector2(Width() * (left ? -0.5f : 0.5f), 0.0f), 8);
  }
  // A slow drag over empty sand (over a second and a half, too slow for a swipe).
  void Pan(float byPixels) {
    const Vector2 from(Width() * 0.55f, Height() * 0.28f);
    std::vector<Vector2> path{from};
    for (int i = 1; i <= 90; ++i) path.push_back(from + Vector2(byPixels * float(i) / 90.0f, 0.0f));
    DragAlong(path);
  }

  // The book loaded with its narration off and opened at the page.
  void Open(int sceneId) {
    ASSERT_TRUE(BookReport::Load(*app_, *player_, PackagedBook()).loaded);
    ASSERT_TRUE(Settled());
    auto* audio = dynamic_cast<AudioManager*>(player_->audioManager());
    ASSERT_TRUE(audio);
    audio->Set("narration", false);
    ASSERT_GE(PageIndex(sceneId), 0);
    player_->SwitchToPage(PageIndex(sceneId));
    ASSERT_TRUE(SwitchedTo(sceneId));
  }

  Vector3 BeachCamera() const { return NodeById(kBeachCamera)->transform()->position(); }
  float BeachZoom() const { return Component<Components::CameraComponent>(kBeachCamera)->zoom; }
  // The camera's half view in world units, as the zone sees it.
  float HalfViewWidth() const {
    Engine::Camera* camera = PageCamera();
    return std::fabs(camera->ViewportToWorldPoint(Vector3(0.0f, 0.0f, 0.0f)).x - camera->transform()->position().x);
  }

  // The live copies of node `id` spawned under `parent`, oldest first.
  static std::vector<Node*> CopiesOf(int id, BaseBehaviour* parent) {
    std::vector<Node*> out;
    if (!parent || !parent->instantiatedChildren) return out;
    for (const auto& ref : *parent->instantiatedChildren)
      if (auto* n = dynamic_cast<Node*>(ref.Get()); n && n->id == id && n->gameObject()->activeInHierarchy())
        out.push_back(n);
    return out;
  }
  Hint* Tooltip() const { return Engine::FindObjectOfType<Hint>(true); }
  bool TooltipShows(const std::string& text) const {
    Hint* hint = Tooltip();
    return hint && hint->IsShown() && hint->text && hint->text->text() == text;
  }
  bool PopupShown() const {
    Scene* popup = player_->GetCurrentPopup();
    return popup && popup->id == kSandBox && !player_->loading && !player_->busy;
  }
  bool OpenSandBox() {
    Tap(kSandBoxButton);
    // Open once its camera has come in.
    if (!StepUntil([&] { return PopupShown(); }, 120)) return false;
    Step(45);
    return true;
  }
  bool SoundStarted(int id) const {
    auto* sound = ActionById<Actions::AudioAction>(id);
    return sound && (sound->playing || sound->audioSource);
  }
};

class GesturePagesTest : public GesturePages {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(StartPlayer(Engine::RenderBackend::Null, 1280, 720)); }
};

// ---- swipes ----

TEST_F(GesturePagesTest, ASwipeLeftTurnsToTheNextPageAndASwipeRightToThePrevious) {
  struct Case {
    int page, next, previous;
  };
  ASSERT_NO_FATAL_FAILURE(Open(kBeach));
  for (const Case& c : {Case{kBeach, kHut, 16}, Case{kHut, 20, kBeach}}) {
    SCOPED_TRACE(c.page);
    player_->SwitchToPage(PageIndex(c.page));
    ASSERT_TRUE(SwitchedTo(c.page));
    // The page list agrees: these are the pages before and after.
    ASSERT_EQ(kSamplePages[PageIndex(c.page) + 1], c.next);
    ASSERT_EQ(kSamplePages[PageIndex(c.page) - 1], c.previous);
    Swipe(true);
    ASSERT_TRUE(SwitchedTo(c.next)) << "a swipe left does not turn to the next page";
    player_->SwitchToPage(PageIndex(c.page));
    ASSERT_TRUE(SwitchedTo(c.page));
    // Each showing arms the swipe again.
    Swipe(false);
    ASSERT_TRUE(SwitchedTo(c.previous)) << "a swipe right does not turn to the previous page";
  }
}

TEST_F(GesturePagesTest, UpAndDownSwipesTurnNoPage) {
  ASSERT_NO_FATAL_FAILURE(Open(kHut));
  const Vector2 from(Width() * 0.5f, Height() * 0.85f);
  Drag(from, Vector2(0.0f, -Height() * 0.5f), 8);
  Step(60);
  Drag(from - Vector2(0.0f, Height() * 0.5f), Vector2(0.0f, Height() * 0.5f), 8);
  Step(60);
  EXPECT_EQ(Current()->id, kHut) << "an up or down swipe turns the page";
  Swipe(true);
  EXPECT_TRUE(SwitchedTo(20)) << "the swipe is spent on an up or down swipe";
}

TEST_F(GesturePagesTest, ASlowDragOrAShortFlickTurnsNoPage) {
  ASSERT_NO_FATAL_FAILURE(Open(kHut));
  const float y = Height() * 0.62f;
  // Half the screen, but over a second and a half.
  Drag(Vector2(Width() * 0.75f, y), Vector2(-Width() * 0.5f, 0.0f), 90);
  Step(60);
  EXPECT_EQ(Current()->id, kHut) << "a slow drag turns the page";
  // Quick, but less than a sixth of the screen.
  Drag(Vector2(Width() * 0.75f, y), Vector2(-Width() / 6.0f + 20.0f, 0.0f), 4);
  Step(60);
  EXPECT_EQ(Current()->id, kHut) << "a short flick turns the page";
  Swipe(true);
  EXPECT_TRUE(SwitchedTo(kSamplePages[PageIndex(kHut) + 1])) << "the page does not turn after the slow drag";
}

// ---- the wide beach ----

TEST_F(GesturePagesTest, DraggingTheBeachPansTheViewAndStopsAtItsEdges) {
  ASSERT_NO_FATAL_FAILURE(Open(kBeach));
  const float half = HalfViewWidth();
  ASSERT_NEAR(half, 8.0f, 0.01f);
  const float pixelsPerUnit = Height() / 9.0f;
  EXPECT_NEAR(BeachCamera().x, 0.0f, 1e-4f);

  // Against the finger: dragging the sand 6 units to the left shows what lies 6 units right.
  Pan(-6.0f * pixelsPerUnit);
  EXPECT_NEAR(BeachCamera().x, 6.0f, 0.05f) << "the view does not follow the finger";
  EXPECT_NEAR(BeachCamera().y, 0.0f, 1e-4f);
  EXPECT_EQ(Current()->id, kBeach);

  // Far past the right end: the view stops where the beach ends.
  Pan(-14.0f * pixelsPerUnit);
  EXPECT_NEAR(BeachCamera().x, kBeachRight - half, 1e-3f) << "the view leaves the beach on the right";
  EXPECT_NEAR(BeachCamera().y, 0.0f, 1e-4f) << "the view moves up or down on a beach one screen high";
  // And back, far past the left end.
  Pan(28.0f * pixelsPerUnit);
  EXPECT_NEAR(BeachCamera().x, kBeachLeft + half, 1e-3f) << "the view leaves the beach on the left";
  EXPECT_EQ(Current()->id, kBeach) << "a slow pan turns the page";
}

TEST_F(GesturePagesTest, TheZoomButtonZoomsInOnTheCrabAndOutAgain) {
  ASSERT_NO_FATAL_FAILURE(Open(kBeach));
  ASSERT_NEAR(BeachZoom(), kZoomOut, 1e-4f);
  Tap(kZoomButton);
  Step(Frames(0.3f));
  EXPECT_LT(BeachZoom(), kZoomOut - 0.01f) << "the view does not zoom in";
  Step(Frames(0.6f));
  EXPECT_NEAR(BeachZoom(), kZoomIn, 1e-4f);
  EXPECT_LT((BeachCamera() - kZoomedAt).magnitude(), 1e-3f) << "the zoom does not go to the crab and the bucket";
  // The button rides on the camera: still in view, and a second tap takes the view out again.
  const Vector2 button = ScreenOf(kZoomButton);
  EXPECT_GT(button.x, 0.0f);
  EXPECT_LT(button.x, Width());
  Tap(kZoomButton);
  Step(Frames(1.0f));
  EXPECT_NEAR(BeachZoom(), kZoomOut, 1e-4f) << "the second tap does not zoom out";
  EXPECT_LT(BeachCamera().magnitude() - 10.0f, 1e-3f);
  EXPECT_NEAR(BeachCamera().x, 0.0f, 1e-3f);
  // And a third in again.
  Tap(kZoomButton);
  Step(Frames(1.0f));
  EXPECT_NEAR(BeachZoom(), kZoomIn, 1e-4f) << "the third tap does not zoom in again";
}

TEST_F(GesturePagesTest, TheCrabDroppedInTheBucketStaysThereWithASound) {
  ASSERT_NO_FATAL_FAILURE(Open(kBeach));
  EXPECT_FALSE(SoundStarted(kDropSound));
  const Vector2 from = ScreenOf(kCrab);
  // Quick and far: carried, the crab turns no page.
  Drag(from, ScreenOfWorld(kCrabGoal) - from, 10);
  Step(Frames(0.5f));
  EXPECT_EQ(Current()->id, kBeach) << "carrying the crab turns the page";
  const Vector3 at = World(kCrab);
  EXPECT_NEAR(at.x, kCrabGoal.x, 1e-3f) << "the crab is not in the bucket";
  EXPECT_NEAR(at.y, kCrabGoal.y, 1e-3f);
  EXPECT_TRUE(SoundStarted(kDropSound)) << "the drop plays no sound";
  // It stays: it can no longer be picked up.
  Drag(ScreenOf(kCrab), Vector2(-200.0f, 0.0f), 20);
  Step(Frames(0.5f));
  EXPECT_LT((World(kCrab) - at).magnitude(), 1e-3f) << "the crab leaves its bucket";
  // The page turns with a swipe again.
  Swipe(true);
  EXPECT_TRUE(SwitchedTo(kHut)) << "no swipe after the crab was carried";
}

TEST_F(GesturePagesTest, TheCrabDroppedAwayFromTheBucketGoesBack) {
  ASSERT_NO_FATAL_FAILURE(Open(kBeach));
  const Vector3 home = World(kCrab);
  const Vector2 from = ScreenOf(kCrab);
  const Vector2 bucket = ScreenOf(kBucket);
  // Beside the bucket, well short of it.
  Drag(from, Vector2((bucket.x - from.x) * 0.5f, 120.0f), 10);
  Step(Frames(0.6f));
  EXPECT_EQ(Current()->id, kBeach);
  EXPECT_LT((World(kCrab) - home).magnitude(), 1e-3f) << "the crab does not go back";
  EXPECT_FALSE(SoundStarted(kDropSound)) << "a missed drop plays the sound";
  // It can be carried again, and then into the bucket.
  Drag(ScreenOf(kCrab), ScreenOfWorld(kCrabGoal) - ScreenOf(kCrab), 20);
  Step(Frames(0.5f));
  EXPECT_NEAR(World(kCrab).x, kCrabGoal.x, 1e-3f) << "the crab cannot be carried again";
  EXPECT_TRUE(SoundStarted(kDropSound));
}

TEST_F(GesturePagesTest, TurningTheWheelSlidesTheDoorOpen) {
  ASSERT_NO_FATAL_FAILURE(Open(kBeach));
  const float pixelsPerUnit = Height() / 9.0f;
  // Over to the hut.
  Pan(-8.0f * pixelsPerUnit);
  ASSERT_NEAR(BeachCamera().x, 8.0f, 0.05f);
  const float closed = World(kDoor).x;
  const Vector2 centre = ScreenOf(kWheel);
  ASSERT_GT(centre.x, 0.0f);
  ASSERT_LT(centre.x, Width());
  // Over half a turn round the wheel's rim, clockwise from the top (the wheel follows once the
  // finger has gone past the drag threshold): at half a turn the door is open all the way.
  const float r = 0.9f * pixelsPerUnit;
  std::vector<Vector2> path;
  for (int i = 0; i <= 35; ++i) {
    const float a = 3.14159265f * (0.5f - float(i) / 30.0f);
    path.push_back(centre + Vector2(r * std::cos(a), r * std::sin(a)));
  }
  float widest = 0.0f;
  DragAlong(path, [&] { widest = std::max(widest, World(kDoor).x - closed); });
  EXPECT_GT(widest, 0.98f * kDoorTravel) << "half a turn does not open the door";
  EXPECT_LT(widest, kDoorTravel + 1e-3f) << "the door slides past open";
  // Let go, the wheel flies on and slows down; the door keeps to where the wheel stands.
  Step(Frames(3.0f));
  EXPECT_EQ(Current()->id, kBeach) << "turning the wheel turns the page";
  const float angle = NodeById(kWheel)->transform()->localEulerAngles().z;
  const float progress = InfluenceRotator::SpinProgress(angle);
  EXPECT_NEAR(World(kDoor).x - closed, kDoorTravel * progress, 0.02f) << "the door does not follow the wheel at " << angle;
  const float settled = World(kDoor).x;
  Step(30);
  EXPECT_FLOAT_EQ(World(kDoor).x, settled) << "the wheel does not come to rest";
}

// ---- the hut ----

TEST_F(GesturePagesTest, TheSandBoxOpensOverThePageAndItsDoneButtonClosesItAsCompleted) {
  ASSERT_NO_FATAL_FAILURE(Open(kHut));
  auto* popup = ActionById<Actions::PopupAction>(kPopupAction);
  ASSERT_TRUE(popup);
  ASSERT_TRUE(OpenSandBox()) << "the sand box does not open";
  EXPECT_TRUE(popup->isActive);
  EXPECT_FALSE(SoundStarted(kDoneSound)) << "the sand box chimes before it is done";
  EXPECT_TRUE(Current()->IsPaused()) << "the page goes on under the sand box";
  // No page turns under the sand box.
  Swipe(true);
  Step(60);
  EXPECT_EQ(Current()->id, kHut);
  ASSERT_TRUE(player_->GetCurrentPopup());

  Tap(kDoneButton);
  ASSERT_TRUE(StepUntil([&] { return !player_->GetCurrentPopup(); }, 120)) << "Done does not close the sand box";
  ASSERT_TRUE(Settled());
  EXPECT_FALSE(Current()->IsPaused()) << "the page does not go on";
  // Closed as completed: the popup action has completed, not just stopped.
  EXPECT_FALSE(popup->isActive) << "the sand box closed as not completed";
  EXPECT_TRUE(SoundStarted(kDoneSound)) << "closing the sand box as done plays no chime";
  // And it opens again.
  ASSERT_TRUE(OpenSandBox()) << "the sand box does not open a second time";
}

TEST_F(GesturePagesTest, TapsOnTheSandStampStarfishTenAtMost) {
  ASSERT_NO_FATAL_FAILURE(Open(kHut));
  ASSERT_TRUE(OpenSandBox());
  Scene* box = SceneById(kSandBox);
  ASSERT_TRUE(box);
  // The stamp lies in the sand until the first tap takes it up.
  EXPECT_TRUE(NodeById(kStarfish)->Visible());
  // Twelve taps on a grid over the sand.
  std::vector<Vector3> spots;
  for (int i = 0; i < 12; ++i) spots.push_back(Vector3(-4.5f + float(i % 6) * 1.6f, 1.6f - float(i / 6) * 1.8f, 0.0f));
  for (int i = 0; i < int(spots.size()); ++i) {
    TapAt(ScreenOfWorld(spots[i], box));
    Step(2);
    const std::vector<Node*> stamps = CopiesOf(kStarfish, box);
    ASSERT_EQ(int(stamps.size()), std::min(i + 1, kStampCap)) << "after tap " << i + 1;
    // The newest is under the finger.
    const Vector3 at = stamps.back()->transform()->position();
    EXPECT_NEAR(at.x, spots[i].x, 0.02f) << "tap " << i + 1;
    EXPECT_NEAR(at.y, spots[i].y, 0.02f) << "tap " << i + 1;
    EXPECT_TRUE(stamps.back()->Visible());
    EXPECT_FALSE(NodeById(kStarfish)->Visible()) << "the stamp itself stays after tap " << i + 1;
  }
  // Over the cap the oldest went first: the ten left are those of taps 3 to 12.
  const std::vector<Node*> stamps = CopiesOf(kStarfish, box);
  ASSERT_EQ(int(stamps.size()), kStampCap);
  for (int i = 0; i < kStampCap; ++i) EXPECT_NEAR(stamps[i]->transform()->position().x, spots[i + 2].x, 0.02f) << i;
  // Closing the box clears the sand for the next time.
  Tap(kDoneButton);
  ASSERT_TRUE(StepUntil([&] { return !player_->GetCurrentPopup(); }, 120));
  ASSERT_TRUE(Settled());
  ASSERT_TRUE(OpenSandBox());
  EXPECT_TRUE(CopiesOf(kStarfish, box).empty()) << "the starfish of the last time are still there";
  TapAt(ScreenOfWorld(spots[0], box));
  Step(2);
  EXPECT_EQ(CopiesOf(kStarfish, box).size(), 1u) << "no stamp after opening again";
}

TEST_F(GesturePagesTest, ATapOnTheGullShowsItsTipForAWhile) {
  ASSERT_NO_FATAL_FAILURE(Open(kHut));
  const std::string tip = "The harbour is that way!";
  EXPECT_FALSE(TooltipShows(tip));
  Tap(kGull);
  ASSERT_TRUE(StepUntil([&] { return TooltipShows(tip); }, 30)) << "the gull gives no tip";
  EXPECT_TRUE(StepUntil([&] { return !Tooltip()->IsShown(); }, Frames(4.0f))) << "the tip never goes";
}

TEST_F(GesturePagesTest, TheHarbourButtonJumpsBackToTheHarbour) {
  ASSERT_NO_FATAL_FAILURE(Open(kHut));
  Tap(kHarbourButton);
  ASSERT_TRUE(SwitchedTo(kHarbour)) << "the button does not go to the harbour";
}

TEST_F(GesturePagesTest, MoreBoatsSetsAWorkingCopyOfTheBoatSailingEachTime) {
  ASSERT_NO_FATAL_FAILURE(Open(kHut));
  Node* boat = NodeById(kBoat);
  // Copies are made beside the boat, under its page.
  BaseBehaviour* parent = SceneById(kHut);
  ASSERT_TRUE(parent);
  const Vector3 source = World(kBoat);
  EXPECT_TRUE(CopiesOf(kBoat, parent).empty());

  Tap(kMoreBoatsButton);
  Step(2);
  std::vector<Node*> boats = CopiesOf(kBoat, parent);
  ASSERT_EQ(boats.size(), 1u) << "no paper boat";
  Node* first = boats.front();
  EXPECT_NE(first, boat);
  EXPECT_TRUE(first->Visible());
  EXPECT_LT((first->transform()->position() - source).magnitude(), 0.1f) << "the copy does not start at the boat";
  Step(Frames(kBoatTrip / 2.0f));
  // Half way, eased in and out: half the trip; the boat itself stays.
  EXPECT_NEAR(first->transform()->position().x - source.x, kBoatTravel / 2.0f, 0.1f) << "the copy does not sail";
  EXPECT_LT((World(kBoat) - source).magnitude(), 1e-4f) << "the boat itself sails";

  // A second press sets a second boat sailing while the first goes on.
  Tap(kMoreBoatsButton);
  Step(2);
  boats = CopiesOf(kBoat, parent);
  ASSERT_EQ(boats.size(), 2u) << "the second press makes no second boat";
  Node* second = boats.back() == first ? boats.front() : boats.back();
  EXPECT_LT((second->transform()->position() - source).magnitude(), 0.1f);
  // The first arrives and is gone; the second still sails.
  Step(Frames(kBoatTrip / 2.0f + 0.2f));
  boats = CopiesOf(kBoat, parent);
  ASSERT_EQ(boats.size(), 1u) << "the first boat stays after its trip";
  EXPECT_EQ(boats.front(), second);
  EXPECT_LT(second->transform()->position().x, source.x - 1.0f);
  Step(Frames(kBoatTrip / 2.0f + 0.2f));
  EXPECT_TRUE(CopiesOf(kBoat, parent).empty()) << "the second boat stays after its trip";
  EXPECT_LT((World(kBoat) - source).magnitude(), 1e-4f);
}

// ---- pictures ----

class GesturePagesGoldenTest : public GesturePages {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(StartPlayer(Engine::RenderBackend::GL, 320, 180)); }
  bool DrewAll(const std::vector<std::pair<std::string, std::string>>& pictures) {
    return StepUntilWall(
        [&] {
          for (const auto& [name, texture] : pictures)
            if (!Drew(name, texture)) return false;
          return true;
        },
        10.0);
  }
};

TEST_F(GesturePagesGoldenTest, StarfishStampedInTheSandBox) {
  ASSERT_NO_FATAL_FAILURE(Open(kHut));
  ASSERT_TRUE(OpenSandBox());
  Scene* box = SceneById(kSandBox);
  for (const Vector3& spot : {Vector3(-3.5f, 1.2f, 0.0f), Vector3(0.0f, 0.3f, 0.0f), Vector3(3.0f, 1.5f, 0.0f)}) {
    TapAt(ScreenOfWorld(spot, box));
    Step(2);
  }
  ASSERT_EQ(CopiesOf(kStarfish, box).size(), 3u);
  ASSERT_TRUE(DrewAll({{"Panel", "sand-box"}, {"Starfish", "starfish"}}));
  Step(2);
  const Engine::Image shot = RenderTest::ScreenImage();
  EXPECT_TRUE(RenderTest::MatchesGolden(shot, "sand_box_starfish.png", 3, Goldens()));
}

TEST_F(GesturePagesGoldenTest, TheHutsDoorOpenAtTheFarEndOfTheBeach) {
  ASSERT_NO_FATAL_FAILURE(Open(kBeach));
  const float pixelsPerUnit = Height() / 9.0f;
  Pan(-20.0f * pixelsPerUnit);
  ASSERT_NEAR(BeachCamera().x, kBeachRight - HalfViewWidth(), 1e-3f);
  // A turn of the wheel, then it flies on and comes to rest with the door part open.
  const Vector2 centre = ScreenOf(kWheel);
  const float r = 0.9f * pixelsPerUnit;
  std::vector<Vector2> path;
  for (int i = 0; i <= 30; ++i) {
    const float a = 3.14159265f * (0.5f - float(i) / 30.0f);
    path.push_back(centre + Vector2(r * std::cos(a), r * std::sin(a)));
  }
  DragAlong(path);
  Step(Frames(3.0f));
  ASSERT_TRUE(DrewAll({{"Picture", "beach"}, {"Wheel", "wheel"}, {"Door", "door"}}));
  Step(2);
  const Engine::Image shot = RenderTest::ScreenImage();
  EXPECT_TRUE(RenderTest::MatchesGolden(shot, "beach_door_open.png", 3, Goldens()));
}

}  // namespace
