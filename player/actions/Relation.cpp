#include "player/actions/Relation.h"

#include "player/tree/BookData.h"

namespace ZozuVeradi::Actions {

Relation Relation::FromData(const MapPtr& entry) {
    Relation r;
    r.actionId = BookData::Int(entry, "action", 0);
    r.inPoint = BookData::String(entry, "in");
    r.exitPoint = BookData::String(entry, "out");
    return r;
}

bool Relation::HasCachedAction() const {
    const std::weak_ptr<BaseAction> none;
    return action.owner_before(none) || none.owner_before(action);
}

}  // namespace ZozuVeradi::Actions
