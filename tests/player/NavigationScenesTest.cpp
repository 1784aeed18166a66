#include "tests/player/NavigationFixture.h"

using namespace navigationtest;

namespace {

// ---- replaying, popups, the main menu, unloading the scene -----------------------------

TEST_F(NavigationTest, ResetSceneReplaysTheCurrentScene) {
  ASSERT_TRUE(Open());
  player_->SwitchToPage(0);
  Settle();
  Events().clear();
  player_->ResetScene();
  EXPECT_TRUE(player_->loading);
  Settle();
  EXPECT_EQ(Current(), 3);
  EXPECT_LT(IndexOf("scene-change-start"), IndexOf("reset:3"));
  EXPECT_LT(IndexOf("reset:3"), IndexOf("start:3"));
  EXPECT_LT(IndexOf("start:3"), IndexOf("scene-change-done"));
  EXPECT_TRUE(SceneById(3)->gameObject()->activeSelf());
}

TEST_F(NavigationTest, PopupsPauseThePageAndCloseTheActionThatOpenedThem) {
  Value root = BookRoot();
  root.AsMap()->Get("scenes").AsList()->at(6).AsMap()->Set(Value("popup-button"), Value("quiz-button"));
  HUD* hud = HUDFactory::Create({.player = player_});
  Track(hud->gameObject());
  player_->setup.hud = hud;
  ASSERT_TRUE(Open(root));
  player_->SwitchToPage(0);
  Settle();
  Scene* page = SceneById(3);
  Scene* popup = SceneById(7);
  UI::PopupButton* button = hud->popupButtons ? hud->popupButtons->Get(7) : nullptr;
  ASSERT_TRUE(button);
  ASSERT_TRUE(button->Disabled());
  auto opener = std::dynamic_pointer_cast<FakePopupAction>(player_->project()->GetAction(3001));
  ASSERT_TRUE(opener);
  Events().clear();

  player_->ShowPopup(popup);
  Settle();
  EXPECT_FALSE(player_->loading);
  EXPECT_EQ(player_->GetCurrentPopup(), popup);
  EXPECT_EQ(Current(), 3);
  EXPECT_TRUE(page->IsPaused());
  EXPECT_FALSE(button->Disabled());
  EXPECT_EQ(Count("scene-change-start"), 0);  // popups raise no scene-change events

  // Replaying while the popup is open replays the popup; the page stays current and paused.
  Events().clear();
  player_->ResetScene();
  Settle();
  EXPECT_GE(IndexOf("popup-start:7"), 0);
  EXPECT_EQ(IndexOf("start:3"), -1);
  EXPECT_EQ(Current(), 3);
  EXPECT_TRUE(page->IsPaused());
  EXPECT_EQ(player_->GetCurrentPopup(), popup);

  // Closing it completed: the button shows it passed, the opening action completes and runs
  // its "Close" relations, the page resumes.
  opener->isActive = true;
  Events().clear();
  player_->HidePopup([] { Record("hidden"); }, true);
  EXPECT_FALSE(player_->GetCurrentPopup());
  EXPECT_TRUE(button->Passed());
  Settle();
  EXPECT_FALSE(page->IsPaused());
  EXPECT_FALSE(popup->gameObject()->activeSelf());
  EXPECT_LT(IndexOf("popup-action-complete:3001"), IndexOf("popup-action-close:3001"));
  EXPECT_EQ(IndexOf("popup-action-stop:3001"), -1);
  EXPECT_EQ(Count("hidden"), 1);

  // Closing it without completing stops the action, which runs its "Close" relations too.
  player_->ShowPopup(popup);
  Settle();
  opener->isActive = true;
  Events().clear();
  player_->HidePopup();
  Settle();
  EXPECT_LT(IndexOf("popup-action-stop:3001"), IndexOf("popup-action-close:3001"));
  EXPECT_EQ(IndexOf("popup-action-complete:3001"), -1);

  // An action that is not active is left alone.
  player_->ShowPopup(popup);
  Settle();
  Events().clear();
  player_->HidePopup();
  Settle();
  EXPECT_EQ(IndexOf("popup-action-close:3001"), -1);
}

TEST_F(NavigationTest, TheFadeOverlayLiesOnTheHudCanvas) {
  HUD* hud = HUDFactory::Create({.player = player_});
  Track(hud->gameObject());
  player_->setup.hud = hud;
  ASSERT_TRUE(Open());
  player_->SwitchToPage(0);
  StepSeconds(0.5f);
  auto* fade = switch_->GetEffect<ScreenFadeEffect>();
  ASSERT_TRUE(fade->go);
  ASSERT_TRUE(hud->canvas);
  EXPECT_EQ(fade->go->transform()->parent(), hud->canvas->transform());
  Settle();
}

TEST_F(NavigationTest, TheMainMenuOrTheStore) {
  ASSERT_TRUE(Open());
  player_->SwitchToPage(1);
  Settle();
  bool back = false;
  player_->SwitchToMainMenu([&] { back = true; });
  Settle();
  EXPECT_TRUE(back);
  EXPECT_EQ(Current(), 1);

  // Without a main menu: back to the store when the store side listens, else nothing.
  bool unloaded = false;
  player_->Unload([&] { unloaded = true; });
  ASSERT_TRUE(StepUntil([&] { return unloaded; }));
  Value root = BookRoot();
  root.AsMap()->Get("scenes").AsList()->erase(root.AsMap()->Get("scenes").AsList()->begin());
  ASSERT_TRUE(Open(root, nullptr, "nomenu"));
  EXPECT_EQ(Current(), 3);  // no main menu: the first page opens
  int completions = 0;
  player_->SwitchToMainMenu([&] { ++completions; });
  EXPECT_FALSE(player_->loading);
  auto* binding = player_->gameObject()->AddComponent<PlayerStoreBinding>();
  player_->setup.playerStoreBinding = binding;
  int toStore = 0;
  binding->onSwitchBackToStore.Add([&] { ++toStore; });
  player_->SwitchToMainMenu([&] { ++completions; });
  Settle();
  EXPECT_EQ(toStore, 1);
  EXPECT_EQ(completions, 0);
  EXPECT_EQ(Current(), 3);
}

TEST_F(NavigationTest, UnloadSceneSwitchesTheSceneAway) {
  ASSERT_TRUE(Open());
  player_->SwitchToPage(0);
  Settle();
  Events().clear();
  int completions = 0;
  player_->UnloadScene([&] { ++completions; });
  EXPECT_TRUE(player_->loading);
  Settle();
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(Current(), -1);
  EXPECT_FALSE(SceneById(3)->gameObject()->activeSelf());
  EXPECT_LT(IndexOf("scene-change-start"), IndexOf("reset:3"));
  EXPECT_GE(IndexOf("scene-change-done"), 0);
  // Without a current scene it completes at once.
  player_->UnloadScene([&] { ++completions; });
  EXPECT_EQ(completions, 2);
  EXPECT_FALSE(player_->loading);
}

}  // namespace
