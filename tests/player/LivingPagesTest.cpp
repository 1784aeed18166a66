// The packaged book's two living pages, read with real input: the harbour, where a gull flies
// its round, a crab waves, the lighthouse glows and throws sparkles when tapped and a play bar
// sails the boat, and the lamp room, where a window shows the night sea, the keeper's log
// scrolls under a finger or by its thumb and a ready-made lamp stands on the sill.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/input/EventSystem.h"
#include "engine/input/Input.h"
#include "engine/input/PointerEventData.h"
#include "engine/input/ScriptedInput.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Texture.h"
#include "engine/ui/Text.h"
#include "player/BookReport.h"
#include "player/Player.h"
#include "player/actions/BaseAction.h"
#include "player/audio/AudioManager.h"
#include "player/components/CameraComponent.h"
#include "player/components/EngineObjectComponent.h"
#include "player/components/FrameAnimationComponent.h"
#include "player/components/GlowMeshComponent.h"
#include "player/components/MeshComponent.h"
#include "player/components/ParticlesComponent.h"
#include "player/components/SplineComponent.h"
#include "player/components/TimelineComponent.h"
#include "player/components/UITextComponent.h"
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

// Scenes and node ids of the packaged book.
using booktest::kSamplePages;
using booktest::kReadMyself;
using booktest::kNextButton;
using booktest::kPreviousButton;
using booktest::kFirstPage;
using booktest::kHarbour;
constexpr int kLampRoom = 16;
// The page after the lamp room.
using booktest::kBeach;

constexpr int kGlow = 1503;
constexpr int kLighthouse = 1504;
constexpr int kSparkles = 1505;
constexpr int kBoat = 1506;
constexpr int kBoatTrip = 1507;
constexpr int kPlayButton = 1511;
constexpr int kPauseButton = 1512;
constexpr int kStopButton = 1513;
constexpr int kKnob = 1517;
constexpr int kHarbourGull = 1520;
constexpr int kHarbourPath = 1521;
constexpr int kCrab = 1522;
constexpr int kGullMove = 1552;
constexpr int kCrabWave = 1553;

constexpr int kWindowGull = 1605;
constexpr int kWindowPath = 1606;
constexpr int kLog = 1608;
constexpr int kThumb = 1610;
constexpr int kLamp = 1611;
constexpr int kWindowGullMove = 1651;

// The boat's trip: x from -3 at 0 s to 1 at 3 s and back by 6 s.
constexpr float kTripTime = 6.0f;
constexpr float kBoatHome = -3.0f;
constexpr float kBoatFar = 1.0f;
// The window in picture pixels (x right, y down), and the night sea's picture behind it.
constexpr float kWindowLeft = 40.0f, kWindowRight = 280.0f, kWindowTop = 120.0f, kWindowBottom = 280.0f;
constexpr float kSeaLeft = 10.0f, kSeaRight = 330.0f, kSeaTop = 84.0f, kSeaBottom = 284.0f;

constexpr float kFrame = 1.0f / 60.0f;

int Frames(float seconds) { return int(std::lround(seconds / kFrame)); }

std::string Goldens() { return (std::filesystem::path(PB_SOURCE_DIR) / "tests/player/golden").string(); }

// World point of a picture pixel (16 x 9 units, 40 pixels a unit, y down from the top left).
Vector3 PicturePoint(float x, float y) { return {x / 40.0f - 8.0f, 4.5f - y / 40.0f, 0.0f}; }

class LivingPages : public booktest::SampleBookPages {
 protected:
  Actions::BaseAction* ActionById(int id) const {
    for (const auto& action : Current()->allSceneActions)
      if (action && action->id == id) return action.get();
    return nullptr;
  }
  Vector3 World(int id) const { return NodeById(id)->transform()->position(); }

  Engine::Camera* PageCamera() const {
    Scene* scene = Current();
    Components::CameraComponent* camera = scene ? scene->sceneCamera.Get() : nullptr;
    return camera ? camera->renderCamera.Get() : nullptr;
  }
  Vector2 ScreenOfWorld(const Vector3& world) const {
    const Vector3 p = PageCamera()->WorldToScreenPoint(world);
    return {p.x, p.y};
  }

  void Tap(int id) { TapAt(ScreenOf(id)); }
  // A drag by `by` pixels in `frames` equal moves (each past the drag threshold, so the
  // pointer and what it drags go the same way all along).
  void Straight(Vector2 from, Vector2 by, int frames, const std::function<void()>& held = {}) {
    std::vector<Vector2> path{from};
    for (int i = 1; i <= frames; ++i) path.push_back(from + by * (float(i) / float(frames)));
    DragAlong(path, held);
  }
  // The object a press at `at` goes to, over every camera's raycaster.
  Engine::GameObject* HitAt(Vector2 at) {
    Engine::PointerEventData data(Engine::EventSystem::current());
    data.position = at;
    std::vector<Engine::RaycastResult> hits;
    Engine::EventSystem::current()->RaycastAll(data, hits);
    return hits.empty() ? nullptr : hits.front().gameObject.Get();
  }
  // A drag by `by` pixels once begun: a first move just past the drag threshold, then `frames`
  // equal moves.
  void Drag(Vector2 from, Vector2 by, int frames, const std::function<void()>& held = {}) {
    const float threshold = float(Engine::EventSystem::current()->pixelDragThreshold()) + 2.0f;
    const Vector2 begin = from + by * (threshold / by.magnitude());
    std::vector<Vector2> path{from, begin};
    for (int i = 1; i <= frames; ++i) path.push_back(begin + by * (float(i) / float(frames)));
    DragAlong(path, held);
  }

  // From the cover, "Read myself" and the HUD's next button, a page at a time, to `sceneId`.
  void ReadTo(int sceneId) {
    ASSERT_TRUE(SwitchedTo(1));
    Tap(kReadMyself);
    ASSERT_TRUE(SwitchedTo(kFirstPage));
    const int goal = PageIndex(sceneId);
    ASSERT_GE(goal, 0);
    while (PageIndex(Current()->id) >= 0 && PageIndex(Current()->id) < goal) {
      const int from = Current()->id;
      Tap(kNextButton);
      ASSERT_TRUE(SwitchedTo(kSamplePages[PageIndex(from) + 1])) << "next does not turn page " << from;
    }
    ASSERT_EQ(Current()->id, sceneId);
  }

  // The material the glow is drawn with.
  Engine::Material* GlowMaterial() {
    auto* glow = Component<Components::GlowMeshComponent>(kGlow);
    if (!glow) return nullptr;
    const std::vector<Components::MeshComponent::MaterialPtr>& list = glow->HasMaterialsClone() ? glow->MaterialsClone() : glow->materials;
    return list.empty() ? nullptr : list.front().get();
  }
  bool GlowParked() {
    Engine::Material* m = GlowMaterial();
    return m && m->GetFloat("_Size") == Components::GlowMeshComponent::kParkedSize &&
           m->GetFloat("_Center") == Components::GlowMeshComponent::kParkedCenter &&
           m->GetFloat("_Pow") == Components::GlowMeshComponent::kParkedPow;
  }
  int LiveSparkles() {
    auto* sparkles = Component<Components::ParticlesComponent>(kSparkles);
    Engine::ParticleSystem* ps = sparkles ? sparkles->particleSystem.Get() : nullptr;
    return ps ? ps->particleCount() : -1;
  }
  Hint* Tooltip() const { return Engine::FindObjectOfType<Hint>(true); }
  bool TooltipShows(const std::string& text) const {
    Hint* hint = Tooltip();
    return hint && hint->IsShown() && hint->text && hint->text->text() == text;
  }
  // Distance of a world point from a path.
  static float OffPath(const Components::SplineComponent& path, const Vector3& p) {
    float index = 0.0f, length = 0.0f, distance = 0.0f;
    path.GetClosestPoint(p, index, length, distance);
    return distance;
  }
};

class LivingPagesTest : public LivingPages {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(StartPlayer(Engine::RenderBackend::Null, 1280, 720));
    ASSERT_TRUE(BookReport::Load(*app_, *player_, PackagedBook()).loaded);
  }
};

// ---- the harbour ----

TEST_F(LivingPagesTest, TheHarbourGullFliesItsClosedRoundAgainAndAgain) {
  ASSERT_NO_FATAL_FAILURE(ReadTo(kHarbour));
  auto* path = Component<Components::SplineComponent>(kHarbourPath);
  ASSERT_TRUE(path);
  ASSERT_GT(path->totalLength, 5.0f);
  // One round takes 7 s; over a round and a half the gull keeps on its path, never jumps (the
  // path closes on itself, so the end of one round is the start of the next) and is back where
  // it was a round later.
  const Vector3 start = World(kHarbourGull);
  EXPECT_LT(OffPath(*path, start), 0.05f) << "the gull is not on its path";
  float minX = start.x, maxX = start.x, farthest = 0.0f, longestStep = 0.0f, worstOff = 0.0f;
  Vector3 last = start, afterRound;
  for (int frame = 1; frame <= Frames(10.5f); ++frame) {
    Step();
    const Vector3 p = World(kHarbourGull);
    worstOff = std::max(worstOff, OffPath(*path, p));
    longestStep = std::max(longestStep, (p - last).magnitude());
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    if (frame <= Frames(7.0f) - 30) farthest = std::max(farthest, (p - start).magnitude());
    if (frame == Frames(7.0f)) afterRound = p;
    last = p;
  }
  EXPECT_LT(worstOff, 0.05f) << "the gull leaves its path";
  // The path is about 14 units round: some 0.035 units a frame.
  EXPECT_LT(longestStep, 0.15f) << "the gull jumps";
  EXPECT_GT(farthest, 3.0f) << "the gull does not fly";
  EXPECT_LT(minX, PicturePoint(140, 0).x) << "the gull never reaches the path's left end";
  EXPECT_GT(maxX, PicturePoint(450, 0).x) << "the gull never reaches the path's right end";
  EXPECT_LT((afterRound - start).magnitude(), 0.1f) << "the gull is not back after one round";
}

TEST_F(LivingPagesTest, TheHarbourCrabWavesThroughItsFrames) {
  ASSERT_NO_FATAL_FAILURE(ReadTo(kHarbour));
  auto* crab = Component<Components::FrameAnimationComponent>(kCrab);
  ASSERT_TRUE(crab);
  ASSERT_EQ(crab->TotalFrames(), 4);
  std::set<int> seen;
  int changes = 0, frame = crab->CurrentFrame();
  // A wave of 4 frames of 0.12 s every 0.8 s or so: several in 4 s.
  for (int i = 0; i < Frames(4.0f); ++i) {
    Step();
    if (crab->CurrentFrame() != frame) ++changes;
    frame = crab->CurrentFrame();
    seen.insert(frame);
  }
  EXPECT_EQ(seen, (std::set<int>{0, 1, 2, 3})) << "the crab does not show every frame of its wave";
  EXPECT_GE(changes, 8) << "the crab waves only once";
}

TEST_F(LivingPagesTest, ATapOnTheLighthouseGlowsItsLampAndThrowsSparklesThatDieOut) {
  ASSERT_NO_FATAL_FAILURE(ReadTo(kHarbour));
  ASSERT_TRUE(GlowMaterial());
  EXPECT_TRUE(GlowParked()) << "the lamp glows before it is tapped";
  EXPECT_EQ(LiveSparkles(), 0) << "sparkles before the tap";

  Tap(kLighthouse);
  Step(Frames(0.3f));
  Engine::Material* glow = GlowMaterial();
  ASSERT_TRUE(glow);
  EXPECT_FALSE(GlowParked()) << "the tap does not light the lamp";
  // Half way out of its 0.6 s: size between 3 and 2.5, and visible.
  EXPECT_GT(glow->GetFloat("_Size"), 2.5f - 1e-3f);
  EXPECT_LT(glow->GetFloat("_Size"), 3.0f + 1e-3f);
  EXPECT_GT(glow->GetFloat("_Opacity"), 0.1f);
  const int flying = LiveSparkles();
  EXPECT_GT(flying, 20) << "the tap throws no sparkles";
  EXPECT_LE(flying, 40);

  // Out and back takes 1.2 s; the sparkles live at most 1.2 s and come in one burst.
  ASSERT_TRUE(StepUntil([&] { return GlowParked(); }, Frames(1.5f))) << "the glow does not go out";
  ASSERT_TRUE(StepUntil([&] { return LiveSparkles() == 0; }, Frames(2.0f))) << "the sparkles do not die out";
  Step(Frames(2.0f));
  EXPECT_TRUE(GlowParked());
  EXPECT_EQ(LiveSparkles(), 0) << "sparkles come again without a tap";

  // A second tap does it again.
  Tap(kLighthouse);
  Step(Frames(0.2f));
  EXPECT_FALSE(GlowParked()) << "a second tap does not light the lamp";
  EXPECT_GT(LiveSparkles(), 20) << "a second tap throws no sparkles";
}

TEST_F(LivingPagesTest, ThePlayBarPlaysPausesAndStopsTheBoatsTrip) {
  ASSERT_NO_FATAL_FAILURE(ReadTo(kHarbour));
  auto* trip = Component<Components::TimelineComponent>(kBoatTrip);
  ASSERT_TRUE(trip);
  ASSERT_NEAR(trip->TotalTime(), kTripTime, 1e-4f);
  Node* boat = NodeById(kBoat);
  Node* play = NodeById(kPlayButton);
  Node* pause = NodeById(kPauseButton);
  const Vector3 knobStart = World(kKnob);
  const float home = boat->transform()->localPosition().x;
  EXPECT_NEAR(home, kBoatHome, 1e-3f);
  EXPECT_TRUE(play->Visible());
  EXPECT_FALSE(pause->Visible());
  EXPECT_FALSE(trip->IsPlaying()) << "the trip plays before play is pressed";

  Tap(kPlayButton);
  Step(Frames(1.5f));
  EXPECT_TRUE(trip->IsPlaying()) << "play does not play the trip";
  EXPECT_TRUE(pause->Visible()) << "the pause button does not show while playing";
  EXPECT_FALSE(play->Visible());
  const float sailed = boat->transform()->localPosition().x;
  EXPECT_GT(sailed, home + 0.5f) << "the boat does not sail";
  EXPECT_LT(sailed, kBoatFar);
  const Vector3 knob = World(kKnob);
  EXPECT_GT(knob.x, knobStart.x + 0.3f) << "the knob does not follow the trip";
  EXPECT_NEAR(knob.y, knobStart.y, 1e-4f) << "the knob leaves its bar";

  // Pause holds boat and knob where they are.
  Tap(kPauseButton);
  const float held = boat->transform()->localPosition().x;
  const Vector3 heldKnob = World(kKnob);
  const float heldTime = trip->CurrentTime();
  Step(Frames(1.0f));
  EXPECT_FALSE(trip->IsPlaying());
  EXPECT_FLOAT_EQ(boat->transform()->localPosition().x, held) << "the boat sails on while paused";
  EXPECT_EQ(World(kKnob), heldKnob) << "the knob moves on while paused";
  EXPECT_FLOAT_EQ(trip->CurrentTime(), heldTime);
  EXPECT_TRUE(play->Visible()) << "the play button does not come back on pause";
  EXPECT_FALSE(pause->Visible());

  // Play goes on from there.
  Tap(kPlayButton);
  Step(Frames(0.5f));
  EXPECT_GT(trip->CurrentTime(), heldTime + 0.4f) << "play does not go on from the paused time";
  EXPECT_GT(boat->transform()->localPosition().x, held) << "the boat does not sail on";

  // Stop rewinds the trip: time 0 and the knob at the start of its bar.
  Tap(kStopButton);
  Step(2);
  EXPECT_FALSE(trip->IsPlaying());
  EXPECT_FLOAT_EQ(trip->CurrentTime(), 0.0f);
  EXPECT_LT((World(kKnob) - knobStart).magnitude(), 1e-3f) << "stop does not bring the knob back";
  EXPECT_TRUE(play->Visible());
  EXPECT_FALSE(pause->Visible());

  // Played from there to its end, the trip leaves the boat as it found it and the bar shows
  // play again; the knob can still be grabbed where the trip left it.
  const Vector3 found = boat->transform()->localPosition();
  Tap(kPlayButton);
  Step(Frames(1.0f));
  // A third of the way out, eased in and out: a quarter of the distance.
  EXPECT_NEAR(boat->transform()->localPosition().x, kBoatHome + (kBoatFar - kBoatHome) / 4.0f, 0.02f)
      << "the replay does not start from the beginning of the trip";
  ASSERT_TRUE(StepUntil([&] { return !trip->IsPlaying(); }, Frames(kTripTime + 1.0f))) << "the trip never ends";
  Step(2);
  EXPECT_TRUE(play->Visible());
  EXPECT_FALSE(pause->Visible());
  EXPECT_LT((boat->transform()->localPosition() - found).magnitude(), 1e-3f);
  EXPECT_EQ(HitAt(ScreenOf(kKnob)), NodeById(kKnob)->gameObject()) << "the knob is out of reach after playing";
}

// The boat is back home, upright, after a stop.
TEST_F(LivingPagesTest, StopSailsTheBoatHome) {
  ASSERT_NO_FATAL_FAILURE(ReadTo(kHarbour));
  Node* boat = NodeById(kBoat);
  Tap(kPlayButton);
  Step(Frames(1.5f));
  ASSERT_GT(boat->transform()->localPosition().x, kBoatHome + 0.5f);
  Tap(kStopButton);
  Step(2);
  EXPECT_NEAR(boat->transform()->localPosition().x, kBoatHome, 1e-3f) << "stop leaves the boat out in the harbour";
  const float rock = boat->transform()->localEulerAngles().z;
  EXPECT_NEAR(std::min(rock, 360.0f - rock), 0.0f, 1e-3f) << "stop leaves the boat heeled over";
}

TEST_F(LivingPagesTest, DraggingTheKnobScrubsTheTrip) {
  ASSERT_NO_FATAL_FAILURE(ReadTo(kHarbour));
  auto* trip = Component<Components::TimelineComponent>(kBoatTrip);
  ASSERT_TRUE(trip);
  Node* boat = NodeById(kBoat);
  const Vector3 knobStart = World(kKnob);
  // The bar is 2.6 units long; half of it is half the trip, where the boat is farthest out.
  const Vector2 from = ScreenOf(kKnob);
  const Vector2 halfWay = ScreenOfWorld(knobStart + Vector3(1.3f, 0.0f, 0.0f)) - from;
  float duringTime = -1.0f;
  Straight(from, halfWay, 8, [&] { duringTime = trip->CurrentTime(); });
  EXPECT_NEAR(duringTime, kTripTime / 2.0f, 0.1f) << "the knob does not scrub the trip";
  EXPECT_NEAR(World(kKnob).x, knobStart.x + 1.3f, 0.05f) << "the knob does not follow the finger";
  EXPECT_NEAR(World(kKnob).y, knobStart.y, 1e-4f) << "the knob leaves its bar";
  EXPECT_NEAR(boat->transform()->localPosition().x, kBoatFar, 0.05f) << "the boat is not where the trip is";
  EXPECT_FALSE(trip->IsPlaying()) << "a scrub of a paused trip plays it";

  // Past the end of the bar the knob stops at its end: the end of the trip.
  Straight(ScreenOf(kKnob), halfWay * 2.0f, 8);
  EXPECT_NEAR(World(kKnob).x, knobStart.x + 2.6f, 0.02f) << "the knob leaves the end of its bar";
  EXPECT_NEAR(trip->CurrentTime(), kTripTime, 0.02f);
  // And back to the start.
  Straight(ScreenOf(kKnob), halfWay * -3.0f, 8);
  EXPECT_NEAR(World(kKnob).x, knobStart.x, 0.02f);
  EXPECT_NEAR(trip->CurrentTime(), 0.0f, 0.02f);
  EXPECT_NEAR(boat->transform()->localPosition().x, kBoatHome, 0.05f);

  // While playing, a scrub holds the trip under the finger and it plays on from there.
  Tap(kPlayButton);
  Step(10);
  ASSERT_TRUE(trip->IsPlaying());
  float heldPlaying = 1.0f;
  Straight(ScreenOf(kKnob), halfWay, 8, [&] { heldPlaying = trip->IsPlaying() ? 1.0f : 0.0f; });
  EXPECT_EQ(heldPlaying, 0.0f) << "the trip plays on under the finger";
  const float released = trip->CurrentTime();
  EXPECT_GT(released, kTripTime / 2.0f - 0.3f);
  Step(30);
  EXPECT_TRUE(trip->IsPlaying()) << "the trip does not play on after the scrub";
  EXPECT_GT(trip->CurrentTime(), released + 0.3f);
}

TEST_F(LivingPagesTest, ATapOnTheBoatShowsItsTooltipForItsTime) {
  ASSERT_NO_FATAL_FAILURE(ReadTo(kHarbour));
  const std::string text = "Off to the lighthouse!";
  EXPECT_FALSE(TooltipShows(text));
  Tap(kBoat);
  ASSERT_TRUE(StepUntil([&] { return TooltipShows(text); }, 30)) << "a tap on the boat shows no tooltip";
  // Shown for 2 s (and its slide in), then gone.
  Step(Frames(1.5f));
  EXPECT_TRUE(TooltipShows(text)) << "the tooltip goes before its time";
  EXPECT_TRUE(StepUntil([&] { return !Tooltip()->IsShown(); }, Frames(3.0f))) << "the tooltip never goes";
}

// Leaving the harbour in the middle of the trip and coming back finds it as on the first visit:
// the bar rewound and showing play, one tap on play one trip, and the gull and the crab busy.
TEST_F(LivingPagesTest, TheHarbourComesBackAsNewAfterThePageIsLeftMidTrip) {
  ASSERT_NO_FATAL_FAILURE(ReadTo(kHarbour));
  auto* trip = Component<Components::TimelineComponent>(kBoatTrip);
  ASSERT_TRUE(trip);
  const Vector3 knobStart = World(kKnob);
  Tap(kPlayButton);
  Step(Frames(1.0f));
  ASSERT_TRUE(trip->IsPlaying());
  Tap(kNextButton);
  ASSERT_TRUE(SwitchedTo(kLampRoom));
  EXPECT_FALSE(trip->IsPlaying()) << "the trip plays on behind another page";
  Tap(kPreviousButton);
  ASSERT_TRUE(SwitchedTo(kHarbour));

  trip = Component<Components::TimelineComponent>(kBoatTrip);
  ASSERT_TRUE(trip);
  EXPECT_FALSE(trip->IsPlaying());
  EXPECT_NEAR(trip->CurrentTime(), 0.0f, 1e-4f);
  EXPECT_LT((World(kKnob) - knobStart).magnitude(), 1e-3f) << "the knob is not at the start of its bar";
  EXPECT_NEAR(NodeById(kBoat)->transform()->localPosition().x, kBoatHome, 1e-3f) << "the boat is not home";
  EXPECT_TRUE(NodeById(kPlayButton)->Visible());
  EXPECT_FALSE(NodeById(kPauseButton)->Visible());
  Tap(kPlayButton);
  Step(Frames(0.5f));
  EXPECT_TRUE(trip->IsPlaying()) << "play does not play after coming back";
  EXPECT_NEAR(trip->CurrentTime(), 0.5f, 0.05f) << "the trip runs at the wrong pace after coming back";
  // One pause is enough: a bar bound twice would take the tap twice.
  Tap(kPauseButton);
  Step(10);
  EXPECT_FALSE(trip->IsPlaying()) << "pause does not hold the trip after coming back";
  EXPECT_TRUE(NodeById(kPlayButton)->Visible());

  const Vector3 gull = World(kHarbourGull);
  auto* crab = Component<Components::FrameAnimationComponent>(kCrab);
  ASSERT_TRUE(crab);
  std::set<int> frames;
  for (int i = 0; i < Frames(2.0f); ++i) {
    Step();
    frames.insert(crab->CurrentFrame());
  }
  EXPECT_GT((World(kHarbourGull) - gull).magnitude(), 1.0f) << "the gull does not fly after coming back";
  EXPECT_GE(frames.size(), 3u) << "the crab does not wave after coming back";
}

// The two pages read through, with everything on them tapped, log no error.
TEST_F(LivingPagesTest, BothPagesReadThroughLogNoTrouble) {
  ASSERT_NO_FATAL_FAILURE(ReadTo(kHarbour));
  for (int id : {kLighthouse, kBoat, kPlayButton}) {
    Tap(id);
    Step(Frames(1.0f));
  }
  Tap(kNextButton);
  ASSERT_TRUE(SwitchedTo(kLampRoom));
  TapAt(ScreenOfWorld(PicturePoint(100.0f, 268.0f)));
  Step(Frames(3.0f));
  Tap(kNextButton);
  ASSERT_TRUE(SwitchedTo(kBeach));
  // The cover's message to the app finds no app here: the player's tests run without the shell.
  std::string trouble;
  for (const Engine::LogLine& line : log_->lines())
    if (line.level >= Engine::LogLevel::Error && line.text.rfind("SendMessage RecieveMessage refused", 0) != 0)
      trouble += line.text + "\n";
  EXPECT_EQ(trouble, "");
}

// ---- the lamp room ----

TEST_F(LivingPagesTest, DraggingTheLogScrollsItAndMovesTheThumb) {
  ASSERT_NO_FATAL_FAILURE(ReadTo(kLampRoom));
  auto* log = Component<Components::UITextComponent>(kLog);
  ASSERT_TRUE(log);
  ASSERT_LT(log->minValue, log->maxValue) << "the log fits its box: nothing to scroll";
  Node* thumb = NodeById(kThumb);
  ASSERT_TRUE(thumb->gameObject()->activeInHierarchy()) << "the thumb does not show on a log that scrolls";
  EXPECT_FLOAT_EQ(log->Progress(), 0.0f);
  const Vector3 top = thumb->transform()->localPosition();

  // Up over the text by a third of its height: the text follows the finger.
  const float pixelsPerUnit = ScreenOfWorld(Vector3(0.0f, 1.0f, 0.0f)).y - ScreenOfWorld(Vector3::zero).y;
  const float range = log->maxValue - log->minValue;
  const float up = std::min(1.0f, range * 0.5f);
  Drag(ScreenOf(kLog), Vector2(0.0f, up * pixelsPerUnit), 10);
  const float scrolled = log->Progress();
  EXPECT_GT(scrolled, 0.1f) << "dragging the log does not scroll it";
  EXPECT_LT(thumb->transform()->localPosition().y, top.y - 0.05f) << "the thumb does not follow the log";
  EXPECT_NEAR(thumb->transform()->localPosition().x, top.x, 1e-4f);
  Step(60);
  EXPECT_LE(log->Progress(), 1.0f + 1e-4f);

  // The thumb dragged down to the end of its track scrolls the log to its end.
  const float before = log->Progress();
  const Vector3 thumbAt = thumb->transform()->localPosition();
  Drag(ScreenOf(kThumb), Vector2(0.0f, -4.0f * pixelsPerUnit), 10);
  Step(30);
  EXPECT_GT(log->Progress(), before + 0.1f) << "dragging the thumb does not scroll the log";
  EXPECT_NEAR(log->Progress(), 1.0f, 1e-3f) << "the thumb at its track's end leaves the log short of its end";
  EXPECT_LT(thumb->transform()->localPosition().y, thumbAt.y) << "the thumb does not move down its track";
  // And back up to the top.
  Drag(ScreenOf(kThumb), Vector2(0.0f, 4.0f * pixelsPerUnit), 10);
  Step(30);
  EXPECT_NEAR(log->Progress(), 0.0f, 1e-3f);
  EXPECT_NEAR(thumb->transform()->localPosition().y, top.y, 1e-3f);
}

TEST_F(LivingPagesTest, TheLampIsMadeWhileTheLampRoomShowsAndGoesWithIt) {
  ASSERT_NO_FATAL_FAILURE(ReadTo(kLampRoom));
  auto* lamp = Component<Components::EngineObjectComponent>(kLamp);
  ASSERT_TRUE(lamp);
  Engine::Ref<Engine::GameObject> copy(lamp->Instance());
  ASSERT_TRUE(copy) << "the lamp's engine object has no copy";
  EXPECT_TRUE(copy->activeInHierarchy());
  EXPECT_LT((copy->transform()->position() - World(kLamp)).magnitude(), 1e-3f) << "the lamp is not on its node";
  Tap(kNextButton);
  ASSERT_TRUE(SwitchedTo(kBeach));
  Step(2);
  EXPECT_FALSE(copy && copy->activeInHierarchy()) << "the lamp stays after its page is gone";
  // Back on the page, a lamp again.
  Tap(kPreviousButton);
  ASSERT_TRUE(SwitchedTo(kLampRoom));
  lamp = Component<Components::EngineObjectComponent>(kLamp);
  ASSERT_TRUE(lamp);
  ASSERT_TRUE(lamp->Instance()) << "no lamp after coming back";
  EXPECT_TRUE(lamp->Instance()->activeInHierarchy());
  EXPECT_LT((lamp->Instance()->transform()->position() - World(kLamp)).magnitude(), 1e-3f);
}

TEST_F(LivingPagesTest, ATapOnTheNightSeaThroughTheWindowWishesItGoodNight) {
  ASSERT_NO_FATAL_FAILURE(ReadTo(kLampRoom));
  const std::string text = "Good night, sea!";
  // Left of the window the sea's picture goes on, hidden: a tap there is no tap on the sea.
  TapAt(ScreenOfWorld(PicturePoint(18.0f, 200.0f)));
  Step(30);
  EXPECT_FALSE(TooltipShows(text)) << "a tap on the hidden part of the sea shows its tooltip";
  // Low in the window, below the gull's round.
  const Vector2 shown = ScreenOfWorld(PicturePoint(100.0f, 268.0f));
  TapAt(shown);
  ASSERT_TRUE(StepUntil([&] { return TooltipShows(text); }, 30)) << "a tap on the sea shows no tooltip";
  EXPECT_TRUE(StepUntil([&] { return !Tooltip()->IsShown(); }, Frames(4.0f))) << "the tooltip never goes";
}

// ---- pictures ----

// 16:9, so that the whole page (and the window's left edge) is on the screen.
class LivingPagesGoldenTest : public LivingPages {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(StartPlayer(Engine::RenderBackend::GL, 320, 180)); }

  // The page with its narration off and its pictures decoded; the actions that run by
  // themselves are started over, so that what moves is where the manual clock says.
  void Show(int sceneId, const std::vector<std::pair<std::string, std::string>>& pictures,
            const std::vector<int>& restart) {
    ASSERT_TRUE(BookReport::Load(*app_, *player_, PackagedBook()).loaded);
    Step(120);
    auto* audio = dynamic_cast<AudioManager*>(player_->audioManager());
    ASSERT_TRUE(audio);
    audio->Set("narration", false);
    player_->SwitchToPage(PageIndex(sceneId));
    ASSERT_TRUE(StepUntil([&] { return !player_->loading; }));
    ASSERT_EQ(Current()->id, sceneId);
    ASSERT_TRUE(StepUntilWall(
        [&] {
          for (const auto& [name, texture] : pictures)
            if (!Drew(name, texture)) return false;
          return true;
        },
        10.0))
        << "the page does not draw its pictures";
    ASSERT_TRUE(Settled());
    for (int id : restart) {
      Actions::BaseAction* action = ActionById(id);
      ASSERT_TRUE(action) << "no action " << id;
      action->Start();
    }
  }
  static size_t Colours(const Engine::Image& image) {
    std::set<std::tuple<int, int, int>> colours;
    for (size_t i = 0; i + 3 < image.pixels.size(); i += size_t(image.channels))
      colours.emplace(image.pixels[i], image.pixels[i + 1], image.pixels[i + 2]);
    return colours.size();
  }
  // The colour at a picture pixel in a screenshot (rows from the top).
  std::tuple<int, int, int> At(const Engine::Image& image, float x, float y) const {
    const Vector2 s = ScreenOfWorld(PicturePoint(x, y));
    const int col = std::clamp(int(s.x), 0, image.width - 1);
    const int row = std::clamp(image.height - 1 - int(s.y), 0, image.height - 1);
    const size_t i = (size_t(row) * size_t(image.width) + size_t(col)) * size_t(image.channels);
    return {image.pixels[i], image.pixels[i + 1], image.pixels[i + 2]};
  }
  // The night sky and sea are dark blue; the wall and frame around the window are warm.
  static bool NightBlue(const std::tuple<int, int, int>& c) {
    const auto [r, g, b] = c;
    return b > r + 30 && r < 90;
  }
};

TEST_F(LivingPagesGoldenTest, SparklesInFlightFromTheLighthouse) {
  ASSERT_NO_FATAL_FAILURE(Show(kHarbour, {{"Picture", "harbour"}, {"Lighthouse", "lighthouse"}}, {kGullMove, kCrabWave}));
  auto* sparkles = Component<Components::ParticlesComponent>(kSparkles);
  ASSERT_TRUE(sparkles && sparkles->particleSystem);
  sparkles->particleSystem->SetRandomSeed(7);
  Tap(kLighthouse);
  // Near the glow's brightest, with the sparkles spread out but none dead yet.
  Step(Frames(0.45f));
  ASSERT_EQ(LiveSparkles(), 40);
  ASSERT_GT(GlowMaterial()->GetFloat("_Opacity"), 0.6f);
  const Engine::Image shot = RenderTest::ScreenImage();
  EXPECT_GT(Colours(shot), 20u);
  EXPECT_TRUE(RenderTest::MatchesGolden(shot, "harbour_sparkles.png", 3, Goldens()));
}

TEST_F(LivingPagesGoldenTest, TheWindowShowsTheNightSeaOnlyInsideItsFrame) {
  ASSERT_NO_FATAL_FAILURE(
      Show(kLampRoom, {{"Picture", "lamp-room"}, {"NightSea", "night-sea"}, {"Gull", "gull"}}, {kWindowGullMove}));
  auto* path = Component<Components::SplineComponent>(kWindowPath);
  ASSERT_TRUE(path);
  // The gull starts left of the window and flies in across its left edge.
  const float edge = PicturePoint(kWindowLeft, 0.0f).x;
  ASSERT_TRUE(StepUntil([&] { return World(kWindowGull).x > edge - 0.2f; }, Frames(4.0f))) << "the gull never reaches the window";
  ASSERT_LT(World(kWindowGull).x, edge + 0.6f);
  Step();
  const Engine::Image shot = RenderTest::ScreenImage();

  // The sea's picture reaches past the window on every side; only inside the frame does it show.
  int inside = 0, outside = 0, leaks = 0;
  for (float y = kSeaTop + 2.0f; y < kSeaBottom - 1.0f; y += 4.0f) {
    for (float x = kSeaLeft + 2.0f; x < kSeaRight - 1.0f; x += 4.0f) {
      const bool in = x > kWindowLeft + 4.0f && x < kWindowRight - 4.0f && y > kWindowTop + 4.0f && y < kWindowBottom - 4.0f;
      const bool out = x < kWindowLeft - 14.0f || x > kWindowRight + 14.0f || y < kWindowTop - 14.0f || y > kWindowBottom + 14.0f;
      if (!in && !out) continue;
      const bool blue = NightBlue(At(shot, x, y));
      if (in) inside += blue ? 1 : 0;
      if (out) {
        ++outside;
        leaks += blue ? 1 : 0;
      }
    }
  }
  EXPECT_GT(outside, 50);
  EXPECT_EQ(leaks, 0) << "the night sea shows outside the window";
  EXPECT_GT(inside, 1000) << "the night sea does not show through the window";

  // The gull half through the window's left edge: its dark strokes inside, none outside.
  auto dark = [](const std::tuple<int, int, int>& c) {
    const auto [r, g, b] = c;
    return r < 80 && g < 80 && b < 80 && std::abs(b - r) < 25;
  };
  const Vector3 gull = World(kWindowGull);
  int gullIn = 0, gullOut = 0;
  for (float dy = -20.0f; dy <= 20.0f; dy += 1.0f) {
    for (float dx = -48.0f; dx <= 48.0f; dx += 1.0f) {
      const float x = (gull.x + 8.0f) * 40.0f + dx;
      const float y = (4.5f - gull.y) * 40.0f + dy;
      if (x > kWindowLeft + 2.0f && dark(At(shot, x, y))) ++gullIn;
      if (x < kWindowLeft - 12.0f && dark(At(shot, x, y))) ++gullOut;
    }
  }
  EXPECT_GT(gullIn, 0) << "the gull does not show inside the window";
  EXPECT_EQ(gullOut, 0) << "the gull shows outside the window";
  EXPECT_TRUE(RenderTest::MatchesGolden(shot, "lamp_room_window.png", 3, Goldens()));
}

TEST_F(LivingPagesGoldenTest, TheKeepersLogScrolledByItsThumb) {
  ASSERT_NO_FATAL_FAILURE(Show(kLampRoom, {{"Picture", "lamp-room"}, {"Paper", "log-paper"}}, {kWindowGullMove}));
  auto* log = Component<Components::UITextComponent>(kLog);
  ASSERT_TRUE(log);
  const Engine::Image before = RenderTest::ScreenImage();
  const float pixelsPerUnit = ScreenOfWorld(Vector3(0.0f, 1.0f, 0.0f)).y - ScreenOfWorld(Vector3::zero).y;
  Drag(ScreenOf(kThumb), Vector2(0.0f, -1.6f * pixelsPerUnit), 8);
  Step(30);
  ASSERT_GT(log->Progress(), 0.3f) << "the log does not scroll";
  ASSERT_LT(log->Progress(), 0.95f);
  const Engine::Image shot = RenderTest::ScreenImage();
  EXPECT_GT(Colours(shot), 20u);
  EXPECT_NE(shot.pixels, before.pixels) << "the scrolled log looks as before";
  EXPECT_TRUE(RenderTest::MatchesGolden(shot, "lamp_room_log_scrolled.png", 3, Goldens()));
}

}  // namespace
