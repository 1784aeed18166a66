// The player's moves through a book and its reading state.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "player/hud/HUD.h"
#include "player/hud/HUDFactory.h"
#include "player/PlayerStoreBinding.h"
#include "player/hud/PopupButton.h"
#include "player/hud/PopupButtons.h"
#include "tests/player/SwitchTestSupport.h"
#include "tests/player/PlayerTestAccess.h"

using namespace ZozuVeradi;
using namespace switchtest;
using SceneSwitchEffects::ScreenFadeEffect;
using booktest::Str;

namespace {

// A switch that, like any routine-driven one, cannot run on an inactive object.
class RoutineSwitch : public Engine::Behaviour, public ISceneSwitch {
 public:
  void Initialize() override {}
  void Switch(Scene*, Scene*, Direction, std::function<void()> onMiddle, std::function<void()> onComplete) override {
    StartRoutine(Run(std::move(onMiddle), std::move(onComplete)));
  }
  Engine::Routine Run(std::function<void()> onMiddle, std::function<void()> onComplete) {
    co_await Engine::NextFrame{};
    if (onMiddle) onMiddle();
    if (onComplete) onComplete();
  }
};

class NavigationTest : public SwitchTest {
 protected:
  void SetUp() override {
    SwitchTest::SetUp();
    player_->onStartSceneChange.Add([] { Record("scene-change-start"); });
    player_->onDoneSceneChange.Add([this] { Record(player_->loading ? "scene-change-done-loading" : "scene-change-done"); });
  }

  bool Open(Value root = BookRoot(), MapPtr state = nullptr, const std::string& name = "nav") {
    if (!LoadBook(WriteBook(name, root), std::move(state))) return false;
    Settle();
    Events().clear();
    return true;
  }
  // Steps until no transition runs, and a little beyond.
  void Settle() {
    StepUntil([&] { return !player_->loading && !player_->busy; }, 900);
    StepSeconds(0.6f);
  }
  int Current() { return player_->GetCurrentScene() ? player_->GetCurrentScene()->id : -1; }
  std::vector<int32_t> ReadPages() {
    Value v = player_->state() ? player_->state()->Get("read-pages") : Value();
    if (v.Is(ValueKind::IntArray)) return *v.AsIntArray();
    std::vector<int32_t> out;
    if (v.IsList())
      for (const Value& e : *v.AsList()) out.push_back(BookData::ToInt(e, -1));
    return out;
  }
  int32_t StateIndex() { return BookData::Int(player_->state(), "current-page-index", -99); }
};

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
  const std::vector<Case> cases = {
      {1, 6, ISceneSwitch::Direction::Forward},
      {6, 4, ISceneSwitch::Direction::Backward},
      {4, 6, ISceneSwitch::Direction::Forward},
      {6, 1, ISceneSwitch::Direction::Backward},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(Current(), c.from);
    player_->SwitchToScene(SceneById(c.to));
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
  EXPECT_EQ(IndexOf("scene-change-start"), 0);
  Settle();
  EXPECT_LT(IndexOf("start:3"), IndexOf("scene-change-done"));
  EXPECT_LT(IndexOf("scene-change-done"), IndexOf("on-complete"));
  EXPECT_EQ(Count("scene-change-done-loading"), 0);
}

TEST_F(NavigationTest, ReadingStateRecordsPagesInFirstVisitOrder) {
  ASSERT_TRUE(Open());
  auto* binding = player_->gameObject()->AddComponent<PlayerStoreBinding>();
  player_->setup.playerStoreBinding = binding;
  std::vector<int> told;
  binding->onOpenScene.Add([&](const std::string&, int32_t page, int32_t total) {
    told.push_back(page);
    EXPECT_EQ(total, 4);
  });
  EXPECT_EQ(StateIndex(), -99);
  for (int page : {0, 1, 0}) {
    player_->SwitchToPage(page);
    Settle();
  }
  EXPECT_EQ(ReadPages(), (std::vector<int32_t>{3, 4}));
  EXPECT_EQ(StateIndex(), 0);
  EXPECT_EQ(Str(player_->state()->Get("uuid")), "switch-book");

  // Neither the main menu nor a popup is a page.
  player_->SwitchToMainMenu();
  Settle();
  EXPECT_EQ(Current(), 1);
  EXPECT_EQ(ReadPages(), (std::vector<int32_t>{3, 4}));
  EXPECT_EQ(StateIndex(), 0);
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
  app.RemoveFrameHook(hook);
  EXPECT_EQ(seen, (std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {2, 2}, {1, 1}, {2, 2}}));
}

TEST_F(NavigationTest, ReadingStateIsRestoredOnTheNextLoad) {
  ASSERT_TRUE(Open());
  player_->SwitchToPage(0);
  Settle();
  player_->SwitchToPage(2);
  Settle();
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
  foreign->Set(Value("current-page-index"), Value(3));
  ASSERT_TRUE(Open(BookRoot(), foreign, "nav-foreign"));
  EXPECT_NE(player_->state(), foreign);
  EXPECT_EQ(Current(), 1);
}

// ---- moves refused while the player is busy or a transition runs ----------------------

TEST_F(NavigationTest, MovesAreDroppedWhileBusyOrLoading) {
  ASSERT_TRUE(Open());
  player_->SwitchToPage(0);
  Settle();
  Scene* popup = SceneById(7);
  struct Move {
    const char* name;
    std::function<void(std::function<void()>)> run;
  };
  const std::vector<Move> moves = {
      {"NextPage", [&](std::function<void()>) { player_->NextPage(); }},
      {"PreviousPage", [&](std::function<void()>) { player_->PreviousPage(); }},
      {"SwitchToPage", [&](std::function<void()> cb) { player_->SwitchToPage(2, cb); }},
      {"SwitchToPage by name", [&](std::function<void()> cb) { player_->SwitchToPage(std::string("Four"), cb); }},
      {"SwitchToScene", [&](std::function<void()> cb) { player_->SwitchToScene(SceneById(5), cb); }},
      {"SwitchToMainMenu", [&](std::function<void()> cb) { player_->SwitchToMainMenu(cb); }},
      {"ResetScene", [&](std::function<void()>) { player_->ResetScene(); }},
      {"ShowPopup", [&](std::function<void()>) { player_->ShowPopup(popup); }},
  };
  const std::pair<Player::Phase, const char*> blocking[] = {
      {Player::Phase::Loading, " while loading"},
      {Player::Phase::Unloading, " while unloading"},
      {Player::Phase::Switching, " while switching"},
  };
  for (const auto& [phase, during] : blocking) {
    for (const Move& m : moves) {
      SCOPED_TRACE(std::string(m.name) + during);
      Events().clear();
      int completions = 0;
      ZozuVeradi::PlayerTestAccess::SetPhase(*player_, phase);
      m.run([&] { ++completions; });
      StepSeconds(1.5f);
      ZozuVeradi::PlayerTestAccess::SetPhase(*player_, Player::Phase::Ready);
      EXPECT_EQ(Current(), 3);
      EXPECT_FALSE(player_->GetCurrentPopup());
      EXPECT_EQ(completions, 0);
      EXPECT_TRUE(Events().empty()) << Events().front();
    }
  }

  // An open popup stays open; UnloadScene completes at once and changes nothing.
  player_->ShowPopup(popup);
  Settle();
  ASSERT_EQ(player_->GetCurrentPopup(), popup);
  for (const auto& [phase, during] : blocking) {
    SCOPED_TRACE(during);
    ZozuVeradi::PlayerTestAccess::SetPhase(*player_, phase);
    player_->HidePopup();
    int unloads = 0;
    player_->UnloadScene([&] { ++unloads; });
    EXPECT_EQ(unloads, 1);
    StepSeconds(1.5f);
    ZozuVeradi::PlayerTestAccess::SetPhase(*player_, Player::Phase::Ready);
    EXPECT_EQ(player_->GetCurrentPopup(), popup);
    EXPECT_EQ(Current(), 3);
  }
}

TEST_F(NavigationTest, TheThreeDBookTurningAPageRefusesMoves) {
  auto* templ = Track(Engine::GameObject::Create("Book template"));
  templ->AddComponent<FakeBook>();
  templ->SetActive(false);
  player_->setup.flipBookTemplate = templ;
  ASSERT_TRUE(Open(BookRoot("3d")));
  auto* book = dynamic_cast<FakeBook*>(player_->flipBook());
  ASSERT_TRUE(book);
  book->turning = true;
  player_->NextPage();
  int unloads = 0;
  player_->UnloadScene([&] { ++unloads; });
  EXPECT_FALSE(player_->loading);
  EXPECT_EQ(unloads, 1);
  book->turning = false;
  player_->NextPage();
  EXPECT_TRUE(player_->loading);
  Settle();
  EXPECT_EQ(Current(), 3);
}

TEST_F(NavigationTest, ASwitchThatCannotRunLeavesNoLoadingBehind) {
  ASSERT_TRUE(Open());
  // Ours on an inactive object goes on without the HUD wait and completes.
  auto* holder = Track(Engine::GameObject::Create("Inactive switch"));
  auto* inactive = holder->AddComponent<SceneSwitch>();
  inactive->player = player_;
  inactive->Initialize();
  holder->SetActive(false);
  ZozuVeradi::PlayerTestAccess::SetSceneSwitch(*player_, inactive);
  bool done = false;
  player_->SwitchToPage(0, [&] { done = true; });
  Settle();
  EXPECT_TRUE(done);
  EXPECT_FALSE(player_->loading);
  EXPECT_EQ(Current(), 3);

  // A switch that would never call back is not started at all.
  auto* other = Track(Engine::GameObject::Create("Routine switch"));
  auto* stuck = other->AddComponent<RoutineSwitch>();
  other->SetActive(false);
  ZozuVeradi::PlayerTestAccess::SetSceneSwitch(*player_, stuck);
  int completions = 0;
  player_->NextPage();
  player_->ResetScene();
  player_->UnloadScene([&] { ++completions; });
  EXPECT_EQ(completions, 1);
  EXPECT_FALSE(player_->loading);
  StepSeconds(1.0f);
  EXPECT_FALSE(player_->loading);
  EXPECT_EQ(Current(), 3);
  EXPECT_TRUE(log_->Contains("the move is dropped"));

  // Back on an active object it runs again.
  other->SetActive(true);
  player_->NextPage();
  EXPECT_TRUE(player_->loading);
  Settle();
  EXPECT_EQ(Current(), 4);
  EXPECT_FALSE(player_->loading);
}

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
