/*
 * Finds a route between two cells by A*, over path nodes that wrap the caller's cells and carry
 * the costs of the current search. Search pops the cheapest open node from a heap, closes it, and
 * opens or improves its side neighbours until the end node comes out or nothing is left open.
 * Coordinate maps tell whether a node is open or closed, and a table of predecessors yields the
 * route. This state belongs to the finder and is reused by the next search, so one finder serves
 * one search at a time.
 */
#pragma once

#include <algorithm>
#include <array>
#include <concepts>
#include <cstdint>
#include <cstdlib>
#include <list>
#include <optional>
#include <stdexcept>
#include <vector>

#include "foundation/pathfinding/IPathNode.h"
#include "foundation/pathfinding/IndexedObject.h"
#include "foundation/pathfinding/PriorityQueue.h"

namespace Pathfinding {

// A* over a rectangular grid of the caller's cells, moving to the four side neighbours. The
// grid is indexed [x][y]; the finder keeps pointers to the cells, which must outlive it. Every
// buffer is made once, so a search allocates nothing but its result.
template <typename TPathNode, typename TUserContext>
    requires std::derived_from<TPathNode, IPathNode<TUserContext>>
class SpatialAStar {
public:
    // Search state for one cell. Since a node is also an IComparer, one shared instance can order
    // the others; the index inherited from IndexedObject lets the heap move a node whose F
    // changed.
    class PathNode : public IndexedObject, public IComparer<PathNode> {
    public:
        static PathNode Comparer;

        // constexpr lets Comparer be initialised at compile time, so a finder built during static
        // initialisation already gets a usable comparer.
        constexpr PathNode(int32_t inX, int32_t inY, TPathNode* inUserContext)
            : UserContext(inUserContext), X(inX), Y(inY) {}

        float IsWalkable(const TUserContext& inContext) {
            walkableFactor = UserContext->IsWalkable(inContext);
            return walkableFactor;
        }
        bool CanPassDiagonally(const TUserContext& inContext) { return UserContext->CanPassDiagonally(inContext); }

        int Compare(const PathNode* x, const PathNode* y) const override {
            if (x->F < y->F) return -1;
            if (x->F > y->F) return 1;
            return 0;
        }

        TPathNode* UserContext;
        float G = 0;
        float H = 0;
        float F = 0;
        float walkableFactor = 0;
        int32_t X;
        int32_t Y;
    };

    // Membership of path nodes by their coordinates: one array read per test.
    class OpenCloseMap {
    public:
        OpenCloseMap(int32_t inWidth, int32_t inHeight)
            : map(static_cast<size_t>(inWidth) * static_cast<size_t>(inHeight), nullptr),
              width(inWidth), height(inHeight) {}

        // Adding a node already present, or removing one absent, leaves the count alone.
        void Add(PathNode* node) {
            PathNode*& slot = Slot(node->X, node->Y);
            if (!slot) ++count;
            slot = node;
        }
        void Remove(PathNode* node) {
            PathNode*& slot = Slot(node->X, node->Y);
            if (slot) --count;
            slot = nullptr;
        }
        bool Contains(const PathNode* node) const { return (*this)(node->X, node->Y) != nullptr; }

        PathNode* operator()(int32_t x, int32_t y) const { return map[Offset(x, y)]; }
        PathNode* operator[](const PathNode* node) const { return (*this)(node->X, node->Y); }

        bool IsEmpty() const { return count == 0; }
        void Clear() {
            std::fill(map.begin(), map.end(), nullptr);
            count = 0;
        }

        std::vector<PathNode*> map;
        int32_t width;
        int32_t height;
        int32_t count = 0;

    private:
        size_t Offset(int32_t x, int32_t y) const {
            // Columns lie one after another: with height 5, (2, 3) maps to 2 * 5 + 3 = 13.
            // Coordinates must be inside the grid, as (2, 5) would land on (3, 0).
            return static_cast<size_t>(x) * static_cast<size_t>(height) + static_cast<size_t>(y);
        }
        PathNode*& Slot(int32_t x, int32_t y) { return map[Offset(x, y)]; }
    };

    static constexpr float SQRT_2 = 1.4142135f;

    // Fails with std::invalid_argument when a cell is missing or the rows differ in length.
    explicit SpatialAStar(const std::vector<std::vector<TPathNode*>>& inGrid)
        : SearchSpace(CheckedGrid(inGrid)),
          Width(static_cast<int32_t>(inGrid.size())),
          Height(inGrid.empty() ? 0 : static_cast<int32_t>(inGrid[0].size())),
          m_ClosedSet(Width, Height),
          m_OpenSet(Width, Height),
          m_OrderedOpenSet(PathNode::Comparer),
          m_CameFrom(static_cast<size_t>(Width), std::vector<PathNode*>(static_cast<size_t>(Height), nullptr)),
          m_RuntimeGrid(Width, Height) {
        // All nodes are built before a search takes their addresses. The columns must not grow
        // later, or the pointers in the maps, the heap and m_CameFrom would dangle.
        m_SearchSpace.reserve(static_cast<size_t>(Width));
        for (int32_t x = 0; x < Width; ++x) {
            std::vector<PathNode>& column = m_SearchSpace.emplace_back();
            column.reserve(static_cast<size_t>(Height));
            for (int32_t y = 0; y < Height; ++y) column.emplace_back(x, y, inGrid[static_cast<size_t>(x)][static_cast<size_t>(y)]);
        }
    }
    virtual ~SpatialAStar() = default;

    // The nodes point into the finder's own arrays.
    SpatialAStar(const SpatialAStar&) = delete;
    SpatialAStar& operator=(const SpatialAStar&) = delete;

    // The cells from start to end inclusive; nullopt when the end cannot be reached or either
    // point lies outside the grid.
    std::optional<std::list<TPathNode*>> Search(int32_t startX, int32_t startY, int32_t endX, int32_t endY,
                                                const TUserContext& inUserContext) {
        if (!Inside(startX, startY) || !Inside(endX, endY)) return std::nullopt;
        PathNode* startNode = &Node(startX, startY);
        PathNode* endNode = &Node(endX, endY);
        if (startNode == endNode) return std::list<TPathNode*>{startNode->UserContext};

        // A search that found its end leaves nodes in the open set and the heap, so both are
        // emptied first. Old G, H and F values may stay, because they are read only for nodes
        // opened in this search.
        m_ClosedSet.Clear();
        m_OpenSet.Clear();
        m_RuntimeGrid.Clear();
        m_OrderedOpenSet.Clear();
        for (std::vector<PathNode*>& column : m_CameFrom) std::fill(column.begin(), column.end(), nullptr);

        // The start gets no predecessor: it is popped first and closed before its neighbours are
        // examined. Its null entry in m_CameFrom is what ends ReconstructPath.
        startNode->G = 0;
        startNode->H = Heuristic(startNode, endNode);
        startNode->F = startNode->H;
        m_OpenSet.Add(startNode);
        m_OrderedOpenSet.Push(startNode);
        m_RuntimeGrid.Add(startNode);

        // m_OpenSet and the heap hold the same nodes whenever this test runs, so Pop returns a
        // node here and not null.
        while (!m_OpenSet.IsEmpty()) {
            PathNode* x = m_OrderedOpenSet.Pop();
            // The end counts once it is popped, not when first seen, so a cheaper way into it can
            // still replace its predecessor meanwhile.
            if (x == endNode) return ReconstructPath(endNode);
            m_OpenSet.Remove(x);
            m_ClosedSet.Add(x);

            int32_t found = StoreNeighborNodes(x);
            for (int32_t i = 0; i < found; ++i) {
                PathNode* y = neighborNodes[static_cast<size_t>(i)];
                // IsWalkable has to run before the cost lines because it refreshes walkableFactor
                // for this context. Closed nodes are not opened again.
                if (y->IsWalkable(inUserContext) == 0 || m_ClosedSet.Contains(y)) continue;

                // Entering y costs the step length times y's own factor: from a G of 3, a side
                // step into a cell of factor 2 gives 5. An equal cost does not replace an earlier
                // one.
                float tentative = x->G + NeighborDistance(x, y) * y->walkableFactor;
                bool isNew = !m_OpenSet.Contains(y);
                if (isNew) {
                    m_OpenSet.Add(y);
                } else if (!(tentative < y->G)) {
                    continue;
                }

                m_CameFrom[static_cast<size_t>(y->X)][static_cast<size_t>(y->Y)] = x;
                if (!m_RuntimeGrid.Contains(y)) m_RuntimeGrid.Add(y);
                y->G = tentative;
                y->H = Heuristic(y, endNode) * y->walkableFactor;
                y->F = y->G + y->H;
                // F must be final by now, since both calls sift by it. A node already open is
                // moved with Update; a second Push would leave two entries sharing one index.
                if (isNew)
                    m_OrderedOpenSet.Push(y);
                else
                    m_OrderedOpenSet.Update(y);
            }
        }
        return std::nullopt;
    }

    // These three must stay declared ahead of the maps: members are initialised in declaration
    // order, so the grid is checked first and the maps then get their size.
    const std::vector<std::vector<TPathNode*>> SearchSpace;
    const int32_t Width;
    const int32_t Height;

protected:
    // Counts steps along the axes, matching the four-way movement: (1, 2) to (4, 0) gives 3 + 2 =
    // 5.
    virtual float Heuristic(PathNode* inStart, PathNode* inEnd) {
        return static_cast<float>(std::abs(inStart->X - inEnd->X) + std::abs(inStart->Y - inEnd->Y));
    }

    // Fails with std::runtime_error for nodes further apart than a diagonal step.
    virtual float NeighborDistance(PathNode* inStart, PathNode* inEnd) {
        switch (std::abs(inStart->X - inEnd->X) + std::abs(inStart->Y - inEnd->Y)) {
            case 0: return 0;
            case 1: return 1;
            case 2: return SQRT_2;
            default: throw std::runtime_error("SpatialAStar: nodes are not neighbours");
        }
    }

    OpenCloseMap m_ClosedSet;
    OpenCloseMap m_OpenSet;
    PriorityQueue<PathNode> m_OrderedOpenSet;
    // Indexed [x][y] by the node reached; the value is the node it was reached from, null for the
    // start and for nodes not opened.
    std::vector<std::vector<PathNode*>> m_CameFrom;
    OpenCloseMap m_RuntimeGrid;
    std::vector<std::vector<PathNode>> m_SearchSpace;
    std::array<PathNode*, 8> neighborNodes{};

private:
    static const std::vector<std::vector<TPathNode*>>& CheckedGrid(const std::vector<std::vector<TPathNode*>>& inGrid) {
        // An empty grid skips the loop, so inGrid[0] is not touched; Inside then refuses every
        // point and Search gives nullopt.
        for (const std::vector<TPathNode*>& column : inGrid) {
            if (column.size() != inGrid[0].size()) throw std::invalid_argument("SpatialAStar: the grid is not rectangular");
            for (TPathNode* cell : column)
                if (!cell) throw std::invalid_argument("SpatialAStar: a grid cell is missing");
        }
        return inGrid;
    }

    bool Inside(int32_t x, int32_t y) const { return x >= 0 && x < Width && y >= 0 && y < Height; }
    PathNode& Node(int32_t x, int32_t y) { return m_SearchSpace[static_cast<size_t>(x)][static_cast<size_t>(y)]; }

    // Above, left, right, below; the ones inside the grid.
    int32_t StoreNeighborNodes(PathNode* inAround) {
        static constexpr int32_t kSteps[4][2] = {{0, -1}, {-1, 0}, {1, 0}, {0, 1}};
        int32_t found = 0;
        for (const auto& step : kSteps) {
            int32_t nx = inAround->X + step[0], ny = inAround->Y + step[1];
            // Entries are packed from the front: in a larger grid the corner (0, 0) stores right,
            // then below, and returns 2.
            if (Inside(nx, ny)) neighborNodes[static_cast<size_t>(found++)] = &Node(nx, ny);
        }
        return found;
    }

    std::list<TPathNode*> ReconstructPath(PathNode* endNode) const {
        std::list<TPathNode*> path;
        // Walks back from the end and adds at the front to restore the order: for a route A, B, C
        // it places B, then A before it, and C last.
        for (PathNode* p = m_CameFrom[static_cast<size_t>(endNode->X)][static_cast<size_t>(endNode->Y)]; p;
             p = m_CameFrom[static_cast<size_t>(p->X)][static_cast<size_t>(p->Y)])
            path.push_front(p->UserContext);
        path.push_back(endNode->UserContext);
        return path;
    }
};

// The shared comparer: a node at (0, 0) without a cell.
template <typename TPathNode, typename TUserContext>
    requires std::derived_from<TPathNode, IPathNode<TUserContext>>
typename SpatialAStar<TPathNode, TUserContext>::PathNode SpatialAStar<TPathNode, TUserContext>::PathNode::Comparer{0, 0, nullptr};

}  // namespace Pathfinding
