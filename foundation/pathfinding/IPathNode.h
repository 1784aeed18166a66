#pragma once

namespace Pathfinding {

// What a grid cell tells the path finder; the context is whatever the caller searches with.
template <typename TUserContext>
class IPathNode {
public:
    virtual ~IPathNode() = default;

    // 0: the cell cannot be entered. Otherwise the cell's cost factor.
    virtual float IsWalkable(const TUserContext& inContext) = 0;
    virtual bool CanPassDiagonally(const TUserContext& inContext) = 0;
};

}  // namespace Pathfinding
