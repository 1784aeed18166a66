/*
 * Drives the player's navigation calls at moments when they must be refused, then checks that
 * nothing moved. The busy state is forced in three ways: by writing the player's phase directly,
 * by marking the 3D book as turning, and by installing a scene switch on an inactive object. Each
 * test then lifts the block or swaps the switch, and the last two also make a move that must
 * succeed. UnloadScene differs from the other moves: when refused, it still calls its callback.
 */
#include "tests/player/NavigationFixture.h"
#include "tests/player/PlayerTestAccess.h"

using namespace navigationtest;

namespace {

// A switch that, like any routine-driven one, cannot run on an inactive object.
class RoutineSwitch : public Engine::Behaviour, public ISceneSwitch {
 public:
  void Initialize() override {}
  void Switch(Scene*, Scene*, Direction, std::function<void()> onMiddle, std::function<void()> onComplete) override {
    // Both callbacks are reached only from inside the routine, so if the routine never runs,
    // neither of them is called.
    StartRoutine(Run(std::move(onMiddle), std::move(onComplete)));
  }
  // The callbacks are taken by value so that they live in the coroutine's frame; references would
  // dangle once Switch returns at the first wait.
  Engine::Routine Run(std::function<void()> onMiddle, std::function<void()> onComplete) {
    co_await Engine::NextFrame{};
    if (onMiddle) onMiddle();
    if (onComplete) onComplete();
  }
};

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
  // Four of the moves take no callback and ignore the argument, so the completion count below
  // tells something only for the two SwitchToPage forms, SwitchToScene and SwitchToMainMenu.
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
  // Three phases times eight moves give 24 cases, each starting from page 0, whose scene has id 3.
  for (const auto& [phase, during] : blocking) {
    for (const Move& m : moves) {
      SCOPED_TRACE(std::string(m.name) + during);
      Events().clear();
      int completions = 0;
      ZozuVeradi::PlayerTestAccess::SetPhase(*player_, phase);
      m.run([&] { ++completions; });
      // Leaves time for a move that was merely postponed to show itself.
      StepSeconds(1.5f);
      ZozuVeradi::PlayerTestAccess::SetPhase(*player_, Player::Phase::Ready);
      EXPECT_EQ(Current(), 3);
      EXPECT_FALSE(player_->GetCurrentPopup());
      EXPECT_EQ(completions, 0);
      // The message is evaluated only when the check fails, so front() is never called on an empty
      // list.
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
    // Checked before any frame is stepped, so the callback must have run inside the call itself.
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
  // Only the book is busy here; the phase is left alone.
  book->turning = true;
  player_->NextPage();
  int unloads = 0;
  player_->UnloadScene([&] { ++unloads; });
  EXPECT_FALSE(player_->loading);
  EXPECT_EQ(unloads, 1);
  book->turning = false;
  // The same call as before now starts a load, which shows that the turning flag alone held it
  // back.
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
  // From here a started transition could never end, and loading would stay true for good.
  ZozuVeradi::PlayerTestAccess::SetSceneSwitch(*player_, stuck);
  int completions = 0;
  player_->NextPage();
  player_->ResetScene();
  player_->UnloadScene([&] { ++completions; });
  // Only UnloadScene was given a callback, hence exactly one completion from three refused calls.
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
  // Scene 3 to scene 4: a single step, so the NextPage refused earlier was not kept and replayed.
  EXPECT_EQ(Current(), 4);
  EXPECT_FALSE(player_->loading);
}

}  // namespace
