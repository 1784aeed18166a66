/*
 * Drives the player through a book with a main menu, scene 1, and four pages, scenes 3 to 6, at
 * page indices 0 to 3. A move starts inside the call and finishes over later frames, so the tests
 * read loading straight after the call and the current scene after Settle. A refused move leaves
 * loading false and does not run its callback. The later tests follow the reading state, a shared
 * map that the player updates on page moves and takes up again on the next load if it belongs to
 * the same book.
 */
#include "tests/player/NavigationFixture.h"

using namespace navigationtest;

namespace {

TEST_F(NavigationTest, NextAndPreviousWalkThePagesAndStopAtTheEnds) {
  ASSERT_TRUE(Open());
  ASSERT_EQ(Current(), 1);  // no saved page: the main menu
  EXPECT_TRUE(player_->IsFirstPage());

  player_->PreviousPage();  // on the main menu
  EXPECT_FALSE(player_->loading);
  player_->NextPage();  // the main menu's next page is the first
  EXPECT_TRUE(player_->loading);
  Settle();
  EXPECT_EQ(Current(), 3);
  player_->PreviousPage();  // on the first page
  EXPECT_FALSE(player_->loading);

  // Starting from scene 3 at index 0, three steps reach scene 6 at index 3, the last page; the
  // step back below then lands on scene 5, index 2.
  for (int expected : {4, 5, 6}) {
    player_->NextPage();
    Settle();
    EXPECT_EQ(Current(), expected);
  }
  EXPECT_TRUE(player_->IsLastPage());
  EXPECT_FALSE(player_->IsFirstPage());
  player_->NextPage();  // on the last page
  EXPECT_FALSE(player_->loading);
  player_->PreviousPage();
  Settle();
  EXPECT_EQ(Current(), 5);
  EXPECT_EQ(player_->GetCurrentPageIndex(), 2);
  EXPECT_EQ(player_->GetCurrentPage(), SceneById(5));
}

TEST_F(NavigationTest, PagesByIndexAndByName) {
  ASSERT_TRUE(Open());
  int completions = 0;
  // With four pages the valid indices are 0 to 3, so 4 is the first one past the end.
  for (int bad : {-1, 4, 99}) {
    player_->SwitchToPage(bad, [&] { ++completions; });
    EXPECT_FALSE(player_->loading) << bad;
  }
  EXPECT_EQ(player_->SwitchToPage(std::string("No such page"), [&] { ++completions; }), nullptr);
  EXPECT_EQ(player_->SwitchToPage(std::string("Menu"), [&] { ++completions; }), nullptr);  // not a page
  Settle();
  EXPECT_EQ(completions, 0);
  EXPECT_EQ(Current(), 1);

  player_->SwitchToPage(2, [&] { ++completions; });
  Settle();
  EXPECT_EQ(Current(), 5);
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(player_->SwitchToPage(std::string("Two"), [&] { ++completions; }), SceneById(4));
  Settle();
  EXPECT_EQ(Current(), 4);
  EXPECT_EQ(completions, 2);
}

TEST_F(NavigationTest, SwitchingToTheSceneShownDoesNothing) {
  ASSERT_TRUE(Open());
  int completions = 0;
  // The callback is dropped too, so a caller cannot count on it to continue when the target is
  // already on screen.
  player_->SwitchToScene(SceneById(1), [&] { ++completions; });
  Settle();
  EXPECT_EQ(completions, 0);
  EXPECT_TRUE(Events().empty());
}

TEST_F(NavigationTest, AMoveDuringATransitionIsDroppedNotQueued) {
  ASSERT_TRUE(Open());
  int first = 0, second = 0;
  player_->SwitchToPage(0, [&] { ++first; });
  player_->SwitchToPage(1, [&] { ++second; });
  StepSeconds(0.3f);
  player_->NextPage();
  Settle();
  // A queued move would start only after the first one ends, so this extra time gives it the
  // chance to show up in the checks below.
  StepSeconds(2.0f);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 0);
  EXPECT_EQ(Current(), 3);
  EXPECT_EQ(Count("scene-change-start"), 1);
}

TEST_F(NavigationTest, TheDirectionFollowsTheScenesList) {
  ASSERT_TRUE(Open());
  auto* fade = switch_->GetEffect<ScreenFadeEffect>();
  struct Case {
    int from;
    int to;
    ISceneSwitch::Direction expected;
  };
  // Each row starts at the scene where the row before it ended, so their order matters. Scene 1
  // has no page index, which is why the direction has to come from positions in the scenes list.
  const std::vector<Case> cases = {
      {1, 6, ISceneSwitch::Direction::Forward},
      {6, 4, ISceneSwitch::Direction::Backward},
      {4, 6, ISceneSwitch::Direction::Forward},
      {6, 1, ISceneSwitch::Direction::Backward},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Current(), c.from);
    player_->SwitchToScene(SceneById(c.to));
    // The direction is set as the switch starts, so it can be read before any frame is stepped.
    EXPECT_EQ(fade->direction, c.expected) << c.from << " -> " << c.to;
    Settle();
  }
  // From no scene at all: forward, and without a fade, as nothing is on screen to fade from.
  bool unloaded = false;
  player_->UnloadScene([&] { unloaded = true; });
  Settle();
  ASSERT_TRUE(unloaded);
  ASSERT_EQ(Current(), -1);
  player_->SwitchToScene(SceneById(3));
  auto* plain = switch_->GetEffect<SceneSwitchEffects::BaseEffect>();
  EXPECT_EQ(plain->newScene.Get(), SceneById(3));
  EXPECT_EQ(plain->direction, ISceneSwitch::Direction::Forward);
  Settle();
  EXPECT_EQ(Current(), 3);
}

TEST_F(NavigationTest, SceneChangeEventsSurroundTheSwitch) {
  ASSERT_TRUE(Open());
  player_->SwitchToPage(0, [] { Record("on-complete"); });
  // The start event is raised inside the call itself: Open emptied the event list and no frame has
  // run yet.
  EXPECT_EQ(IndexOf("scene-change-start"), 0);
  Settle();
  EXPECT_LT(IndexOf("start:3"), IndexOf("scene-change-done"));
  EXPECT_LT(IndexOf("scene-change-done"), IndexOf("on-complete"));
  // The fixture records this name if loading is still set when the done event is raised, so a
  // count of 0 shows that listeners already see the player free.
  EXPECT_EQ(Count("scene-change-done-loading"), 0);
}

TEST_F(NavigationTest, ReadingStateRecordsPagesInFirstVisitOrder) {
  ASSERT_TRUE(Open());
  // The binding joins after Open, so the main menu shown on loading is not among the pages it is
  // told of.
  auto* binding = player_->gameObject()->AddComponent<PlayerStoreBinding>();
  player_->setup.playerStoreBinding = binding;
  std::vector<int> told;
  binding->onOpenScene.Add([&](const std::string&, int32_t page, int32_t total) {
    told.push_back(page);
    EXPECT_EQ(total, 4);
  });
  // The fallback of StateIndex, returned because no page has been opened and the key is not there
  // yet.
  EXPECT_EQ(StateIndex(), -99);
  for (int page : {0, 1, 0}) {
    player_->SwitchToPage(page);
    Settle();
  }
  // The second visit to scene 3 adds no entry, yet the index moves back to 0.
  EXPECT_EQ(ReadPages(), (std::vector<int32_t>{3, 4}));
  EXPECT_EQ(StateIndex(), 0);
  EXPECT_EQ(Str(player_->state()->Get("uuid")), "switch-book");

  // Neither the main menu nor a popup is a page.
  player_->SwitchToMainMenu();
  Settle();
  EXPECT_EQ(Current(), 1);
  EXPECT_EQ(ReadPages(), (std::vector<int32_t>{3, 4}));
  EXPECT_EQ(StateIndex(), 0);
  // The main menu is reported to the store side as page -1, though it leaves the stored index
  // alone.
  EXPECT_EQ(told, (std::vector<int>{0, 1, 0, -1}));
}

// The store side saves the reading state at the end of the frame in which it hears of a page
// (the player reports a page before it records it): by then the state holds that page.
TEST_F(NavigationTest, AReportedPageIsInTheStateByTheEndOfItsFrame) {
  ASSERT_TRUE(Open());
  auto* binding = player_->gameObject()->AddComponent<PlayerStoreBinding>();
  player_->setup.playerStoreBinding = binding;
  std::optional<int32_t> told;
  std::vector<std::pair<int32_t, int32_t>> seen;  // (page told, state's page at the frame's end)
  binding->onOpenScene.Add([&](const std::string&, int32_t page, int32_t) { told = page; });
  Engine::App& app = *Engine::App::Current();
  // The hook empties told after noting it, so a report gives one pair, taken in the frame in which
  // it came.
  const Engine::FrameHookHandle hook = app.AddFrameHook(Engine::FramePhase::PostFrame, [&] {
    if (!told) return;
    seen.emplace_back(*told, StateIndex());
    told.reset();
  });
  for (int page : {0, 2, 1}) {
    player_->SwitchToPage(page);
    Settle();
  }
  player_->NextPage();
  Settle();
  // The hook refers to locals of this test and must be gone before they are.
  app.RemoveFrameHook(hook);
  EXPECT_EQ(seen, (std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {2, 2}, {1, 1}, {2, 2}}));
}

TEST_F(NavigationTest, ReadingStateIsRestoredOnTheNextLoad) {
  ASSERT_TRUE(Open());
  player_->SwitchToPage(0);
  Settle();
  player_->SwitchToPage(2);
  Settle();
  // Holding the pointer keeps the map alive through Unload, which clears the player's own.
  MapPtr state = player_->state();
  ASSERT_TRUE(state);
  EXPECT_EQ(StateIndex(), 2);
  bool unloaded = false;
  player_->Unload([&] { unloaded = true; });
  ASSERT_TRUE(StepUntil([&] { return unloaded; }));
  EXPECT_FALSE(player_->state());

  ASSERT_TRUE(Open(BookRoot(), state, "nav-again"));
  EXPECT_EQ(player_->state(), state);  // adopted, not copied
  EXPECT_EQ(Current(), 5);
  EXPECT_EQ(ReadPages(), (std::vector<int32_t>{3, 5}));

  // A saved page list disables the pages missing from it; the index counts in the new list.
  unloaded = false;
  player_->Unload([&] { unloaded = true; });
  ASSERT_TRUE(StepUntil([&] { return unloaded; }));
  state->Set(Value("pages"), Value::List({3, 5, 6}));
  // Index 2 in the list 3, 5, 6 is scene 6; in the full list it would be scene 5.
  state->Set(Value("current-page-index"), Value(2));
  ASSERT_TRUE(Open(BookRoot(), state, "nav-pages"));
  EXPECT_EQ(player_->project()->pages.size(), 3u);
  EXPECT_FALSE(SceneById(4)->isEnabled);
  EXPECT_EQ(Current(), 6);

  // A page name wins over the index.
  unloaded = false;
  player_->Unload([&] { unloaded = true; });
  ASSERT_TRUE(StepUntil([&] { return unloaded; }));
  state->Set(Value("pages"), Value::List({3, 4, 5, 6}));
  state->Set(Value("current-page-name"), Value("Three"));
  ASSERT_TRUE(Open(BookRoot(), state, "nav-name"));
  EXPECT_EQ(Current(), 5);

  // A state of another book is not adopted.
  unloaded = false;
  player_->Unload([&] { unloaded = true; });
  ASSERT_TRUE(StepUntil([&] { return unloaded; }));
  auto foreign = std::make_shared<ValueMap>();
  foreign->Set(Value("uuid"), Value("another-book"));
  // If this state were adopted, index 3 would open scene 6 instead of the main menu.
  foreign->Set(Value("current-page-index"), Value(3));
  ASSERT_TRUE(Open(BookRoot(), foreign, "nav-foreign"));
  EXPECT_NE(player_->state(), foreign);
  EXPECT_EQ(Current(), 1);
}

}  // namespace
