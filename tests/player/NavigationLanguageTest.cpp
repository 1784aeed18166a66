/*
 * Checks how the player takes up a locale left in LocaleChange::Locale when it makes its next
 * move. A move to a page reloads the whole book behind a fade but keeps the reading state, while a
 * move to the main menu is an ordinary scene switch that leaves the locale as it was. The
 * Engine::Ref to the project tells the two apart, as it turns null once the old tree is destroyed.
 */
#include "tests/player/NavigationFixture.h"

using namespace navigationtest;

namespace {

// ---- a language chosen inside the book ------------------------------------------------------

TEST_F(NavigationTest, APendingLanguageReloadsTheBookAtTheSamePage) {
  ASSERT_TRUE(Open());
  player_->SwitchToPage(0);
  Settle();
  Engine::Ref<Project> before = player_->project();
  MapPtr state = player_->state();
  auto* fade = switch_->GetEffect<ScreenFadeEffect>();

  LocaleChange::Locale = "fr";
  bool done = false;
  player_->SwitchToPage(1, [&] { done = true; });
  // A reload raises busy and leaves loading false, the reverse of an ordinary switch, so waiting
  // for a move to end means watching both flags.
  EXPECT_TRUE(player_->busy);
  EXPECT_FALSE(player_->loading);
  EXPECT_EQ(player_->locale(), "fr");
  EXPECT_EQ(StateIndex(), 1);
  StepSeconds(0.3f);
  ASSERT_TRUE(fade->go);
  EXPECT_GT(fade->image->color().a, 0.4f);  // fading out before the unload
  ASSERT_TRUE(StepUntil([&] { return done; }, 900));
  EXPECT_FALSE(player_->busy);
  EXPECT_FALSE(player_->loading);
  EXPECT_FALSE(before);  // the old tree is gone
  ASSERT_TRUE(player_->project());
  EXPECT_EQ(player_->state(), state);
  EXPECT_EQ(Current(), 4);
  EXPECT_EQ(ReadPages(), (std::vector<int32_t>{3, 4}));
  EXPECT_EQ(player_->locale(), "fr");

  // The change is applied: the next move to a page is an ordinary switch again.
  before = player_->project();
  player_->NextPage();
  EXPECT_TRUE(player_->loading);
  Settle();
  EXPECT_EQ(Current(), 5);
  EXPECT_TRUE(before);
}

TEST_F(NavigationTest, APendingLanguageDoesNotReloadForAMoveToTheMainMenu) {
  ASSERT_TRUE(Open());
  player_->SwitchToPage(0);
  Settle();
  Engine::Ref<Project> before = player_->project();
  LocaleChange::Locale = "fr";
  player_->SwitchToMainMenu();
  EXPECT_TRUE(player_->loading);
  EXPECT_FALSE(player_->busy);
  Settle();
  EXPECT_EQ(Current(), 1);
  EXPECT_TRUE(before);
  EXPECT_EQ(player_->locale(), "default");
}

}  // namespace
