#include "player/actions/Relation.h"

#include <string>
#include <string_view>

#include "player/tree/BookData.h"

namespace ZozuVeradi::Actions {

namespace {

// BookData::String, written straight into `out`: the names are short, and a temporary would
// copy each of them twice.
void AssignText(std::string& out, const MapPtr& map, std::string_view key) {
    const Value* v = BookData::Find(map, key);
    if (v && v->IsString()) {
        out.assign(v->AsString());
        if (BookData::Audit* a = BookData::Audit::Active()) [[unlikely]]
            a->ReadText(*map, key, out);
        return;
    }
    if (v) BookData::NoteWrongKind(map, key, "text", *v);
    out.clear();
}

}  // namespace

Relation Relation::FromData(const MapPtr& entry) {
    Relation r;
    r.ReadFrom(entry);
    return r;
}

void Relation::ReadFrom(const MapPtr& entry) {
    actionId = BookData::Int(entry, "action", 0);
    AssignText(inPoint, entry, "in");
    AssignText(exitPoint, entry, "out");
}

bool Relation::HasCachedAction() const {
    const std::weak_ptr<BaseAction> none;
    return action.owner_before(none) || none.owner_before(action);
}

}  // namespace ZozuVeradi::Actions
