// A page switch with the screen-flip transition, through the flip the player factory sets up:
// it takes the curl's time and ends with the new scene shown and the flip hidden again.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/Time.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "player/switch/PageFlip.h"
#include "player/switch/ScreenFlip.h"
#include "player/switch/ScreenFlipEffect.h"
#include "player/switch/ScreenFlipFactory.h"
#include "tests/player/SwitchTestSupport.h"
#include "tests/engine/render/Headless.h"

namespace {

using namespace ZozuVeradi;
using namespace switchtest;

// The renderer is created before the base fixture sets up and released after it tears down, so
// whatever the base fixture builds lives entirely within the renderer's lifetime.
class ScreenFlipSwitchTest : public SwitchTest {
 protected:
  void SetUp() override {
    rs_ = RenderTest::Headless(Engine::RenderBackend::Null, 128, 96);
    ASSERT_TRUE(rs_);
    SwitchTest::SetUp();
    flip_ = UI::ScreenFlipFactory::Create(player_);
  }
  void TearDown() override {
    SwitchTest::TearDown();
    rs_.reset();
  }

  // Switches and returns the seconds until the switch completed (negative when it never did).
  float TimedSwitch(Scene* from, Scene* to, ISceneSwitch::Direction dir, bool& curlSeen) {
    // Only the destination is marked; the scene being left keeps the transition it already had.
    to->transition = Scene::Transition::ScreenFlip;
    bool done = false;
    const float start = Engine::Time::time();
    switch_->Switch(from, to, dir, {}, [&] { done = true; });
    // A forward switch curls the forward page and a backward one uncurls the backward page, so the
    // page to watch depends on the direction.
    PageFlip* page = dir == ISceneSwitch::Direction::Backward ? flip_->backward.Get() : flip_->forward.Get();
    curlSeen = false;
    // The limit of 600 steps ends the wait when the callback does not come; done then stays false
    // and the result is -1.
    for (int i = 0; i < 600 && !done; ++i) {
      Step();
      const float t = page->Time();
      // The window from 0.2 to 0.7 lies inside the curl's course between 0.1 and 0.81, so neither
      // end of it counts as half curled. The holder must be active too, because a hidden page
      // still has a time.
      if (page->transform()->parent()->gameObject()->activeSelf() && t > 0.2f && t < 0.7f) curlSeen = true;
    }
    return done ? Engine::Time::time() - start : -1.0f;
  }

  using PageFlip = UI::PageFlip;
  std::unique_ptr<Engine::RenderSystem> rs_;
  UI::ScreenFlip* flip_ = nullptr;
};

TEST_F(ScreenFlipSwitchTest, TheSwitchCurlsThePageAndEndsOnTheNewScene) {
  ASSERT_TRUE(LoadBook(WriteBook("flip", BookRoot())));
  Scene* one = SceneById(3);
  Scene* two = SceneById(4);
  ASSERT_TRUE(StepUntil([&] { return !player_->loading; }));
  player_->SwitchToPage(0);
  ASSERT_TRUE(StepUntil([&] { return player_->GetCurrentScene() == one && !player_->loading; }));
  StepSeconds(0.5f);

  struct Case {
    Scene* from;
    Scene* to;
    ISceneSwitch::Direction dir;
  };
  // The order matters: the forward case leaves scene two shown, which is where the backward case
  // starts.
  for (const Case c : {Case{one, two, ISceneSwitch::Direction::Forward}, Case{two, one, ISceneSwitch::Direction::Backward}}) {
    bool curlSeen = false;
    // The pause and the curl add up to 0.85 s; the bound of 0.84 leaves a hundredth of a second
    // for rounding in the summed frame times.
    const float seconds = TimedSwitch(c.from, c.to, c.dir, curlSeen);
    ASSERT_GE(seconds, 0.0f) << "the switch never completed";
    // The 0.1 s pause and the 0.75 s curl at least.
    EXPECT_GT(seconds, 0.84f);
    EXPECT_TRUE(curlSeen) << "the page was never seen half curled";
    auto* effect = switch_->GetEffect<SceneSwitchEffects::ScreenFlipEffect>();
    // The cast gives both sides the interface's pointer type, so the comparison is between the
    // same object seen the same way.
    EXPECT_EQ(effect->screenFlip.Get(), static_cast<IScreenFlip*>(flip_));
    EXPECT_TRUE(c.to->gameObject()->activeSelf());
    EXPECT_FALSE(c.from->gameObject()->activeSelf());
    // From here on the flip must be back at rest: camera off, both page holders off and the
    // photograph released.
    EXPECT_FALSE(flip_->renderCamera->gameObject()->activeSelf());
    EXPECT_FALSE(flip_->forward->transform()->parent()->gameObject()->activeSelf());
    EXPECT_FALSE(flip_->backward->transform()->parent()->gameObject()->activeSelf());
    EXPECT_FALSE(flip_->screenshot());
    StepSeconds(0.5f);
  }
}

}  // namespace
