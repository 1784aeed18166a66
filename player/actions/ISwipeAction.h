#pragma once

#include <cstdint>

namespace ZozuVeradi::Actions {

// A page's swipe action as the page-turn buttons see it: they inject a swipe into the first
// active one of the current page. A scrolling strip stops the gestures while it is dragged.
class ISwipeAction {
public:
    enum class Direction : int32_t { Up = 0, Down = 1, Left = 2, Right = 3 };

    virtual ~ISwipeAction() = default;
    // Set from the action's start until it stops playing or is reset.
    virtual bool IsActive() const = 0;
    // Fires the exit point named after the direction, when the action has one.
    virtual void Swipe(Direction direction) = 0;
    // Abandons a gesture in progress (clears the pressed state), so that it makes no swipe.
    virtual void StopSwipe() = 0;
};

}  // namespace ZozuVeradi::Actions
