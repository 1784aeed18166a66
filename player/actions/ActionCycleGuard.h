#pragma once

namespace ZozuVeradi::Actions {

// The per-frame budget of BaseAction::InvokeRelations, for actions that run an entry point
// of another action directly instead of through a relation: such calls can form loops as
// well, so they draw on the same count.
class ActionCycleGuard {
public:
    // Counts one call; false (with the "Actions cycling detected" error) once the budget of
    // the current rendered frame is spent.
    static bool Admit();
};

}  // namespace ZozuVeradi::Actions
