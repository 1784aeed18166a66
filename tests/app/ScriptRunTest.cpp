// Script steps as the engine's input sees them while picturebook runs them: a drag is the
// button going down at its start, held while the pointer moves along the line one step a
// frame, and up at its end on the frame after the last move.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/Script.h"
#include "engine/input/Input.h"
#include "engine/render/RenderSystem.h"
#include "tests/player/PackagedBookTest.h"

namespace {

constexpr int kWidth = 200;
constexpr int kHeight = 120;

struct Seen {
  bool down = false;
  bool held = false;
  bool up = false;
  float x = 0.0f;
  float y = 0.0f;
  bool escapeDown = false;
  bool escapeHeld = false;
};

class ScriptRunTest : public booktest::PackagedBookTest {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(StartPlayer(Engine::RenderBackend::Null, kWidth, kHeight)); }

  // Runs the script and returns the primary button and pointer of every frame it ran.
  std::vector<Seen> Watch(const std::string& text) {
    std::vector<Script::Step> steps;
    const auto error = Script::Parse(text, steps);
    EXPECT_FALSE(error) << *error;
    std::vector<Seen> seen;
    const auto hook = app_->AddFrameHook(Engine::FramePhase::Update, [&] {
      const Engine::Vector3 p = Engine::Input::mousePosition();
      seen.push_back({Engine::Input::GetMouseButtonDown(0), Engine::Input::GetMouseButton(0),
                      Engine::Input::GetMouseButtonUp(0), p.x, p.y,
                      Engine::Input::GetKeyDown(Engine::KeyCode::Escape), Engine::Input::GetKey(Engine::KeyCode::Escape)});
    });
    EXPECT_TRUE(Script::Run(*app_, *player_, steps, 0, kHeight));
    app_->RemoveFrameHook(hook);
    return seen;
  }
};

TEST_F(ScriptRunTest, ADragHoldsTheButtonWhileThePointerMovesAlongTheLine) {
  const std::vector<Seen> seen = Watch("frame 2 drag 150 30 30 90 4\n");
  // Frames 0 to 7: nothing, nothing, the press, four moves, the release.
  ASSERT_EQ(seen.size(), 8u);
  for (int f : {0, 1}) EXPECT_FALSE(seen[f].down || seen[f].held || seen[f].up) << "frame " << f;

  EXPECT_TRUE(seen[2].down);
  EXPECT_FLOAT_EQ(seen[2].x, 150.0f);
  EXPECT_FLOAT_EQ(seen[2].y, float(kHeight - 1 - 30));
  for (int i = 1; i <= 4; ++i) {
    const Seen& s = seen[2 + i];
    EXPECT_TRUE(s.held && !s.down && !s.up) << "move " << i;
    EXPECT_NEAR(s.x, 150.0f - 30.0f * i, 1e-3f) << "move " << i;
    EXPECT_NEAR(s.y, float(kHeight - 1 - 30) - 15.0f * i, 1e-3f) << "move " << i;
  }
  EXPECT_TRUE(seen[7].up);
  EXPECT_FALSE(seen[7].held);
  EXPECT_FLOAT_EQ(seen[7].x, 30.0f);
  EXPECT_FLOAT_EQ(seen[7].y, float(kHeight - 1 - 90));
}

TEST_F(ScriptRunTest, ATapPressesAndReleasesOnTheNextFrameInPlace) {
  const std::vector<Seen> seen = Watch("frame 1 tap 40 100\n");
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_FALSE(seen[0].down || seen[0].held);
  EXPECT_TRUE(seen[1].down);
  EXPECT_TRUE(seen[2].up);
  for (int f : {1, 2}) {
    EXPECT_FLOAT_EQ(seen[f].x, 40.0f) << "frame " << f;
    EXPECT_FLOAT_EQ(seen[f].y, float(kHeight - 1 - 100)) << "frame " << f;
  }
}

TEST_F(ScriptRunTest, AKeyStepPressesEscapeOnItsFrameAndReleasesItOnTheNext) {
  const std::vector<Seen> seen = Watch("frame 2 key escape\n");
  ASSERT_EQ(seen.size(), 4u);
  for (int f : {0, 1, 3}) EXPECT_FALSE(seen[f].escapeDown || seen[f].escapeHeld) << "frame " << f;
  EXPECT_TRUE(seen[2].escapeDown);
  EXPECT_FALSE(seen[2].down) << "no pointer press comes with it";
}

TEST(ScriptParseTest, KeyStepsNameAKnownKey) {
  struct Case {
    const char* line;
    bool ok;
  };
  const Case cases[] = {{"frame 3 key escape", true}, {"frame 3 key", false}, {"frame 3 key space", false},
                        {"frame 3 key escape now", false}};
  for (const Case& c : cases) {
    std::vector<Script::Step> steps;
    const auto error = Script::Parse(c.line, steps);
    EXPECT_EQ(!error, c.ok) << c.line;
    if (c.ok) {
      ASSERT_EQ(steps.size(), 1u);
      EXPECT_EQ(steps[0].kind, Script::Kind::Key);
      EXPECT_EQ(Script::FramesNeeded(steps), 5) << "through the release on the next frame";
    }
  }
}

}  // namespace
