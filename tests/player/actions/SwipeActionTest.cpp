/*
 * Plays scripted drags against swipe actions and checks which direction exit fires and whether the
 * action stays armed. A page auto-starts its swipe, Gesture runs press, moves and release through
 * the event system, and Fired turns the probe log into direction names. The action holds an armed
 * flag, a tracked press and a measured speed; a release is judged from these, and a swipe that
 * fires disarms the action until it is started again. The remaining tests cover what keeps a
 * gesture from being taken: popups, pauses, a disabled event system and an overlay hook that is
 * static and so outlives a single test.
 */
#include "player/actions/SwipeAction.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/player/actions/GestureFixture.h"

using namespace gesturetest;
using ZozuVeradi::Actions::SwipeAction;
using Direction = ZozuVeradi::Actions::ISwipeAction::Direction;

namespace {

// Swipe action 1 fires "Up", "Down", "Left" and "Right" into probes 2 to 5.
Value SwipeTable(int id = 1, std::initializer_list<Value> relations = {Rel(2, "Start", "Up"), Rel(3, "Start", "Down"),
                                                                       Rel(4, "Start", "Left"),
                                                                       Rel(5, "Start", "Right")}) {
    // With autostart the swipe is armed as soon as the page plays, so the tests need no explicit
    // Start before the first gesture.
    return ActionTable("Swipe", id, relations, {"autostart", true});
}

Value PageScene(int id, std::initializer_list<Value> actions, const char* type = "scene2d") {
    // The camera id is derived from the scene id, 101 for scene 1 and 102 for scene 2, which keeps
    // node ids apart when a project has two scenes.
    return SceneTable(id, type, {CameraNode(100 + id)}, {"actions", Value::List(actions)});
}

class SwipeActionTest : public GestureTest {
protected:
    Scene* SwipePage() { return Page({PageScene(1, {SwipeTable(), Probe(2), Probe(3), Probe(4), Probe(5)})}); }

    // The exits that reached the probes since the last call.
    std::vector<std::string> Fired() {
        static const std::map<std::string, std::string> names = {
            {"start 2", "Up"}, {"start 3", "Down"}, {"start 4", "Left"}, {"start 5", "Right"}};
        std::vector<std::string> out;
        for (const std::string& line : Take()) {
            auto it = names.find(line);
            // A line that is none of the four known starts is passed through unchanged, so an
            // unexpected log entry makes the comparison fail and shows its text.
            out.push_back(it == names.end() ? line : it->second);
        }
        return out;
    }

    // A press at `from`, moves in `frames` equal steps to `from + delta`, release a frame later.
    void Gesture(Vector2 from, Vector2 delta, int frames = 4, float dt = 1.0f / 60.0f) {
        Engine::ScriptedInput s;
        // With the default 4 moves the press falls in frame 0, the moves in frames 1 to 4 and the
        // release in frame 5, so the gesture lasts one frame time more than its moves.
        s.Drag(0, from, from + delta, frames);
        Run(s, dt);
    }

    SwipeAction* Swipe(int id = 1) { return Action<SwipeAction>(id); }
};

struct ThresholdCase {
    const char* name;
    int screenWidth;
    Vector2 delta;
    int moveFrames;
    float dt;
    // The exit fired; empty for none.
    std::string expected;
};

class SwipeThresholdTest : public SwipeActionTest, public ::testing::WithParamInterface<ThresholdCase> {};

TEST_P(SwipeThresholdTest, ReleaseIsJudgedByDistanceTimeAndDirection) {
    const ThresholdCase& c = GetParam();
    SwipePage();
    // The width changes after the page has started and armed the action, so the distance needed
    // must follow the current width and not one stored on arming.
    Engine::Screen::SetResolution(c.screenWidth, 768);
    ASSERT_TRUE(Swipe()->IsActive());

    // Starting half the movement before (600, 400) centres the drag on that point: a delta of
    // (400, 0) runs from x = 400 to x = 800, and (-400, 30) runs the other way.
    Gesture(Vector2(600, 400) - c.delta * 0.5f, c.delta, c.moveFrames, c.dt);

    const std::vector<std::string> fired = Fired();
    if (c.expected.empty()) {
        // The message is evaluated only when the check fails, that is when there is an element, so
        // front() is not called on an empty vector.
        EXPECT_TRUE(fired.empty()) << fired.front();
        // A release that does not qualify keeps the action armed.
        EXPECT_TRUE(Swipe()->IsActive());
    } else {
        EXPECT_EQ(fired, std::vector<std::string>{c.expected});
        // One swipe per arming.
        EXPECT_FALSE(Swipe()->IsActive());
    }
}

constexpr float kFrame = 1.0f / 60.0f;

// The distance limit is the width divided by 6 without its fraction: 1920 gives 320 and 1000 gives
// 166, and a length equal to the limit fails. The time limit is exclusive too: 2 moves at 0.25 s
// put the release at 3 * 0.25 = 0.75 s, which passes, while 3 moves put it at exactly 1 s, which
// fails.
INSTANTIATE_TEST_SUITE_P(
    Cases, SwipeThresholdTest,
    ::testing::Values(
        // A sixth of the width, in whole pixels, must be exceeded.
        ThresholdCase{"Wide321", 1920, {321, 0}, 4, kFrame, "Right"},
        ThresholdCase{"Wide320", 1920, {320, 0}, 4, kFrame, ""},
        ThresholdCase{"Narrow167", 1000, {167, 0}, 4, kFrame, "Right"},
        ThresholdCase{"Narrow166", 1000, {166, 0}, 4, kFrame, ""},
        // The length counts, not one axis alone: 120 x 120 is about 170 px.
        ThresholdCase{"DiagonalLength", 1000, {-120, 120}, 4, kFrame, "Up"},
        ThresholdCase{"Left", 1024, {-400, 30}, 4, kFrame, "Left"},
        ThresholdCase{"Up", 1024, {30, 400}, 4, kFrame, "Up"},
        ThresholdCase{"Down", 1024, {-30, -400}, 4, kFrame, "Down"},
        // |dx| = |dy| is vertical.
        ThresholdCase{"EvenUpRight", 1024, {300, 300}, 4, kFrame, "Up"},
        ThresholdCase{"EvenDownLeft", 1024, {-300, -300}, 4, kFrame, "Down"},
        ThresholdCase{"EvenDownRight", 1024, {300, -300}, 4, kFrame, "Down"},
        // Released 0.75 s after the press; then 1 s (too slow).
        ThresholdCase{"Quick", 1024, {400, 0}, 2, 0.25f, "Right"},
        ThresholdCase{"OneSecond", 1024, {400, 0}, 3, 0.25f, ""},
        ThresholdCase{"Slow", 1024, {400, 0}, 40, 0.05f, ""}),
    [](const ::testing::TestParamInfo<ThresholdCase>& info) { return std::string(info.param.name); });

TEST_F(SwipeActionTest, ADirectionWithoutRelationLeavesTheActionArmed) {
    Page({PageScene(1, {SwipeTable(1, {Rel(5, "Start", "Right")}), Probe(5)})});
    // At 400 pixels this upward drag is long and quick enough, so the missing "Up" relation is the
    // one thing that stops it.
    Gesture({500, 200}, {0, 400});
    EXPECT_TRUE(Fired().empty());
    EXPECT_TRUE(Swipe()->IsActive());
    Gesture({200, 400}, {400, 0});
    EXPECT_EQ(Fired(), std::vector<std::string>{"Right"});
    EXPECT_FALSE(Swipe()->IsActive());
    // Disarmed: a second swipe fires nothing until the action starts again.
    Gesture({200, 400}, {400, 0});
    EXPECT_TRUE(Fired().empty());
    Swipe()->Start();
    Gesture({200, 400}, {400, 0});
    EXPECT_EQ(Fired(), std::vector<std::string>{"Right"});
}

TEST_F(SwipeActionTest, AJumpIsJudgedWithTheSpeedOfTheGestureBefore) {
    SwipePage();
    // Press and release in consecutive frames: no frame in between measures a speed.
    Engine::ScriptedInput jump;
    jump.Press(0, {200, 400}).Release(1, {600, 400});
    // The jump covers 400 pixels in one frame, so distance and time are met; it is refused because
    // the speed is still zero.
    Run(jump);
    EXPECT_TRUE(Fired().empty());
    EXPECT_TRUE(Swipe()->IsActive());

    // A short drag leaves a speed behind; the same jump now counts.
    Gesture({200, 400}, {60, 0});
    EXPECT_TRUE(Fired().empty());
    // The 60 pixel drag is too short to fire, but neither its release nor the next press clears
    // the speed it measured.
    EXPECT_NE(Swipe()->speed.x, 0.0f);
    Engine::ScriptedInput again;
    again.Press(0, {200, 400}).Release(1, {600, 400});
    Run(again);
    EXPECT_EQ(Fired(), std::vector<std::string>{"Right"});
}

TEST_F(SwipeActionTest, APageUnderAPopupTakesNoSwipeWhileThePopupsOwnDoes) {
    Page({PageScene(1, {SwipeTable(1), Probe(2), Probe(3), Probe(4), Probe(5)}),
          PageScene(2, {SwipeTable(20, {Rel(6, "Start", "Right")}), Probe(6)}, "popup")});
    Scene* popup = project->scenes.at(1).Get();
    // The popup is started by hand and made the current popup afterwards. While it starts, the
    // page is still the current page, which is why starting swipe 20 reaches over and disarms
    // swipe 1.
    popup->PreparePlaying();
    popup->gameObject()->SetActive(true);
    popup->AwakeActions();
    popup->StartPlaying();
    ZozuVeradi::PlayerTestAccess::SetCurrentPopup(*player, popup);
    // The popup's swipe disarmed the page's on starting; arm the page's again.
    EXPECT_FALSE(Swipe(1)->IsActive());
    Swipe(1)->Start();
    ASSERT_TRUE(Swipe(20)->IsActive());
    Take();

    Gesture({200, 400}, {400, 0});
    EXPECT_EQ(Take(), std::vector<std::string>{"start 6"});
    EXPECT_TRUE(Swipe(1)->IsActive());
    // The press was not even tracked, so the page's swipe has nothing left over to judge once the
    // popup closes.
    EXPECT_FALSE(Swipe(1)->pressed);

    ZozuVeradi::PlayerTestAccess::SetCurrentPopup(*player, nullptr);
    Gesture({200, 400}, {400, 0});
    EXPECT_EQ(Fired(), std::vector<std::string>{"Right"});
}

TEST_F(SwipeActionTest, StartingDisarmsOnlyTheFirstOtherSwipeOfTheCurrentPage) {
    // Auto-started in order: 11 disarms 10, then 12 disarms 10 again and leaves 11.
    Page({PageScene(1, {SwipeTable(10), SwipeTable(11), SwipeTable(12), Probe(2), Probe(3), Probe(4), Probe(5)})});
    EXPECT_FALSE(Swipe(10)->IsActive());
    EXPECT_TRUE(Swipe(11)->IsActive());
    // Two swipes can therefore be armed at once: the search for another swipe ends at the first
    // one found, even if that one is already disarmed.
    EXPECT_TRUE(Swipe(12)->IsActive());
}

TEST_F(SwipeActionTest, OnTheMainMenuThereIsNoPageAndTheSwipeStillWorks) {
    Page({PageScene(1, {SwipeTable(), Probe(2), Probe(3), Probe(4), Probe(5)}, "menu"),
          PageScene(2, {SwipeTable(20)})});
    ASSERT_EQ(player->GetCurrentPage(), nullptr);
    ASSERT_TRUE(Swipe(1)->IsActive());
    // Starting looks for other swipes on the current page. Here there is none, and the second
    // start has to cope with that and still leave the action armed.
    Swipe(1)->Start();
    EXPECT_TRUE(Swipe(1)->IsActive());
    Gesture({300, 100}, {0, 500});
    EXPECT_EQ(Fired(), std::vector<std::string>{"Up"});
}

TEST_F(SwipeActionTest, StopSwipeAbandonsTheGestureInProgress) {
    SwipePage();
    Engine::ScriptedInput s;
    s.Drag(0, {200, 400}, {600, 400}, 4);
    s.Start();
    // Three frames cover the press and the first two moves, so the gesture is under way but not
    // yet released.
    for (int i = 0; i < 3; ++i) Frame();
    ASSERT_TRUE(Swipe()->pressed);
    Swipe()->StopSwipe();
    // The next four frames play the last two moves and the release. With the press forgotten that
    // release means nothing, yet the action stays armed for a new gesture.
    for (int i = 0; i < 4; ++i) Frame();
    EXPECT_TRUE(Fired().empty());
    EXPECT_TRUE(Swipe()->IsActive());
}

TEST_F(SwipeActionTest, NoSwipeWhileTheEventSystemIsOffOrTheSceneIsPaused) {
    Scene* page = SwipePage();
    events->SetEnabled(false);
    Gesture({200, 400}, {400, 0});
    EXPECT_TRUE(Fired().empty());
    // With the event system off the press itself is ignored, not just the release.
    EXPECT_FALSE(Swipe()->pressed);
    events->SetEnabled(true);

    page->SetIsPaused(true);
    Gesture({200, 400}, {400, 0});
    EXPECT_TRUE(Fired().empty());
    page->SetIsPaused(false);
    // The same drag fires after the pause ends, which shows that the pause blocked the gesture
    // without disarming the action.
    Gesture({200, 400}, {400, 0});
    EXPECT_EQ(Fired(), std::vector<std::string>{"Right"});
}

TEST_F(SwipeActionTest, WhileAnOverlayOfTheAppIsUpThePressIsLeftAsItWas) {
    SwipePage();
    bool overlay = false;
    // The lambda holds a reference to the local flag, so flipping the flag later switches the
    // overlay without setting the hook again.
    SwipeAction::appOverlayShown = [&overlay] { return overlay; };
    overlay = true;
    Gesture({200, 400}, {400, 0});
    EXPECT_TRUE(Fired().empty());
    EXPECT_FALSE(Swipe()->pressed) << "no press is taken under the overlay";

    // A press taken before the overlay came stays as it was under it, and is judged on the
    // release after the overlay went.
    overlay = false;
    Engine::ScriptedInput s;
    // Press in frame 0, moves in frames 1 to 8, release in frame 9. Two frames run freely, three
    // under the overlay, and the last six include the release, so the overlay covers only moves.
    s.Drag(0, {200, 400}, {600, 400}, 8);
    s.Start();
    for (int i = 0; i < 2; ++i) Frame();
    ASSERT_TRUE(Swipe()->pressed);
    overlay = true;
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_TRUE(Swipe()->pressed) << "the tracked press stays as it was";
    EXPECT_TRUE(Fired().empty());
    overlay = false;
    for (int i = 0; i < 6; ++i) Frame();
    EXPECT_EQ(Fired(), std::vector<std::string>{"Right"});
    // The hook is static and refers to a local variable, so it must be cleared before the test
    // returns.
    SwipeAction::appOverlayShown = nullptr;
}

TEST_F(SwipeActionTest, AnInjectedSwipeFiresOnlyWithARelationAndOnARunningScene) {
    Scene* page = Page({PageScene(1, {SwipeTable(1, {Rel(5, "Start", "Right")}), Probe(5)})});
    SwipeAction* swipe = Swipe();
    ZozuVeradi::Actions::ISwipeAction* asSwipe = swipe->AsSwipeAction();
    ASSERT_EQ(asSwipe, swipe);

    // An injected swipe skips the distance, time and speed checks, but it still needs a relation
    // for its direction; without one it must not use up the arming.
    asSwipe->Swipe(Direction::Left);
    EXPECT_TRUE(Fired().empty());
    EXPECT_TRUE(swipe->IsActive());

    page->SetIsPaused(true);
    asSwipe->Swipe(Direction::Right);
    EXPECT_TRUE(Fired().empty());
    EXPECT_TRUE(swipe->IsActive());
    page->SetIsPaused(false);

    // When it does fire, it disarms the action just as a real gesture would.
    asSwipe->Swipe(Direction::Right);
    EXPECT_EQ(Fired(), std::vector<std::string>{"Right"});
    EXPECT_FALSE(swipe->IsActive());
}

TEST_F(SwipeActionTest, AResetDisarms) {
    SwipePage();
    ASSERT_TRUE(Swipe()->IsActive());
    Swipe()->ResetAction();
    EXPECT_FALSE(Swipe()->IsActive());
    Gesture({200, 400}, {400, 0});
    EXPECT_TRUE(Fired().empty());
}

}  // namespace
