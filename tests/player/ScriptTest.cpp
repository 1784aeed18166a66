// The step files of picturebook's scripted headless runs.
#include "app/Script.h"

#include <gtest/gtest.h>

namespace {

// The text mixes a comment, a CRLF ending, a blank line, an indent, a run of spaces and trailing
// spaces. Six lines go in and four steps come out.
TEST(ScriptTest, ParsesEveryStepKind) {
  std::vector<Script::Step> steps;
  const auto error = Script::Parse(
      "# a walk through the book\n"
      "frame 10 next\r\n"
      "\n"
      "  frame 40   tap 512 600\n"
      "frame 41 previous\n"
      "frame 90 screenshot /tmp/out dir/page 1.png  \n",
      steps);
  // Parse returns an optional error, so a false result means success and the message is there to
  // print when it is not.
  ASSERT_FALSE(error) << *error;
  ASSERT_EQ(steps.size(), 4u);
  EXPECT_EQ(steps[0].frame, 10);
  EXPECT_EQ(steps[0].kind, Script::Kind::Next);
  EXPECT_EQ(steps[1].kind, Script::Kind::Tap);
  EXPECT_EQ(steps[1].x, 512);
  EXPECT_EQ(steps[1].y, 600);
  EXPECT_EQ(steps[2].kind, Script::Kind::Previous);
  EXPECT_EQ(steps[3].kind, Script::Kind::Screenshot);
  EXPECT_EQ(steps[3].frame, 90);
  // The path is the rest of the line: its inner space stays, the two spaces at the end go.
  EXPECT_EQ(steps[3].file, "/tmp/out dir/page 1.png");
  // Frames count from 0, so a last step on frame 90 needs 91 of them.
  EXPECT_EQ(Script::FramesNeeded(steps), 91);
}

TEST(ScriptTest, OrdersByFrameKeepingFileOrderWithinAFrame) {
  std::vector<Script::Step> steps;
  // The four steps are given out of frame order, with two on frame 5 whose order in the text must
  // survive the sort.
  ASSERT_FALSE(Script::Parse("frame 5 screenshot b.png\nframe 2 next\nframe 5 previous\nframe 0 tap 1 2", steps));
  ASSERT_EQ(steps.size(), 4u);
  EXPECT_EQ(steps[0].frame, 0);
  EXPECT_EQ(steps[1].frame, 2);
  // The screenshot was written before the other step of frame 5, so an unstable sort could swap
  // these two and change what the picture shows.
  EXPECT_EQ(steps[2].kind, Script::Kind::Screenshot);
  EXPECT_EQ(steps[3].kind, Script::Kind::Previous);
  EXPECT_EQ(Script::FramesNeeded(steps), 6);
}

TEST(ScriptTest, TapNeedsTheFrameOfItsRelease) {
  std::vector<Script::Step> steps;
  ASSERT_FALSE(Script::Parse("frame 7 tap 3 4\n", steps));
  // The press is on frame 7 and the release on frame 8, so the count is 9, one more than a step
  // that ends on its own frame.
  EXPECT_EQ(Script::FramesNeeded(steps), 9);
  // The same vector is used again: an empty script is no error, and it replaces the step parsed
  // before.
  ASSERT_FALSE(Script::Parse("", steps));
  EXPECT_TRUE(steps.empty());
  EXPECT_EQ(Script::FramesNeeded(steps), 0);
}

TEST(ScriptTest, ParsesADragAndCountsTheFramesThroughItsRelease) {
  std::vector<Script::Step> steps;
  const auto error = Script::Parse("frame 12 drag 900 400 100 420 30\n", steps);
  ASSERT_FALSE(error) << *error;
  ASSERT_EQ(steps.size(), 1u);
  const Script::Step& d = steps[0];
  EXPECT_EQ(d.kind, Script::Kind::Drag);
  EXPECT_EQ(d.frame, 12);
  EXPECT_EQ(d.x, 900);
  EXPECT_EQ(d.y, 400);
  EXPECT_EQ(d.toX, 100);
  EXPECT_EQ(d.toY, 420);
  EXPECT_EQ(d.frames, 30);
  // Press on 12, moves on 13..42, release on 43.
  EXPECT_EQ(Script::FramesNeeded(steps), 44);
  // Press on 0, one move on 1, release on 2: the drag needs 3 frames, and the later step on frame
  // 3 raises that to 4.
  ASSERT_FALSE(Script::Parse("frame 0 drag 0 0 5 5 1\nframe 3 next", steps));
  EXPECT_EQ(Script::FramesNeeded(steps), 4);
  // This drag releases on frame 10, after the step on frame 3. The count must come from the step
  // that ends last, not from the last step in the list.
  ASSERT_FALSE(Script::Parse("frame 0 drag 0 0 5 5 9\nframe 3 next", steps));
  EXPECT_EQ(Script::FramesNeeded(steps), 11);
}

TEST(ScriptTest, ADragIsAPressMovesAlongAStraightLineAndARelease) {
  struct Case {
    int x1, y1, x2, y2, frames;
  };
  // The cases cover a plain diagonal, a long drag to the left, a drag that stays in place for one
  // frame, and one between opposite corners of a 1024 by 768 picture.
  const Case cases[] = {{10, 20, 110, 220, 4}, {900, 300, 80, 310, 25}, {5, 5, 5, 5, 1}, {0, 767, 1023, 0, 7}};
  constexpr int kHeight = 768;
  for (const Case& c : cases) {
    const std::string line = "frame 3 drag " + std::to_string(c.x1) + " " + std::to_string(c.y1) + " " +
                             std::to_string(c.x2) + " " + std::to_string(c.y2) + " " + std::to_string(c.frames);
    SCOPED_TRACE(line);
    std::vector<Script::Step> steps;
    ASSERT_FALSE(Script::Parse(line, steps));
    const auto events = Script::PointerEvents(steps, kHeight);
    // One press, one move for each of the drag's frames, and one release. The assertion also
    // guards the indexing below.
    ASSERT_EQ(events.size(), static_cast<std::size_t>(c.frames + 2));

    // Rows from the top become engine y from the bottom.
    EXPECT_EQ(events.front().kind, Script::PointerKind::Press);
    EXPECT_EQ(events.front().frame, 3);
    EXPECT_FLOAT_EQ(events.front().x, float(c.x1));
    // In the first case row 20 of 768 becomes y 747, because row 0 is the top and maps to y 767.
    EXPECT_FLOAT_EQ(events.front().y, float(kHeight - 1 - c.y1));
    EXPECT_EQ(events.back().kind, Script::PointerKind::Release);
    // The release has a frame of its own after the last move: with 4 frames from frame 3, the
    // moves are on 4 to 7 and the release is on 8.
    EXPECT_EQ(events.back().frame, 3 + c.frames + 1);
    EXPECT_FLOAT_EQ(events.back().x, float(c.x2));
    EXPECT_FLOAT_EQ(events.back().y, float(kHeight - 1 - c.y2));

    // One move a frame, in equal steps on the line, the last one on the end point.
    const float dx = float(c.x2 - c.x1) / float(c.frames);
    // For the first case this is (20 - 220) / 4 = -50 a move: the rows grow, so the engine's y
    // falls.
    const float dy = float(c.y1 - c.y2) / float(c.frames);  // engine y runs the other way
    for (int i = 1; i <= c.frames; ++i) {
      // Event 0 is the press, so the move number is also its index in the list.
      const Script::Pointer& m = events[static_cast<std::size_t>(i)];
      EXPECT_EQ(m.kind, Script::PointerKind::Move) << "event " << i;
      EXPECT_EQ(m.frame, 3 + i);
      EXPECT_NEAR(m.x, float(c.x1) + dx * float(i), 1e-3f) << "move " << i;
      EXPECT_NEAR(m.y, float(kHeight - 1 - c.y1) + dy * float(i), 1e-3f) << "move " << i;
    }
    // The end point is compared more tightly than the moves between, so rounding along the line
    // must not leave the pointer short of it.
    EXPECT_FLOAT_EQ(events[static_cast<std::size_t>(c.frames)].x, float(c.x2));
    EXPECT_FLOAT_EQ(events[static_cast<std::size_t>(c.frames)].y, float(kHeight - 1 - c.y2));
  }
}

TEST(ScriptTest, PointerEventsOfTapsAndDragsInterleaveByFrame) {
  std::vector<Script::Step> steps;
  // The drag is listed second but starts first, and the step on frame 3 has no pointer, so it must
  // add no event.
  ASSERT_FALSE(Script::Parse("frame 10 tap 50 60\nframe 2 drag 0 0 40 0 2\nframe 4 tap 7 8\nframe 3 next", steps));
  const auto events = Script::PointerEvents(steps, 100);
  using K = Script::PointerKind;
  // The height is 100, so row 60 becomes y 39. On frames 4 and 5 the drag and the second tap both
  // have an event, and the drag's comes first there, as it began on frame 2.
  const struct {
    int frame;
    K kind;
    float x, y;
  } expected[] = {{2, K::Press, 0, 99},  {3, K::Move, 20, 99},   {4, K::Move, 40, 99},   {4, K::Press, 7, 91},
                  {5, K::Release, 40, 99}, {5, K::Release, 7, 91}, {10, K::Press, 50, 39}, {11, K::Release, 50, 39}};
  ASSERT_EQ(events.size(), std::size(expected));
  for (std::size_t i = 0; i < events.size(); ++i) {
    EXPECT_EQ(events[i].frame, expected[i].frame) << "event " << i;
    EXPECT_EQ(events[i].kind, expected[i].kind) << "event " << i;
    EXPECT_FLOAT_EQ(events[i].x, expected[i].x) << "event " << i;
    EXPECT_FLOAT_EQ(events[i].y, expected[i].y) << "event " << i;
  }
}

TEST(ScriptTest, RefusesBadLinesWithTheirNumber) {
  // The expected texts are beginnings of the messages. Blank and comment lines count towards the
  // line number. A drag of 3600 frames gets past the FRAMES check while 3601 does not. The tap on
  // 2147483646 would release on 2147483647, and counting from 0 that needs one frame more than a
  // 32-bit int can hold.
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"jump 3", "line 1: unknown step \"jump 3\""},
      {"frame 1 next\n\nframe 2 fly", "line 3: unknown step \"frame 2 fly\""},
      {"frame 1 next now", "line 1: unknown step"},
      {"frame 1", "line 1: unknown step"},
      {"frame -1 next", "line 1: the frame must be a whole number"},
      {"frame 1x next", "line 1: the frame must be a whole number"},
      {"frame 99999999999 next", "line 1: the frame must be a whole number"},
      {"# ok\nframe 2 tap 10", "line 2: unknown step"},
      {"frame 2 tap 10 -4", "line 1: tap needs two pixel positions"},
      {"frame 2 tap a b", "line 1: tap needs two pixel positions"},
      {"frame 2 screenshot", "line 1: unknown step"},
      {"frame 2 drag 1 2 3 4", "line 1: drag needs X1 Y1 X2 Y2"},
      {"frame 2 drag 1 2 3", "line 1: drag needs X1 Y1 X2 Y2"},
      {"frame 2 drag", "line 1: drag needs X1 Y1 X2 Y2"},
      {"frame 2 drag 1 2 3 4 5 6", "line 1: drag needs X1 Y1 X2 Y2"},
      {"frame 2 drag 1 -2 3 4 5", "line 1: drag needs X1 Y1 X2 Y2"},
      {"frame 2 drag 1 2 x 4 5", "line 1: drag needs X1 Y1 X2 Y2"},
      {"frame 2 drag 1 2 3 4 0", "line 1: drag needs FRAMES, a whole number from 1"},
      {"frame 2 drag 1 2 3 4 -3", "line 1: drag needs FRAMES, a whole number from 1"},
      {"frame 2 drag 1 2 3 4 2.5", "line 1: drag needs FRAMES, a whole number from 1"},
      {"frame 2 drag 1 2 3 4 3601", "line 1: drag needs FRAMES, a whole number from 1"},
      {"frame -2 drag 1 2 3 4 5", "line 1: the frame must be a whole number"},
      {"frame 2147483000 drag 1 2 3 4 3600", "line 1: the step ends too late"},
      {"frame 2147483646 tap 1 2", "line 1: the step ends too late"},
  };
  for (const auto& c : cases) {
    // One default step is put in first, so that a failed parse which clears or extends the vector
    // shows up in the size check.
    std::vector<Script::Step> steps{Script::Step{}};
    const auto error = Script::Parse(c.text, steps);
    ASSERT_TRUE(error) << c.text;
    // rfind with position 0 can match at the very start only, so this is a test for a prefix, and
    // the rest of the message is free.
    EXPECT_EQ(error->rfind(c.error, 0), 0u) << c.text << " -> " << *error;
    EXPECT_EQ(steps.size(), 1u) << "steps were changed for " << c.text;
  }
}

}  // namespace
