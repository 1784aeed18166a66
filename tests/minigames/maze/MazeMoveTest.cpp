// The grid movement of maze entities: a step along a direction with its wall, side-corridor and
// straddling rules, the half-cell alignment, the frame's sub-steps, the cell test and which
// entities block which.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/minigames/maze/MazeFixture.h"

using namespace mazetest;

namespace {

struct MoveCase {
    const char* name;
    std::vector<std::string> grid;
    float c, r;
    Dir direction;
    float dt;
    float endC, endR;
    bool result;
};

TEST_F(MazeTest, OneMoveStepFollowsTheTable) {
    // Speed 6: a 0.02 s step goes 0.12 cells.
    const MoveCase cases[] = {
        {"up into a wall stays", {"..#..", ".....", "....."}, 2, 1, Dir::Up, 0.02f, 2, 1, false},
        {"up into an open cell", {".....", ".....", "....."}, 2, 1, Dir::Up, 0.02f, 2, 1.12f, true},
        {"between two centres nothing is checked", {"..#..", ".....", "....."}, 2, 1.5f, Dir::Up, 0.02f, 2, 1.62f, true},
        {"right into a wall stops at the centre", {".....", ".#...", "....."}, 0, 1, Dir::Right, 0.02f, 0, 1, false},
        {"left into an open cell", {".....", ".....", "....."}, 2, 1, Dir::Left, 0.02f, 1.88f, 1, true},
        {"down into a wall keeps the row", {".....", ".....", "..#.."}, 2, 1, Dir::Down, 0.02f, 2, 1, false},
        {"down from a border reaches the centre on a wall", {".....", ".....", "..#.."}, 2, 1.05f, Dir::Down, 0.02f, 2, 1, false},
        // Almost in line with a side corridor: pulled onto its column.
        {"up, almost aligned, snaps forward", {"#....", ".....", "....."}, 0.95f, 1, Dir::Up, 0.02f, 1, 1.12f, true},
        // Straddling when the step began: snapped, but this step stops at the centre.
        {"up, just past a column, snaps back and waits", {"#.#..", ".....", "....."}, 1.05f, 1, Dir::Up, 0.02f, 1, 1, false},
        {"down, almost aligned, snaps forward", {".....", ".....", "#...."}, 0.95f, 1, Dir::Down, 0.02f, 1, 0.88f, true},
        {"right, almost aligned, snaps up and waits", {".....", ".....", "..#.."}, 1, 0.95f, Dir::Right, 0.02f, 1, 1, false},
        {"left, just past a row, snaps back", {".#...", ".....", "....."}, 2, 1.05f, Dir::Left, 0.02f, 1.88f, 1, true},
        // Straddling two rows: both cells of the next column must be open.
        {"left while straddling a wall", {".....", "#....", "....."}, 1, 0.5f, Dir::Left, 0.02f, 1, 0.5f, false},
        {"left while straddling two open cells", {".....", ".....", "....."}, 1, 0.5f, Dir::Left, 0.02f, 0.88f, 0.5f, true},
        {"up while straddling a wall", {"#....", ".....", "....."}, 0.5f, 1, Dir::Up, 0.02f, 0.5f, 1, false},
        {"no direction moves nothing", {".....", ".....", "....."}, 2, 1, Dir::None, 0.02f, 2, 1, false},
    };
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(c.name);
        MazeComponent* e = Lone(Parse(c.grid), Kind::None, c.c, c.r);
        EXPECT_EQ(e->Move(c.direction, c.dt), c.result);
        EXPECT_NEAR(e->column, c.endC, 1e-4f);
        EXPECT_NEAR(e->row, c.endR, 1e-4f);
        // The node stands where the cell position says.
        EXPECT_NEAR(e->transform()->localPosition().x, board->MazeToWorldPosition(e->column, e->row).x, 1e-4f);
        EXPECT_NEAR(e->transform()->localPosition().y, board->MazeToWorldPosition(e->column, e->row).y, 1e-4f);
        board->entities.clear();
    }
}

TEST_F(MazeTest, AFrameIsWalkedInStepsAndTheFirstBlockedStepEndsIt) {
    const Grid open = Parse({".", ".", ".", ".", ".", ".", ".", "."});
    MazeComponent* e = Lone(open, Kind::None, 0, 0);
    // 0.05 s: 0.02 + 0.02 + 0.01.
    FrameTime(0.05f);
    EXPECT_TRUE(e->Move(Dir::Up));
    EXPECT_NEAR(e->row, 0.3f, 1e-4f);
    // A frame longer than a second counts as one second.
    e->SetPosition(0, 0);
    e->speed = 1.0f;
    FrameTime(1.5f);
    EXPECT_TRUE(e->Move(Dir::Up));
    EXPECT_NEAR(e->row, 1.0f, 1e-3f);
    // A frame of no time moves nothing and is no failure.
    FrameTime(0.0f);
    EXPECT_TRUE(e->Move(Dir::Up));
    EXPECT_NEAR(e->row, 1.0f, 1e-3f);

    // One long step would jump the wall at row 1; the steps stop in front of it.
    board->entities.clear();
    MazeComponent* fast = Lone(Parse({".", ".", "#", "."}), Kind::None, 0, 0);
    fast->speed = 40.0f;
    FrameTime(0.05f);
    EXPECT_FALSE(fast->Move(Dir::Up));
    EXPECT_FLOAT_EQ(fast->row, 0.0f);
    // The first step already failed: nothing after it ran.
    FrameTime(0.05f);
    EXPECT_FALSE(fast->Move(Dir::Up));
    EXPECT_FLOAT_EQ(fast->row, 0.0f);
}

TEST_F(MazeTest, AlignmentStopsAtTheNextHalfCellMark) {
    struct Case {
        Dir direction;
        float from, step;
        float to;
        bool result;
    };
    // Speed 6: steps of 0.4 and 0.1 cells.
    const Case cases[] = {
        {Dir::Up, 3.2f, 0.4f, 3.5f, false},    {Dir::Up, 3.2f, 0.1f, 3.3f, true},
        {Dir::Down, 3.2f, 0.4f, 3.0f, false},  {Dir::Down, 3.7f, 0.1f, 3.6f, true},
        {Dir::Right, 3.7f, 0.4f, 4.0f, false}, {Dir::Left, 3.7f, 0.4f, 3.5f, false},
        // On a mark nothing moves.
        {Dir::Up, 3.5f, 0.4f, 3.5f, true},     {Dir::Left, 3.0f, 0.4f, 3.0f, true},
    };
    const Grid g = Parse({"......", "......", "......", "......", "......", "......"});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.direction)) + " from " + std::to_string(c.from));
        const bool vertical = c.direction == Dir::Up || c.direction == Dir::Down;
        MazeComponent* e = Lone(g, Kind::None, vertical ? 1.0f : c.from, vertical ? c.from : 1.0f);
        EXPECT_EQ(e->MoveAlignPosition(c.direction, c.step / 6.0f), c.result);
        EXPECT_NEAR(vertical ? e->row : e->column, c.to, 1e-4f);
        EXPECT_FLOAT_EQ(vertical ? e->column : e->row, 1.0f);
        board->entities.clear();
    }
    MazeComponent* e = Lone(g, Kind::None, 1.2f, 1.0f);
    EXPECT_FALSE(e->MoveAlignPosition(Dir::None, 0.1f));
}

TEST_F(MazeTest, ACellIsEmptyOnlyInsideTheGridOnItsWalkMap) {
    MazeComponent* e = Lone(Parse({".#.", "..."}), Kind::None);
    EXPECT_TRUE(e->IsCellEmpty(0, 0));
    EXPECT_TRUE(e->IsCellEmpty(0, 1));
    EXPECT_FALSE(e->IsCellEmpty(1, 1));
    for (auto [c, r] : {std::pair{-1, 0}, {0, -1}, {3, 0}, {0, 2}, {-1, -1}}) EXPECT_FALSE(e->IsCellEmpty(c, r)) << c << " " << r;
    e->map.reset();
    EXPECT_FALSE(e->IsCellEmpty(0, 0));
    EXPECT_FALSE(e->IsWalkable(0.1f, 0, Dir::Right));
}

TEST_F(MazeTest, WhoBlocksWhom) {
    const Grid g = Parse({"....."});
    const Kind kinds[] = {Kind::None, Kind::Collision, Kind::Solve, Kind::Hero, Kind::Enemy, Kind::Trail};
    for (Kind mover : {Kind::Hero, Kind::Enemy, Kind::Trail, Kind::None}) {
        for (Kind other : kinds) {
            SCOPED_TRACE(std::to_string(static_cast<int>(mover)) + " meets " + std::to_string(static_cast<int>(other)));
            const bool blocks = other != Kind::Solve && !(mover == Kind::Hero && other == Kind::Trail) &&
                                !(mover == Kind::Hero && other == Kind::Hero);
            MazeComponent* m = Lone(g, mover, 1.2f, 0);
            MazeComponent* o = Lone(g, other, 2, 0);
            EXPECT_EQ(!m->IsWalkable(1.32f, 0, Dir::Right), blocks);
            // Only what lies ahead blocks.
            EXPECT_TRUE(m->IsWalkable(1.08f, 0, Dir::Left));
            // Nor what is a cell or more away.
            EXPECT_TRUE(m->IsWalkable(1.0f, 0, Dir::Right));
            // A trigger never blocks, nor an entity with its collision off.
            o->trigger = true;
            EXPECT_TRUE(m->IsWalkable(1.32f, 0, Dir::Right));
            o->trigger = false;
            o->mazeCollisionEnabled = false;
            EXPECT_TRUE(m->IsWalkable(1.32f, 0, Dir::Right));
            board->entities.clear();
        }
    }
    // A copy blocks by the flag of the entity it copies, not by its own.
    MazeComponent* m = Lone(g, Kind::Enemy, 1.2f, 0);
    MazeComponent* original = Lone(g, Kind::Collision, 4, 0);
    MazeComponent* copy = Lone(g, Kind::Collision, 2, 0);
    copy->cloneOf = original;
    EXPECT_FALSE(m->IsWalkable(1.32f, 0, Dir::Right));
    original->mazeCollisionEnabled = false;
    EXPECT_TRUE(m->IsWalkable(1.32f, 0, Dir::Right));
    copy->mazeCollisionEnabled = false;
    original->mazeCollisionEnabled = true;
    EXPECT_FALSE(m->IsWalkable(1.32f, 0, Dir::Right));
    // A destroyed entity is passed over.
    Engine::DestroyImmediate(original->gameObject());
    Engine::DestroyImmediate(copy->gameObject());
    EXPECT_TRUE(m->IsWalkable(1.32f, 0, Dir::Right));
}

}  // namespace
