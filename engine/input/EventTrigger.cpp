/*
 * Runs listener lists that may change while they are being run, and passes each UI event to the
 * lists of its kind. Removing a listener just marks its entry; Compact erases the marked ones once
 * no Invoke is running, so positions hold still during a run. Execute looks through the trigger
 * entries and calls Invoke on those whose kind matches.
 */
#include "engine/input/EventTrigger.h"

#include <algorithm>

namespace Engine {

std::uint64_t TriggerEvent::AddListener(Listener fn, Key key) {
    const std::uint64_t id = next_++;
    entries_.push_back(Entry{id, key, std::move(fn)});
    return id;
}

bool TriggerEvent::RemoveListener(std::uint64_t handle) {
    for (Entry& e : entries_) {
        if (e.id == handle && !e.removed) {
            e.removed = true;
            Compact();
            return true;
        }
    }
    return false;
}

int TriggerEvent::RemoveListener(Key key) {
    // Listeners added without a key all share the null owner, so a null owner must match none of
    // them.
    if (!key.owner) return 0;
    int n = 0;
    for (Entry& e : entries_) {
        if (!e.removed && e.key == key) {
            e.removed = true;
            ++n;
        }
    }
    Compact();
    return n;
}

bool TriggerEvent::HasListener(Key key) const {
    return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return !e.removed && key.owner && e.key == key; });
}

void TriggerEvent::RemoveAllListeners() {
    for (Entry& e : entries_) e.removed = true;
    Compact();
}

int TriggerEvent::listenerCount() const {
    return static_cast<int>(std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.removed; }));
}

void TriggerEvent::Invoke(BaseEventData& data) {
    const std::size_t n = entries_.size();
    // Counts nested runs: a listener that invokes the same event raises it to 2, and Compact
    // erases nothing until the outermost run brings it back to 0. The guard does this even when a
    // listener throws.
    ++running_;
    struct Guard {
        TriggerEvent* t;
        ~Guard() {
            --t->running_;
            t->Compact();
        }
    } guard{this};
    // n is taken before the first call, so listeners added meanwhile wait for the next Invoke; one
    // removed before its turn is skipped in this run.
    for (std::size_t i = 0; i < n && i < entries_.size(); ++i) {
        if (entries_[i].removed) continue;
        Listener fn = entries_[i].fn;  // the list may grow while it runs
        fn(data);
    }
}

void TriggerEvent::Compact() {
    if (running_ > 0) return;
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.removed; }), entries_.end());
}

EventTrigger::EventTrigger(const EventTrigger& other) : Behaviour(other) {
    for (const auto& e : other.triggers_) {
        auto copy = std::make_unique<Entry>();
        copy->eventID = e->eventID;
        triggers_.push_back(std::move(copy));
    }
}

EventTrigger::Entry* EventTrigger::Find(EventTriggerType type) const {
    for (const auto& e : triggers_)
        if (e->eventID == type) return e.get();
    return nullptr;
}

EventTrigger::Entry& EventTrigger::GetOrAdd(EventTriggerType type) {
    if (Entry* e = Find(type)) return *e;
    auto e = std::make_unique<Entry>();
    e->eventID = type;
    triggers_.push_back(std::move(e));
    return *triggers_.back();
}

void EventTrigger::Execute(EventTriggerType type, BaseEventData& data) {
    // Entries may be appended by a listener; index access stays valid.
    for (std::size_t i = 0; i < triggers_.size(); ++i) {
        // Several entries may share a kind and each of them runs, whereas Find returns just the
        // first.
        Entry* e = triggers_[i].get();
        if (e->eventID == type) e->callback.Invoke(data);
    }
}

}  // namespace Engine
