/*
 * Runs one relation per start, with index as the cursor that survives between starts and returns
 * to 0 on reset. Each start picks its target, moves the cursor, fires "Start" and then invokes the
 * target if the cycle guard admits it.
 */
#include "player/actions/SequenceAction.h"

#include <memory>
#include <string>

#include "player/tree/BookData.h"
#include "player/tree/Project.h"
#include "player/actions/ActionCycleGuard.h"

namespace ZozuVeradi::Actions {

SequenceSettings SequenceSettings::Read(const MapPtr& data, const BaseAction&) {
    return SequenceSettings{BookData::Bool(data, "loop", false)};
}

void SequenceAction::Start() {
    // Keep the relations alive for the step even if the target replaces ours.
    std::shared_ptr<const RelationList> rels = relations;
    const auto count = rels ? static_cast<int32_t>(rels->size()) : 0;
    const int32_t i = index;

    std::shared_ptr<BaseAction> target;
    std::string inPoint;
    if (i >= 0 && i < count) {
        const Relation& step = (*rels)[static_cast<std::size_t>(i)];
        if (Project* p = project.Get()) target = p->GetAction(step.actionId);
        inPoint = step.inPoint;
    }

    // With three relations the cursor goes 0, 1, 2, 0 when looping; otherwise it rests at 3, where
    // no target is found.
    if (loop) index = (i + 1 >= count) ? 0 : i + 1;
    else if (i < count) index = i + 1;

    // The cursor has already moved, so a relation that starts this action again gets the following
    // step, not the same one.
    BaseAction::Start();
    if (target && ActionCycleGuard::Admit()) target->InvokeMethod(inPoint);
}

void SequenceAction::ResetAction() {
    BaseAction::ResetAction();
    index = 0;
}

}  // namespace ZozuVeradi::Actions
