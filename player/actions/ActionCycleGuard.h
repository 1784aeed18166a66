#pragma once

#include <cstdint>
#include <random>

namespace ZozuVeradi::Actions {

// The per-frame budget of relation calls (BaseAction::InvokeRelations) and of actions that
// run an entry point of another action directly instead of through a relation: such calls
// can form loops as well, so they draw on the same count. One per App, so a count of one
// App never carries into the next.
class ActionCycleGuard {
public:
    static constexpr int32_t MAX_RECURSION_COUNT = 1000;

    // The current App's guard; throws std::logic_error without an App.
    static ActionCycleGuard& Current();
    // Counts one call on the current App's guard; false (with the "Actions cycling detected"
    // error) once the budget of the current rendered frame is spent.
    static bool Admit();

    bool Count();

    // The rendered frame in which recursionCount was last reset, and the calls made in it.
    int64_t renderedFrameCount = -1;
    int32_t recursionCount = 0;
};

// The random source of one kind of action, one per App, so that a seed given under one App
// does not carry into the next.
template <class Action>
struct ActionRandomSource {
    std::mt19937 source{std::random_device{}()};
};

}  // namespace ZozuVeradi::Actions
