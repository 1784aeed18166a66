/*
 * Feeds scripted mouse, touch and key events into the static Input state and checks what a caller
 * reads after each frame. A ScriptedInput lists events by frame, counted from 0 at Start(), and
 * one App step plays one frame, so the reads after step n show script frame n-1. The state belongs
 * to the process rather than to a test, so a new App has to clear it, which the last test checks
 * directly.
 */
#include <gtest/gtest.h>

#include "engine/core/Core.h"
#include "engine/input/Input.h"
#include "engine/input/ScriptedInput.h"

using namespace Engine;

namespace {

// Mouse button 0 and the pointer as read just after one step. Being a copy, it still holds that
// frame's values after the next step.
struct Frame {
    bool down, held, up;
    Vector3 pos;
};

class InputTest : public ::testing::Test {
protected:
    // gtest builds a new fixture, and so a new App, per test. Tests that turn multi-touch off
    // leave it off and rely on the next App to turn it on again.
    App app;
    // Steps first and reads afterwards, because the down and up flags last for a single frame and
    // describe the step just taken.
    Frame Step() {
        app.Step(1.0f / 60.0f);
        return {Input::GetMouseButtonDown(0), Input::GetMouseButton(0), Input::GetMouseButtonUp(0), Input::mousePosition()};
    }
};

}  // namespace

TEST_F(InputTest, ScriptedMouseButtonPhases) {
    ScriptedInput s;
    s.Press(0, {10, 20}).Move(1, {15, 20}).Release(3, {30, 40});
    s.Start();
    Frame f = Step();
    EXPECT_TRUE(f.down);
    EXPECT_TRUE(f.held);
    EXPECT_FALSE(f.up);
    EXPECT_EQ(f.pos, Vector3(10, 20, 0));
    f = Step();
    EXPECT_FALSE(f.down);
    EXPECT_TRUE(f.held);
    EXPECT_EQ(f.pos, Vector3(15, 20, 0));
    // Frame 2 has no event. The button stays held until its release on frame 3.
    f = Step();
    EXPECT_TRUE(f.held);
    f = Step();
    EXPECT_TRUE(f.up);
    EXPECT_FALSE(f.held);
    EXPECT_EQ(f.pos, Vector3(30, 40, 0));
    // One frame past the last event: the up flag has cleared again and the script reports that it
    // is done.
    f = Step();
    EXPECT_FALSE(f.up);
    EXPECT_TRUE(s.finished());
}

// Both events are due on frame 0, but the release shows a frame later. If both took effect in one
// step, a caller polling the held state would miss the click.
TEST_F(InputTest, PressAndReleaseInOneFrameAreSeenOnTwoFrames) {
    ScriptedInput s;
    s.Press(0, {5, 5}).Release(0, {5, 5});
    s.Start();
    Frame f = Step();
    EXPECT_TRUE(f.down);
    EXPECT_FALSE(f.up);
    f = Step();
    EXPECT_TRUE(f.up);
    EXPECT_FALSE(f.held);
}

TEST_F(InputTest, TouchesHavePhasesAndDriveTheMouse) {
    ScriptedInput s;
    s.TouchDown(0, 0, {100, 100}).TouchMove(1, 0, {110, 100}).TouchDown(1, 1, {300, 300}).TouchUp(3, 0, {110, 100});
    s.Start();
    app.Step(0.016f);
    // Asserted rather than expected, because the indexed GetTouch reads below need that many
    // touches.
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    EXPECT_TRUE(Input::GetMouseButtonDown(0));
    app.Step(0.016f);
    ASSERT_EQ(Input::touchCount(), 2);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
    // The delta is the movement since the frame before: 110 - 100 = 10 in x.
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, Vector2(10, 0));
    EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Began);
    EXPECT_EQ(Input::GetTouch(1).fingerId, 1);
    EXPECT_EQ(Input::mousePosition(), Vector3(110, 100, 0));  // the first finger only
    app.Step(0.016f);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
    app.Step(0.016f);
    // A lifted finger stays in the list for its Ended frame and drops out on the next. Finger 1
    // then moves from index 1 to index 0, so an index does not identify a finger.
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_TRUE(Input::GetMouseButtonUp(0));
    app.Step(0.016f);
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 1);
}

TEST_F(InputTest, WithoutMultiTouchOnlyTheFirstFingerCounts) {
    Input::SetMultiTouchEnabled(false);
    ScriptedInput s;
    // Finger 1 goes down beside finger 0 and is ignored until it lifts on frame 3. Its second
    // touch on frame 4 finds no finger down and is taken.
    s.TouchDown(0, 0, {1, 1}).TouchDown(0, 1, {2, 2}).TouchUp(2, 0, {1, 1}).TouchUp(3, 1, {2, 2}).TouchDown(4, 1, {3, 3});
    s.Start();
    app.Step(0.016f);
    EXPECT_EQ(Input::touchCount(), 1);
    // Plays frames 1 to 3. Finger 0 ended on frame 2 and the lift of the ignored finger 1 adds no
    // touch, so the list is empty.
    app.Step(0.016f);
    app.Step(0.016f);
    app.Step(0.016f);
    EXPECT_EQ(Input::touchCount(), 0);
    app.Step(0.016f);
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).position, Vector2(3, 3));
}

// With multi-touch off a finger put down beside the first one stays ignored for as long as it
// is down, and no new finger is taken until every finger has lifted.
TEST_F(InputTest, WithoutMultiTouchExtraFingersWaitUntilAllAreUp) {
    Input::SetMultiTouchEnabled(false);
    ScriptedInput s;
    s.TouchDown(0, 0, {10, 10})
        .TouchDown(1, 1, {20, 20})   // beside finger 0: ignored
        .TouchUp(2, 0, {11, 11})
        .TouchMove(3, 1, {25, 25})   // still ignored
        .TouchDown(3, 2, {30, 30})   // finger 1 is still down: ignored too
        .TouchUp(5, 1, {25, 25})
        .TouchMove(6, 2, {35, 35})
        .TouchUp(7, 2, {35, 35})
        .TouchDown(8, 3, {40, 40});  // every finger is up: taken
    s.Start();
    // What one frame should show: the reported finger ids in list order, and the mouse that those
    // fingers drive.
    struct Expect {
        int frame;
        std::vector<int> fingers;
        bool mouseHeld;
        Vector3 mouse;
    };
    // Frame 2 still lists finger 0, in its Ended phase, while the mouse button is already up. From
    // frame 3 to 7 the mouse rests at (11, 11) although fingers 1 and 2 go down and move, since
    // ignored fingers do not drive it.
    const std::vector<Expect> expected = {
        {0, {0}, true, {10, 10, 0}}, {1, {0}, true, {10, 10, 0}}, {2, {0}, false, {11, 11, 0}},
        {3, {}, false, {11, 11, 0}}, {4, {}, false, {11, 11, 0}}, {5, {}, false, {11, 11, 0}},
        {6, {}, false, {11, 11, 0}}, {7, {}, false, {11, 11, 0}}, {8, {3}, true, {40, 40, 0}},
    };
    for (const Expect& e : expected) {
        SCOPED_TRACE("frame " + std::to_string(e.frame));
        app.Step(0.016f);
        std::vector<int> fingers;
        // Compares the whole list, so an extra finger fails the test as well as a missing one.
        for (const Touch& t : Input::touches()) fingers.push_back(t.fingerId);
        EXPECT_EQ(fingers, e.fingers);
        EXPECT_EQ(Input::GetMouseButton(0), e.mouseHeld);
        EXPECT_EQ(Input::mousePosition(), e.mouse);
    }
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(Input::GetTouch(0).position, Vector2(40, 40));
}

// The same fingers with multi-touch on are all reported; switching it off keeps the fingers
// already down and refuses new ones beside them.
TEST_F(InputTest, SwitchingMultiTouchOffKeepsTheFingersAlreadyDown) {
    ScriptedInput s;
    s.TouchDown(0, 0, {10, 10}).TouchDown(0, 1, {20, 20}).TouchDown(2, 2, {30, 30}).TouchUp(3, 0, {10, 10})
        .TouchUp(3, 1, {20, 20}).TouchUp(4, 2, {30, 30}).TouchDown(6, 4, {50, 50});
    s.Start();
    app.Step(0.016f);
    ASSERT_EQ(Input::touchCount(), 2);
    EXPECT_TRUE(Input::multiTouchEnabled());
    // Changed between two steps while fingers 0 and 1 are down: they run on to their Ended phase,
    // and the setting applies to fingers that come later.
    Input::SetMultiTouchEnabled(false);
    EXPECT_FALSE(Input::multiTouchEnabled());
    app.Step(0.016f);
    app.Step(0.016f);  // finger 2 goes down beside the two
    EXPECT_EQ(Input::touchCount(), 2);
    app.Step(0.016f);
    ASSERT_EQ(Input::touchCount(), 2);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Ended);
    app.Step(0.016f);  // finger 2 lifts
    EXPECT_EQ(Input::touchCount(), 0);
    // Frame 5 has no event. Frame 6 puts finger 4 down when no other finger is left, so it is
    // taken.
    app.Step(0.016f);
    app.Step(0.016f);
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 4);

    // On again: a second finger beside the first is reported.
    Input::SetMultiTouchEnabled(true);
    // Queued by hand, the event arrives with the next step. Finger 4 is still down from frame 6,
    // which makes two touches.
    Input::Queue(InputEvent{InputEvent::Type::TouchDown, 0, 5, {60, 60}});
    app.Step(0.016f);
    EXPECT_EQ(Input::touchCount(), 2);
}

TEST_F(InputTest, KeysAndTypedText) {
    ScriptedInput s;
    // One KeyPress yields both edges, down on frame 0 and up on frame 1. The two texts of frame 1
    // are joined in script order into "42".
    s.KeyPress(0, KeyCode::Escape).Text(1, "4").Text(1, "2");
    s.Start();
    app.Step(0.016f);
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::Escape));
    EXPECT_TRUE(Input::GetKey(KeyCode::Escape));
    EXPECT_FALSE(Input::GetKeyDown(KeyCode::Return));
    app.Step(0.016f);
    EXPECT_TRUE(Input::GetKeyUp(KeyCode::Escape));
    EXPECT_FALSE(Input::GetKey(KeyCode::Escape));
    EXPECT_EQ(Input::inputString(), "42");
    // Typed text lasts one frame, so a caller that skips a frame loses it.
    app.Step(0.016f);
    EXPECT_EQ(Input::inputString(), "");
}

TEST(InputReset, EveryAppStartsWithCleanState) {
    {
        App app;
        Input::Queue(InputEvent{InputEvent::Type::MouseDown, 0, 0, {1, 1}});
        app.Step(0.016f);
        EXPECT_TRUE(Input::GetMouseButton(0));
    }
    // The first App ended with the button held. The new one must start with it released, and its
    // first step must not report that reset as a button-up.
    App next;
    EXPECT_FALSE(Input::GetMouseButton(0));
    next.Step(0.016f);
    EXPECT_FALSE(Input::GetMouseButtonUp(0));
}
