#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/BlockPool.h"
#include "foundation/formats/Value.h"

namespace ZozuVeradi::Actions {

class BaseAction;

// One edge of the action graph: when the owning action reaches `exitPoint`, the entry
// point `inPoint` of the target action runs.
struct Relation {
    // Id of the target action in the project's id table.
    int32_t actionId = 0;
    // The target itself; set only on relations of cloned sub-graphs. Otherwise empty and
    // the target is looked up by actionId at every firing.
    std::weak_ptr<BaseAction> action;
    std::string inPoint;
    std::string exitPoint;

    // From one map of an action's "relations" list: "action" (target id, 0 when missing),
    // "in" (entry point), "out" (exit point).
    static Relation FromData(const MapPtr& entry);
    // The same, read into this relation, which is as a default-made one is.
    void ReadFrom(const MapPtr& entry);

    // True when `action` was given (even if that target is gone by now).
    bool HasCachedAction() const;
};

// An action's relations: nearly every action has a short list, kept in pooled blocks.
using RelationList = Engine::detail::PooledVector<Relation>;

}  // namespace ZozuVeradi::Actions
