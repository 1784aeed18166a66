/*
 * Triggers dispatcher actions by id, looking each one up in the project and calling it directly.
 * Read takes both a list and a single id from the data, and In uses the single id when there is no
 * list. Start is an alias of In, so either entry point gives the same run.
 */
#include "player/actions/SenderAction.h"

#include "player/actions/DispatcherAction.h"
#include "player/tree/BookData.h"
#include "player/tree/Project.h"

namespace ZozuVeradi::Actions {

namespace {

// A typed integer array, or a list of integers only; anything else is no list.
std::shared_ptr<const std::vector<int32_t>> IntList(const MapPtr& data, std::string_view key) {
    const Value* v = BookData::Find(data, key);
    if (!v) return nullptr;
    auto out = std::make_shared<std::vector<int32_t>>();
    if (v->kind() == ValueKind::IntArray) {
        // A null typed array still yields an empty list, which dispatches nothing, rather than a
        // null one, which would select the single id.
        if (const auto& a = v->AsIntArray()) out->assign(a->begin(), a->end());
        return out;
    }
    if (!v->IsList()) return nullptr;
    out->reserve(v->AsList()->size());
    for (const Value& e : *v->AsList()) {
        // One foreign element rejects the whole list: 3, "x", 5 gives null, not 3, 5.
        if (!e.IsInteger()) return nullptr;
        out->push_back(BookData::ToInt(e, 0));
    }
    return out;
}

}  // namespace

SenderSettings SenderSettings::Read(const MapPtr& data, const BaseAction&) {
    SenderSettings out;
    out.dispatchers = IntList(data, "dispatchers");
    out.dispatcher = BookData::Int(data, "dispatcher", -1);
    return out;
}

bool SenderSettings::operator==(const SenderSettings& other) const {
    // The negations compare whether each side has a list. Contents are compared next, because two
    // separate reads of the same data hold different pointers.
    if (dispatcher != other.dispatcher || !dispatchers != !other.dispatchers) return false;
    return !dispatchers || *dispatchers == *other.dispatchers;
}

void SenderAction::Start() { In(); }

void SenderAction::In() {
    BaseAction::Start();
    Project* p = project.Get();
    if (!p) return;
    // The list as it is now: a dispatcher's relations cannot change it under the walk.
    std::shared_ptr<const std::vector<int32_t>> ids = dispatchers;
    auto dispatch = [p](int32_t dispatcherId) {
        std::shared_ptr<BaseAction> target = p->GetAction(dispatcherId);
        // An id that finds no action, or one of another type, is skipped. The shared pointer keeps
        // the target alive while it dispatches.
        if (auto* d = dynamic_cast<DispatcherAction*>(target.get())) d->Dispatch();
    };
    if (ids) {
        for (int32_t dispatcherId : *ids) dispatch(dispatcherId);
    } else {
        dispatch(dispatcher);
    }
}

}  // namespace ZozuVeradi::Actions
