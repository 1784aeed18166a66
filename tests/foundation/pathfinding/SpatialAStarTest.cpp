/*
 * Checks the A* grid search against an independent breadth-first search on random maps, and
 * against hand-worked results on small ones. Grid turns rows of text into columns of cell
 * pointers, a finder is built on those columns, and Search hands its context pointer on to the
 * cells it asks. Cells refuse diagonal passage, so path lengths can be compared with a
 * four-neighbour search. A derived finder opens up the node costs left by the last search and can
 * switch the estimate off.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "foundation/pathfinding/SpatialAStar.h"

namespace {

// Cells reach this through the pointer given to Search, so a test can prove that a search ended
// without asking a single cell.
struct Context {
    int consulted = 0;
};

struct Cell : Pathfinding::IPathNode<Context*> {
    Cell(int inX, int inY, float inFactor) : x(inX), y(inY), factor(inFactor) {}
    // One number carries both answers: 0 blocks the cell, and a larger value multiplies the cost
    // of stepping onto it.
    float IsWalkable(Context* const& inContext) override {
        ++inContext->consulted;
        return factor;
    }
    bool CanPassDiagonally(Context* const&) override { return false; }
    int x, y;
    float factor;
};

using Finder = Pathfinding::SpatialAStar<Cell, Context*>;

// Rows of text, row index = y: '#' blocked, '.' factor 1, a digit that factor.
struct Grid {
    explicit Grid(const std::vector<std::string>& rows) {
        // The first row sets the width, so the later rows must be at least as long.
        int width = rows.empty() ? 0 : int(rows[0].size());
        columns.resize(size_t(width));
        for (int y = 0; y < int(rows.size()); ++y)
            for (int x = 0; x < width; ++x) {
                char c = rows[size_t(y)][size_t(x)];
                cells.push_back(std::make_unique<Cell>(x, y, c == '#' ? 0.f : c == '.' ? 1.f : float(c - '0')));
                // Rows are read from y = 0 downwards, so each column receives its cells in y order
                // and columns[x][y] is the cell at x, y.
                columns[size_t(x)].push_back(cells.back().get());
            }
    }
    // Owns the cells. The columns, and the paths a finder returns, only point at them, so the grid
    // must outlive their use.
    std::vector<std::unique_ptr<Cell>> cells;
    std::vector<std::vector<Cell*>> columns;  // [x][y]
};

// Reaches the finder's nodes and counts how large its open set grows.
struct ProbedFinder : Finder {
    using Finder::Finder;
    // Nodes keep their costs after a search, which lets tests read them here. The coordinates are
    // not checked.
    PathNode& At(int x, int y) { return m_SearchSpace[size_t(x)][size_t(y)]; }
    float Distance(int ax, int ay, int bx, int by) { return NeighborDistance(&At(ax, ay), &At(bx, by)); }
    // The qualified call goes past the override below, so zeroHeuristic and mostOpen play no part
    // in it.
    float Estimate(int ax, int ay, int bx, int by) { return Finder::Heuristic(&At(ax, ay), &At(bx, by)); }
    bool zeroHeuristic = false;
    int mostOpen = 0;

protected:
    float Heuristic(PathNode* inStart, PathNode* inEnd) override {
        // The search asks for estimates as it goes, so sampling the open set here catches its
        // growth without a hook in the search itself.
        if (m_OpenSet.count > mostOpen) mostOpen = m_OpenSet.count;
        return zeroHeuristic ? 0.f : Finder::Heuristic(inStart, inEnd);
    }
};

// Steps of the shortest four-neighbour path, or -1. The start itself need not be walkable.
int BreadthFirst(const std::vector<std::vector<Cell*>>& grid, int sx, int sy, int ex, int ey) {
    int w = int(grid.size()), h = w ? int(grid[0].size()) : 0;
    // Cell x, y is stored at x * h + y, so with h = 3 the cell 2, 1 is entry 7. The value -1 means
    // not reached yet.
    std::vector<int> dist(size_t(w * h), -1);
    std::deque<std::pair<int, int>> queue{{sx, sy}};
    dist[size_t(sx * h + sy)] = 0;
    while (!queue.empty()) {
        auto [x, y] = queue.front();
        queue.pop_front();
        // Cells leave the queue in order of distance, so the first arrival at the end is the
        // shortest.
        if (x == ex && y == ey) return dist[size_t(x * h + y)];
        const int steps[4][2] = {{0, -1}, {-1, 0}, {1, 0}, {0, 1}};
        for (auto& s : steps) {
            int nx = x + s[0], ny = y + s[1];
            // The bounds tests must come first, because the index into dist is only valid inside
            // the grid.
            if (nx < 0 || ny < 0 || nx >= w || ny >= h || dist[size_t(nx * h + ny)] >= 0) continue;
            // Only neighbours are tested, never the start, which is how a blocked start can still
            // be left.
            if (grid[size_t(nx)][size_t(ny)]->factor == 0) continue;
            // The distance is set when a cell is queued, not when it is taken out, so no cell is
            // queued twice.
            dist[size_t(nx * h + ny)] = dist[size_t(x * h + y)] + 1;
            queue.emplace_back(nx, ny);
        }
    }
    return -1;
}

// A path runs from start to end by side steps over walkable cells (the start excepted).
void ExpectSoundPath(const std::list<Cell*>& path, int sx, int sy, int ex, int ey) {
    // Leaves this helper before front() and back() are called on an empty list, which would be
    // undefined.
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.front()->x, sx);
    EXPECT_EQ(path.front()->y, sy);
    EXPECT_EQ(path.back()->x, ex);
    EXPECT_EQ(path.back()->y, ey);
    const Cell* previous = nullptr;
    for (const Cell* cell : path) {
        if (previous) {
            // A sum of 1 rules out diagonal steps, jumps and the same cell twice in a row.
            EXPECT_EQ(std::abs(cell->x - previous->x) + std::abs(cell->y - previous->y), 1);
            EXPECT_NE(cell->factor, 0.f) << cell->x << "," << cell->y;
        }
        previous = cell;
    }
}

TEST(SpatialAStarTest, RandomGridsGiveBreadthFirstLengths) {
    std::mt19937 rng(20261228);
    int reachable = 0, unreachable = 0;
    for (int round = 0; round < 120; ++round) {
        // Width and height are drawn separately, so most grids are not square and a mix-up of x
        // and y would show.
        int w = std::uniform_int_distribution<int>(2, 28)(rng), h = std::uniform_int_distribution<int>(2, 28)(rng);
        double blocked = std::uniform_real_distribution<double>(0.0, 0.4)(rng);
        std::vector<std::string> rows(size_t(h), std::string(size_t(w), '.'));
        for (auto& row : rows)
            for (char& c : row)
                if (std::bernoulli_distribution(blocked)(rng)) c = '#';
        Grid grid(rows);
        Finder finder(grid.columns);
        Context context;
        // Several searches on one finder: nothing of one search may leak into the next.
        for (int search = 0; search < 8; ++search) {
            int sx = std::uniform_int_distribution<int>(0, w - 1)(rng), sy = std::uniform_int_distribution<int>(0, h - 1)(rng);
            int ex = std::uniform_int_distribution<int>(0, w - 1)(rng), ey = std::uniform_int_distribution<int>(0, h - 1)(rng);
            // A search from a cell to itself has its own tests below and would only inflate the
            // count of reachable pairs.
            if (sx == ex && sy == ey) continue;
            int expected = BreadthFirst(grid.columns, sx, sy, ex, ey);
            auto path = finder.Search(sx, sy, ex, ey, &context);
            SCOPED_TRACE("round " + std::to_string(round) + " search " + std::to_string(search));
            if (expected < 0) {
                EXPECT_FALSE(path.has_value());
                ++unreachable;
            } else {
                ASSERT_TRUE(path.has_value());
                // The path lists the start as well, so it has one cell more than it has steps.
                EXPECT_EQ(int(path->size()) - 1, expected);
                ExpectSoundPath(*path, sx, sy, ex, ey);
                ++reachable;
            }
        }
    }
    // The seed must exercise both outcomes.
    EXPECT_GT(reachable, 300);
    // At most 120 * 8 = 960 searches are counted, less the pairs skipped above.
    EXPECT_GT(unreachable, 30);
}

struct EdgeCase {
    const char* name;
    std::vector<std::string> rows;
    int sx, sy, ex, ey;
    int cells;  // length of the path, 0 for none
};

class SpatialAStarEdgeTest : public testing::TestWithParam<EdgeCase> {};

TEST_P(SpatialAStarEdgeTest, FindsThePathOrNone) {
    const EdgeCase& c = GetParam();
    Grid grid(c.rows);
    Finder finder(grid.columns);
    Context context;
    auto path = finder.Search(c.sx, c.sy, c.ex, c.ey, &context);
    if (c.cells == 0) {
        EXPECT_FALSE(path.has_value());
        return;
    }
    ASSERT_TRUE(path.has_value());
    EXPECT_EQ(int(path->size()), c.cells);
    ExpectSoundPath(*path, c.sx, c.sy, c.ex, c.ey);
}

// Lengths count cells, not steps. AroundAWall goes 2 down, 4 across and 2 up, which is 8 steps and
// 9 cells. In SameBlockedCell the one blocked cell is its own path, while a blocked end reached
// from elsewhere gives none.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpatialAStarEdgeTest,
    testing::Values(EdgeCase{"SameCell", {"...", "...", "..."}, 1, 1, 1, 1, 1},
                    EdgeCase{"SameBlockedCell", {"#"}, 0, 0, 0, 0, 1},
                    EdgeCase{"BlockedEnd", {"...", "...", "..#"}, 0, 0, 2, 2, 0},
                    EdgeCase{"OpenThreeByThree", {"...", "...", "..."}, 0, 0, 2, 2, 5},
                    EdgeCase{"BlockedStartLeaves", {"#..", "...", "..."}, 0, 0, 2, 2, 5},
                    EdgeCase{"WalledOff", {".#.", ".#.", ".#."}, 0, 0, 2, 0, 0},
                    EdgeCase{"AroundAWall", {"..#..", "..#..", "....."}, 0, 0, 4, 0, 9},
                    EdgeCase{"CostlyCellIsStillTheOnlyWay", {".9."}, 0, 0, 2, 0, 3}),
    [](const testing::TestParamInfo<EdgeCase>& info) { return std::string(info.param.name); });

TEST(SpatialAStarTest, SameCellConsultsNoCell) {
    Grid grid({"..", ".."});
    Finder finder(grid.columns);
    Context context;
    auto path = finder.Search(1, 0, 1, 0, &context);
    ASSERT_TRUE(path.has_value());
    ASSERT_EQ(path->size(), 1u);
    EXPECT_EQ(path->front(), grid.columns[1][0]);
    // The answer comes before any factor is read, which is why a blocked cell still has a path to
    // itself.
    EXPECT_EQ(context.consulted, 0);
}

TEST(SpatialAStarTest, CostFactorScalesStepAndEstimate) {
    Grid grid({".3.."});
    ProbedFinder finder(grid.columns);
    Context context;
    // Stepping onto the cell with factor 3 costs 1 * 3. Its estimate is the 2 steps left times the
    // same factor, 6, so F is 3 + 6 = 9.
    ASSERT_TRUE(finder.Search(0, 0, 3, 0, &context).has_value());
    auto& costly = finder.At(1, 0);
    EXPECT_FLOAT_EQ(costly.walkableFactor, 3);
    EXPECT_FLOAT_EQ(costly.G, 3);
    EXPECT_FLOAT_EQ(costly.H, 3 * 2);
    EXPECT_FLOAT_EQ(costly.F, 9);
    // The 3 already paid plus a plain step of 1. The estimate is scaled by this node's own factor,
    // so it drops to 1.
    EXPECT_FLOAT_EQ(finder.At(2, 0).G, 4);
    EXPECT_FLOAT_EQ(finder.At(2, 0).H, 1);
}

TEST(SpatialAStarTest, DistancesAndEstimate) {
    Grid grid({"....", "....", "...."});
    ProbedFinder finder(grid.columns);
    EXPECT_FLOAT_EQ(finder.Distance(1, 1, 1, 1), 0);
    EXPECT_FLOAT_EQ(finder.Distance(1, 1, 2, 1), 1);
    EXPECT_FLOAT_EQ(finder.Distance(1, 1, 2, 2), Finder::SQRT_2);
    // Cells three apart are not neighbours, and this is an error and not a long distance.
    EXPECT_THROW(finder.Distance(0, 0, 3, 0), std::runtime_error);
    // The estimate is 3 across plus 2 down, without diagonal shortcuts, and is the same in both
    // directions.
    EXPECT_FLOAT_EQ(finder.Estimate(0, 0, 3, 2), 5);
    EXPECT_FLOAT_EQ(finder.Estimate(3, 2, 0, 0), 5);
}

TEST(SpatialAStarTest, OutsideCoordinatesGiveNoPath) {
    Grid grid({"...", "..."});  // 3 wide, 2 high
    Finder finder(grid.columns);
    Context context;
    struct Points { int sx, sy, ex, ey; };
    // The grid is wider than high on purpose: a check that swapped the sides would accept y = 2.
    // The last two pairs have equal ends, so the answer for a same-cell search must not come
    // before the bounds check.
    for (Points p : {Points{-1, 0, 2, 1}, Points{0, -1, 2, 1}, Points{3, 0, 0, 0}, Points{0, 2, 0, 0},
                     Points{0, 0, -1, 0}, Points{0, 0, 0, 2}, Points{0, 0, 3, 1}, Points{5, 5, 5, 5},
                     Points{-1, -1, -1, -1}}) {
        EXPECT_FALSE(finder.Search(p.sx, p.sy, p.ex, p.ey, &context).has_value())
            << p.sx << "," << p.sy << " -> " << p.ex << "," << p.ey;
    }
    EXPECT_EQ(context.consulted, 0);
    // The refused searches leave the finder usable.
    EXPECT_TRUE(finder.Search(0, 0, 2, 1, &context).has_value());

    Grid empty({});
    Finder none(empty.columns);
    EXPECT_EQ(none.Width, 0);
    EXPECT_FALSE(none.Search(0, 0, 0, 0, &context).has_value());
}

TEST(SpatialAStarTest, GridSizeAndMissingCells) {
    Grid grid({"....", "...."});
    Finder finder(grid.columns);
    EXPECT_EQ(finder.Width, 4);
    EXPECT_EQ(finder.Height, 2);
    EXPECT_EQ(finder.SearchSpace[3][1], grid.columns[3][1]);

    // A copy of the pointers, so the holes made here do not reach the grid or the finder built on
    // it.
    auto holed = grid.columns;
    holed[2][1] = nullptr;
    EXPECT_THROW(Finder{holed}, std::invalid_argument);
    auto jagged = grid.columns;
    jagged[1].pop_back();
    EXPECT_THROW(Finder{jagged}, std::invalid_argument);
}

// An open set larger than the heap's first block of slots.
TEST(SpatialAStarTest, OpenSetPastTheHeapsFirstSize) {
    const int n = 601;
    Grid grid(std::vector<std::string>(size_t(n), std::string(size_t(n), '.')));
    ProbedFinder finder(grid.columns);
    // Without an estimate the search spreads evenly around the start. At distance d the edge of
    // that area has 4 * d cells, so it passes 1025 well before the border, which is 300 steps
    // away.
    finder.zeroHeuristic = true;
    Context context;
    auto path = finder.Search(n / 2, n / 2, n - 1, 0, &context);
    EXPECT_GT(finder.mostOpen, 1025);
    ASSERT_TRUE(path.has_value());
    // From 300, 300 to 600, 0 is 300 steps across and 300 up, which is 600 or n - 1.
    EXPECT_EQ(int(path->size()) - 1, n - 1);
    ExpectSoundPath(*path, n / 2, n / 2, n - 1, 0);
}

}  // namespace
