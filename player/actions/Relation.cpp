/*
 * Fills a relation from its map and tells a target that was given from one that never was.
 */
#include "player/actions/Relation.h"

#include "player/tree/BookData.h"

namespace ZozuVeradi::Actions {

Relation Relation::FromData(const MapPtr& entry) {
    Relation r;
    r.ReadFrom(entry);
    return r;
}

void Relation::ReadFrom(const MapPtr& entry) {
    actionId = BookData::Int(entry, "action", 0);
    BookData::StringInto(inPoint, entry, "in");
    BookData::StringInto(exitPoint, entry, "out");
}

bool Relation::HasCachedAction() const {
    // Owner order treats only empty pointers as equal to this one; an expired pointer still has
    // its control block, so it counts as given.
    const std::weak_ptr<BaseAction> none;
    return action.owner_before(none) || none.owner_before(action);
}

}  // namespace ZozuVeradi::Actions
