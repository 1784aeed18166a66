#pragma once

#include <cstdint>

namespace Pathfinding {

// An item that knows its own slot in a PriorityQueue, so that re-positioning needs no search.
class IndexedObject {
public:
    // Current position in the heap; -1 while the item is in none.
    int32_t index = -1;
};

}  // namespace Pathfinding
