// The step files of picturebook's scripted headless runs.
#include "app/Script.h"

#include <gtest/gtest.h>

namespace {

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
  EXPECT_EQ(steps[3].file, "/tmp/out dir/page 1.png");
  EXPECT_EQ(Script::FramesNeeded(steps), 91);
}

TEST(ScriptTest, OrdersByFrameKeepingFileOrderWithinAFrame) {
  std::vector<Script::Step> steps;
  ASSERT_FALSE(Script::Parse("frame 5 screenshot b.png\nframe 2 next\nframe 5 previous\nframe 0 tap 1 2", steps));
  ASSERT_EQ(steps.size(), 4u);
  EXPECT_EQ(steps[0].frame, 0);
  EXPECT_EQ(steps[1].frame, 2);
  EXPECT_EQ(steps[2].kind, Script::Kind::Screenshot);
  EXPECT_EQ(steps[3].kind, Script::Kind::Previous);
  EXPECT_EQ(Script::FramesNeeded(steps), 6);
}

TEST(ScriptTest, TapNeedsTheFrameOfItsRelease) {
  std::vector<Script::Step> steps;
  ASSERT_FALSE(Script::Parse("frame 7 tap 3 4\n", steps));
  EXPECT_EQ(Script::FramesNeeded(steps), 9);
  ASSERT_FALSE(Script::Parse("", steps));
  EXPECT_TRUE(steps.empty());
  EXPECT_EQ(Script::FramesNeeded(steps), 0);
}

TEST(ScriptTest, RefusesBadLinesWithTheirNumber) {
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
  };
  for (const auto& c : cases) {
    std::vector<Script::Step> steps{Script::Step{}};
    const auto error = Script::Parse(c.text, steps);
    ASSERT_TRUE(error) << c.text;
    EXPECT_EQ(error->rfind(c.error, 0), 0u) << c.text << " -> " << *error;
    EXPECT_EQ(steps.size(), 1u) << "steps were changed for " << c.text;
  }
}

}  // namespace
