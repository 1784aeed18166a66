// The maze game on a popup scene built from tables: what the board takes from the scene data
// (and what it refuses), enemies wandering on a seeded source, touches and their actions, the
// enemy that sends the hero home, the goal, the copies an obstacle makes, joystick steering.

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "player/tree/ActionFactory.h"
#include "tests/minigames/maze/MazeFixture.h"

using namespace mazetest;

namespace {

TEST_F(MazeTest, GridsOutsideOneToTheLimitAreRefused) {
    struct Case {
        int columns, rows;
    };
    for (const Case& c : {Case{0, 5}, Case{5, 0}, Case{-1, 3}, Case{3, -2}, Case{Board::kMaxSide + 1, 2},
                          Case{2, 100000}}) {
        SCOPED_TRACE(std::to_string(c.columns) + " x " + std::to_string(c.rows));
        log.Clear();
        EXPECT_FALSE(board->Create(nullptr, nullptr, c.columns, c.rows, nullptr, false, {}));
        EXPECT_FALSE(board->astar);
        EXPECT_EQ(board->columns, 0);
        EXPECT_TRUE(log.Contains("Maze: a grid of", Engine::LogLevel::Error));
    }
    log.Clear();
    EXPECT_TRUE(board->Create(nullptr, nullptr, Board::kMaxSide, 1, nullptr, false, {}));
    EXPECT_TRUE(board->astar);
    EXPECT_EQ(log.Count(Engine::LogLevel::Error), 0u);

    // A refused grid links no entity, so nothing in the scene plays.
    Scene* s = Play(0, 3, Table({"way", Cells({0, 1}), "in", Cells({0})}), {MazeNode(10, "hero")});
    ASSERT_TRUE(s);
    EXPECT_FALSE(created);
    EXPECT_FALSE(board->heroComponent);
    EXPECT_FALSE(Entity(10)->maze);
    EXPECT_FALSE(Entity(10)->map);
}

TEST_F(MazeTest, WithoutAPictureThePictureIsOffAndTheGameRuns) {
    auto* picture = Engine::GameObject::Create<Engine::RectTransform>("picture", board->transform());
    board->image = picture->AddComponent<Engine::RawImage>();
    ASSERT_TRUE(board->Create(nullptr, nullptr, 2, 1, nullptr, false, {}));
    EXPECT_FALSE(picture->activeSelf());
    Play(3, 1, Table({"way", Cells({0, 1, 2}), "in", Cells({0}), "out", Cells({2})}), {MazeNode(10, "hero")});
    EXPECT_FALSE(picture->activeSelf());
    Entity(10)->MoveHeroTo(2, 0, true);
    EXPECT_TRUE(FramesUntil([&] { return board->won; }, 600));
}

TEST_F(MazeTest, CellsOutsideTheGridAreRefusedAndTheRestIsKept) {
    Play(3, 1,
         Table({"way", Cells({0, 1, 2, 7, -1}), "in", Cells({9}), "out", Cells({2, 3}), 20, Cells({1, 40})}),
         {MazeNode(10, "hero"), MazeNode(20, "collision", {"is_trigger", true})});
    EXPECT_TRUE(log.Contains("2 cell(s) of map entry way", Engine::LogLevel::Error));
    EXPECT_TRUE(log.Contains("1 cell(s) of map entry in", Engine::LogLevel::Error));
    MazeComponent* hero = Entity(10);
    ASSERT_TRUE(hero && hero->map);
    EXPECT_EQ(*hero->map, (std::vector<bool>{true, true, true}));
    // No spawn cell left: the hero stays where it stands, and steering still works.
    ASSERT_TRUE(hero->spawnPoints);
    EXPECT_TRUE(hero->spawnPoints->empty());
    ASSERT_TRUE(hero->winPoints);
    EXPECT_EQ(*hero->winPoints, (std::vector<MazeComponent::Point>{{2, 0}}));
    EXPECT_EQ(*Entity(20)->spawnPoints, (std::vector<MazeComponent::Point>{{1, 0}}));
    hero->MoveHeroTo(2, 0, true);
    EXPECT_TRUE(FramesUntil([&] { return board->won; }, 600));
    EXPECT_EQ(completions, 1);
}

TEST_F(MazeTest, TheSceneDataGivesEveryEntityItsCells) {
    const Grid g = Parse({"....", "#..#"});
    Play(g.columns, g.rows,
         Table({"way", Cells(g.open), "in", Cells({1}), "out", Cells({7}), 12, Cells({5, 6}), 13, Cells({2}), 14,
                Cells({0}), "other", Cells({0}), "ignored", "text", 15, Value(3)}),
         {MazeNode(10, "hero"), MazeNode(11, "hero"), MazeNode(12, "enemy"), MazeNode(13, "trail"),
          MazeNode(14, "hero"), NodeTable(15, Table({}))});
    MazeComponent* first = Entity(10);
    MazeComponent* second = Entity(11);
    // Both heroes get the way and the cells, only the first takes the finger.
    EXPECT_EQ(board->heroComponent.Get(), first);
    for (MazeComponent* hero : {first, second}) {
        ASSERT_TRUE(hero->map);
        EXPECT_EQ(*hero->map, g.Walk());
        EXPECT_EQ(*hero->spawnPoints, (std::vector<MazeComponent::Point>{{1, 0}}));
        EXPECT_EQ(*hero->winPoints, (std::vector<MazeComponent::Point>{{3, 1}}));
        EXPECT_EQ(hero->column, 1.0f);
        EXPECT_EQ(hero->row, 0.0f);
    }
    // The enemy's own list is its way and its spawn cells.
    MazeComponent* enemy = Entity(12);
    EXPECT_EQ(*enemy->map, (std::vector<bool>{false, false, false, false, false, true, true, false}));
    EXPECT_EQ(*enemy->spawnPoints, (std::vector<MazeComponent::Point>{{1, 1}, {2, 1}}));
    // A follower walks the heroes' way and spawns on its own cells.
    MazeComponent* follower = Entity(13);
    EXPECT_EQ(*follower->map, g.Walk());
    EXPECT_EQ(*follower->spawnPoints, (std::vector<MazeComponent::Point>{{2, 0}}));
    EXPECT_EQ(board->entities.size(), 5u);
    EXPECT_EQ(Entity(10)->joystickControl, false);
}

TEST_F(MazeTest, ASeededEnemyNeverTurnsInACorridorExceptAtItsEnds) {
    const Grid g = Parse({"............"});
    for (uint32_t seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        MazeComponent::SetRandomSeed(seed);
        Scene* s = Play(g.columns, 1, Table({20, Cells(g.open)}), {MazeNode(20, "enemy")});
        MazeComponent* enemy = Entity(20);
        ASSERT_TRUE(enemy);
        float last = enemy->column;
        int heading = 0;
        std::set<int> turnedAt;
        for (int i = 0; i < 2400; ++i) {
            Frame();
            const float now = enemy->column;
            EXPECT_FLOAT_EQ(enemy->row, 0.0f);
            const int step = now > last ? 1 : (now < last ? -1 : 0);
            if (step != 0) {
                if (heading != 0 && step != heading) {
                    turnedAt.insert(static_cast<int>(std::lround(last)));
                    // It turns inside a frame: within one frame's walk of a dead end.
                    EXPECT_TRUE(std::fabs(last) < 0.05f || std::fabs(last - 11.0f) < 0.05f) << "turned at " << last;
                }
                heading = step;
            }
            last = now;
        }
        // It walked the corridor end to end, turning at both dead ends.
        EXPECT_EQ(turnedAt, (std::set<int>{0, 11}));
        // The next round plays a scene of its own.
        s->gameObject()->SetActive(false);
    }
}

TEST_F(MazeTest, AtAJunctionAnEnemyTakesEitherSideButNeverGoesBack) {
    // The stem comes up from below into a corridor with a way left and a way right.
    const Grid g = Parse({"...", "#.#"});
    std::set<Dir> chosen;
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        MazeComponent::SetRandomSeed(seed);
        Scene* s = Play(g.columns, g.rows, Table({20, Cells({1})}), {MazeNode(20, "enemy")});
        MazeComponent* enemy = Entity(20);
        enemy->map = g.Walk();
        bool reached = false;
        for (int i = 0; i < 600; ++i) {
            Frame();
            if (enemy->row >= 1.0f) reached = true;
            if (reached && (std::fabs(enemy->column - 1.0f) > 0.05f || enemy->row < 0.95f)) break;
        }
        ASSERT_TRUE(reached) << seed;
        EXPECT_NE(enemy->moveDirection, Dir::Down) << seed;
        EXPECT_FLOAT_EQ(enemy->row, 1.0f) << seed;
        chosen.insert(enemy->moveDirection);
        // The next round plays a scene of its own.
        s->gameObject()->SetActive(false);
    }
    EXPECT_EQ(chosen, (std::set<Dir>{Dir::Left, Dir::Right}));
}

TEST_F(MazeTest, AnEnemyCloseBySendsHeroesAndFollowersHomeAndNoGoalIsWon) {
    const Grid g = Parse({".........."});
    Play(g.columns, 1, Table({"way", Cells(g.open), "in", Cells({0}), "out", Cells({4}), 11, Cells({1}), 12, Cells({5})}),
         {MazeNode(10, "hero"), MazeNode(11, "trail"), MazeNode(12, "enemy")});
    MazeComponent* hero = Entity(10);
    MazeComponent* follower = Entity(11);
    MazeComponent* enemy = Entity(12);
    enemy->map = g.Walk();
    // The hero stands on the goal with the enemy one cell away.
    hero->SetPosition(4, 0);
    follower->SetPosition(3, 0);
    enemy->SetPosition(5, 0);
    Frame();
    EXPECT_FALSE(board->won);
    EXPECT_EQ(completions, 0);
    EXPECT_FLOAT_EQ(hero->column, 0.0f);
    EXPECT_FLOAT_EQ(follower->column, 1.0f);
    // Far from the enemy the same cell wins.
    enemy->SetPosition(9, 0);
    enemy->moveDirection = Dir::None;
    hero->SetPosition(4, 0);
    Frame();
    EXPECT_TRUE(board->won);
    EXPECT_EQ(completions, 1);
}

TEST_F(MazeTest, AnEnemyNearAFollowerSendsEveryoneHome) {
    const Grid g = Parse({".........."});
    Play(g.columns, 1, Table({"way", Cells(g.open), "in", Cells({0}), 11, Cells({1}), 12, Cells({9})}),
         {MazeNode(10, "hero"), MazeNode(11, "trail"), MazeNode(12, "enemy")});
    Entity(12)->map = g.Walk();
    Entity(10)->SetPosition(3, 0);
    Entity(11)->SetPosition(7, 0);
    Entity(12)->SetPosition(8, 0);
    Frame();
    EXPECT_FLOAT_EQ(Entity(10)->column, 0.0f);
    EXPECT_FLOAT_EQ(Entity(11)->column, 1.0f);
}

TEST_F(MazeTest, TheGoalWinsOnce) {
    const Grid g = Parse({"....."});
    Play(g.columns, 1, Table({"way", Cells(g.open), "in", Cells({0}), "out", Cells({3, 4})}), {MazeNode(10, "hero")});
    MazeComponent* hero = Entity(10);
    hero->MoveHeroTo(4, 0, true);
    ASSERT_TRUE(FramesUntil([&] { return board->won; }, 600));
    EXPECT_EQ(completions, 1);
    const float at = hero->column;
    EXPECT_NEAR(at, 3.0f, 0.76f);
    // Won: nobody moves, and reaching the second goal cell changes nothing.
    Frames(120);
    EXPECT_EQ(hero->column, at);
    board->Win();
    EXPECT_EQ(completions, 1);
}

TEST_F(MazeTest, AWinCompletesEveryMazeCompleteActionInsteadOfThePopup) {
    const Grid g = Parse({"..."});
    Play(g.columns, 1, Table({"way", Cells(g.open), "in", Cells({0}), "out", Cells({2})}), {MazeNode(10, "hero")},
         {ActionTable("MazeOnComplete", 50, {Rel(60, "Start", "Complete")}),
          ActionTable("MazeOnComplete", 51, {Rel(61, "Start", "Complete")}), Probe(60), Probe(61)});
    Take();
    Entity(10)->MoveHeroTo(2, 0, true);
    ASSERT_TRUE(FramesUntil([&] { return board->won; }, 600));
    // Neither was started; both complete, in list order, and the popup's own completion waits.
    EXPECT_EQ(Take(), (Journal{"start 60", "start 61"}));
    EXPECT_EQ(completions, 0);
}

TEST_F(MazeTest, TouchesFireInAndOutOnceAndOnlyWhileTheActionRuns) {
    const Grid g = Parse({"........"});
    Play(g.columns, 1,
         Table({"way", Cells(g.open), "in", Cells({0}), 20, Cells({3}), 21, Cells({5})}),
         {MazeNode(10, "hero"), MazeNode(20, "collision", {"is_trigger", true}), MazeNode(21, "solve")},
         {ActionTable("MazeOnCollision", 30, {Rel(40, "Start", "In"), Rel(41, "Start", "Out")}, {"object", 20}),
          ActionTable("MazeOnCollision", 31, {Rel(42, "Start", "In"), Rel(42, "Start", "Out")}, {"object", 20}),
          ActionTable("MazeOnSolve", 32, {Rel(43, "Start", "In")}, {"object", 21}),
          ActionTable("MazeOnCollision", 33, {Rel(44, "Start", "In")}, {"object", 21}), Probe(40), Probe(41),
          Probe(42), Probe(43), Probe(44)});
    project->GetAction(30)->Start();
    project->GetAction(33)->Start();
    Take();
    MazeComponent* hero = Entity(10);
    hero->MoveHeroTo(7, 0, true);
    ASSERT_TRUE(FramesUntil([&] { return hero->column >= 7.0f; }, 900));
    // The goal object is passed through, the trigger walked over; the action never started
    // reports nothing.
    EXPECT_EQ(Take(), (Journal{"start 40", "start 41", "start 43", "start 44"}));
    ASSERT_TRUE(hero->activeCollisions);
    EXPECT_TRUE(hero->activeCollisions->empty());

    // Stopped, the action reports no more.
    auto* touches = dynamic_cast<ZozuVeradi::Actions::MazeOnCollisionAction*>(project->GetAction(30).get());
    touches->Stop();
    EXPECT_FALSE(touches->isActive);
    Take();
    hero->MoveHeroTo(0, 0, true);
    ASSERT_TRUE(FramesUntil([&] { return hero->column <= 0.0f; }, 900));
    EXPECT_EQ(Take(), (Journal{"start 43", "start 44"}));
}

TEST_F(MazeTest, TheToggleActionSwitchesTheCollisionOfItsNodeAndItsCopies) {
    const Grid g = Parse({"......"});
    Play(g.columns, 1, Table({"way", Cells(g.open), "in", Cells({0}), 20, Cells({2, 4})}),
         {MazeNode(10, "hero"), MazeNode(20, "collision"), NodeTable(21, Table({}))},
         {ActionTable("MazeToggleCollision", 30, {Rel(40, "Start", "Start"), Rel(41, "Start", "Stop")}, {"object", 20}),
          ActionTable("MazeToggleCollision", 31, {Rel(42, "Start", "Start"), Rel(43, "Start", "Stop")}, {"object", 21}),
          Probe(40), Probe(41), Probe(42), Probe(43)});
    Take();
    MazeComponent* hero = Entity(10);
    project->GetAction(30)->Stop();
    EXPECT_FALSE(Entity(20)->mazeCollisionEnabled);
    // With the node's collision off the hero walks through the obstacle and its copy.
    hero->MoveHeroTo(5, 0, true);
    ASSERT_TRUE(FramesUntil([&] { return hero->column >= 5.0f; }, 900));
    project->GetAction(30)->Start();
    EXPECT_TRUE(Entity(20)->mazeCollisionEnabled);
    hero->MoveHeroTo(0, 0, true);
    Frames(300);
    EXPECT_NEAR(hero->column, 5.0f, 1e-3f) << "the copy at cell 4 does not block again";
    // A node without a maze entity: only the exits.
    project->GetAction(31)->Start();
    project->GetAction(31)->Stop();
    EXPECT_EQ(Take(), (Journal{"start 41", "start 40", "start 42", "start 43"}));
}

TEST_F(MazeTest, AnObstacleIsCopiedOntoEachFurtherSpawnCellOnlyOncePerShowing) {
    const Grid g = Parse({"........"});
    Value map = Table({"way", Cells(g.open), "in", Cells({0}), 20, Cells({1, 3, 5})});
    Scene* s = Play(g.columns, 1, map, {MazeNode(10, "hero"), MazeNode(20, "collision", {"is_trigger", true})});
    MazeComponent* own = Entity(20);
    auto copies = [&] {
        std::vector<MazeComponent*> out;
        for (const auto& ref : board->entities)
            if (MazeComponent* e = ref.Get(); e && e->cloneOf.Get() == own) out.push_back(e);
        return out;
    };
    ASSERT_EQ(copies().size(), 2u);
    EXPECT_EQ(own->column, 1.0f);
    EXPECT_EQ(copies()[0]->column, 3.0f);
    EXPECT_EQ(copies()[1]->column, 5.0f);
    for (MazeComponent* copy : copies()) {
        EXPECT_FALSE(copy->spawnPoints) << "a copy has spawn cells of its own";
        EXPECT_EQ(*copy->map, *own->map);
        EXPECT_TRUE(copy->gameObject()->activeInHierarchy());
        EXPECT_EQ(copy->type, Kind::Collision);
        EXPECT_TRUE(copy->trigger);
    }
    // The hero walks over all three; the copies are touched like the node.
    MazeComponent* hero = Entity(10);
    hero->MoveHeroTo(3, 0, true);
    ASSERT_TRUE(FramesUntil([&] { return hero->column >= 3.0f; }, 600));
    ASSERT_EQ(hero->activeCollisions->size(), 1u);
    EXPECT_EQ(hero->activeCollisions->at(0).Get(), copies()[0]);

    // The scene stops: the copies go, the node's entity stays; the touch on a copy is dropped.
    s->StopPlaying();
    s->gameObject()->SetActive(false);
    Frame();
    EXPECT_TRUE(copies().empty());
    EXPECT_EQ(board->entities.size(), 4u);
    EXPECT_TRUE(Entity(20));
    // Shown again: two copies again, not four.
    board->Create(s, nullptr, g.columns, 1, map.AsMap(), false, {});
    Show(s);
    EXPECT_EQ(copies().size(), 2u);
    EXPECT_EQ(board->entities.size(), 4u);
    Frames(3);
}

TEST_F(MazeTest, AnObstacleMakesABoundedNumberOfCopies) {
    std::vector<int> all;
    for (int i = 0; i < 40 * 30; ++i) all.push_back(i);
    Play(40, 30, Table({20, Cells(all)}), {MazeNode(20, "collision")});
    EXPECT_EQ(board->entities.size(), MazeComponent::kMaxCopies + 1);
    EXPECT_TRUE(log.Contains("Maze: 1199 copies asked of one object; 1024 are made", Engine::LogLevel::Error));
}

// Adds entities to the board from inside the hero's touch check.
class GrowAction : public ZozuVeradi::Actions::ActionOf<GrowAction> {
public:
    static inline std::function<void()> onStart;
    void Start() override {
        BaseAction::Start();
        if (onStart) onStart();
    }
};

TEST_F(MazeTest, EntitiesAddedWhileTouchesAreReportedAreCheckedInTheSameWalk) {
    ASSERT_TRUE(ZozuVeradi::ActionFactory::RegisterClass<GrowAction>(kProbeType));
    const Grid g = Parse({"...."});
    Play(g.columns, 1, Table({"way", Cells(g.open), "in", Cells({0}), 20, Cells({0})}),
         {MazeNode(10, "hero"), MazeNode(20, "collision", {"is_trigger", true})},
         {ActionTable("MazeOnCollision", 30, {Rel(40, "Start", "In")}, {"object", 20}), Probe(40)});
    project->GetAction(30)->Start();
    int grown = 0;
    GrowAction::onStart = [&] {
        // Enough to move the list's storage.
        for (int i = 0; i < 40; ++i) Lone(g, Kind::Collision, 0, 0);
        ++grown;
    };
    Frame();
    GrowAction::onStart = nullptr;
    EXPECT_EQ(grown, 1);
    ASSERT_TRUE(Entity(10)->activeCollisions);
    EXPECT_EQ(Entity(10)->activeCollisions->size(), 41u);
}

TEST_F(MazeTest, AJoystickPressSteersByTheFingersOffsetOnASmallGrid) {
    // 16 x 12 cells: less than one cell per finger step in the joystick scale.
    std::vector<std::string> lines(12, std::string(16, '.'));
    const Grid g = Parse(lines);
    Play(g.columns, g.rows, Table({"way", Cells(g.open), "in", Cells({g.Index(8, 6)})}), {MazeNode(10, "hero")}, {}, true);
    MazeComponent* hero = Entity(10);
    ASSERT_TRUE(hero->joystickControl);
    // A press far from the hero takes it as a joystick; the first frame sets the reference.
    hero->MoveHeroTo(2, 6, true);
    EXPECT_TRUE(hero->useJoystick);
    Frame();
    EXPECT_EQ(hero->joystickPressColumn, 2.0f);
    EXPECT_FLOAT_EQ(hero->column, 8.0f);
    // Three columns right and one up: mostly sideways, so purely sideways.
    hero->MoveHeroTo(5, 7, false);
    Frame();
    EXPECT_FLOAT_EQ(hero->joystickDeltaX, 3.0f);
    EXPECT_FLOAT_EQ(hero->joystickDeltaY, 0.0f);
    EXPECT_EQ(hero->moveDirection, Dir::Right);
    // A small finger move keeps the last offset: the hero goes on to the right.
    hero->MoveHeroTo(5.5f, 7, false);
    Frames(60);
    EXPECT_TRUE(std::isfinite(hero->column));
    EXPECT_GT(hero->column, 9.0f);
    EXPECT_FLOAT_EQ(hero->row, 6.0f);
    EXPECT_FLOAT_EQ(hero->joystickDeltaX, 3.0f);
    // Released: the joystick stops and the reference goes.
    hero->MoveHeroFingerUp();
    Frames(30);
    const float stopped = hero->column;
    Frames(30);
    EXPECT_EQ(hero->column, stopped);
    EXPECT_EQ(hero->joystickPressColumn, -1.0f);
}

}  // namespace
