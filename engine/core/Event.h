#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/Object.h"

namespace Engine {

// Names one handler of one event; 0 is "no handler".
using EventHandle = std::uint64_t;

// Multicast event. Handlers are called in the order they were added. While the event is
// being raised, handlers may be added (they are first called by the next Raise) and removed
// (they are not called again, even later in the same Raise). A handler added with an owner
// object is dropped once that object is destroyed. Exceptions from handlers propagate to the
// caller of Raise. Main thread only.
template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    Event() = default;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    EventHandle Add(Handler fn) { return AddEntry(std::move(fn), nullptr); }
    // Dropped when `owner` is destroyed.
    EventHandle Add(const Object* owner, Handler fn) {
        return AddEntry(std::move(fn), owner ? owner->token() : nullptr);
    }
    // A member function of an object; dropped when the object is destroyed.
    template <class T>
    EventHandle Add(T* obj, void (T::*method)(Args...)) {
        return AddEntry([obj, method](Args... a) { (obj->*method)(std::forward<Args>(a)...); }, obj->token());
    }
    // Returns false when the handle was not (or no longer) registered.
    bool Remove(EventHandle handle) {
        for (auto& e : entries_) {
            if (e.id == handle && !e.removed) {
                e.removed = true;
                ++removedCount_;
                CompactIfIdle();
                return true;
            }
        }
        return false;
    }
    void Clear() {
        for (auto& e : entries_) e.removed = true;
        removedCount_ = entries_.size();
        CompactIfIdle();
    }

    void Raise(Args... args) {
        const std::size_t n = entries_.size();
        ++raising_;
        struct Guard {
            Event* ev;
            ~Guard() { --ev->raising_; ev->CompactIfIdle(); }
        } guard{this};
        for (std::size_t i = 0; i < n && i < entries_.size(); ++i) {
            if (entries_[i].removed) continue;
            if (entries_[i].hasOwner && (!entries_[i].owner || !entries_[i].owner->object)) {
                entries_[i].removed = true;
                ++removedCount_;
                continue;
            }
            Handler fn = entries_[i].fn;  // the entry may move while the handler runs
            fn(args...);
        }
    }
    void operator()(Args... args) { Raise(std::forward<Args>(args)...); }

    // Live handlers (owners that are gone are not counted).
    std::size_t count() const {
        std::size_t c = 0;
        for (const auto& e : entries_)
            if (!e.removed && (!e.hasOwner || (e.owner && e.owner->object))) ++c;
        return c;
    }
    bool empty() const { return count() == 0; }

private:
    struct Entry {
        EventHandle id;
        Handler fn;
        detail::TokenPtr owner;
        bool hasOwner;
        bool removed;
    };

    EventHandle AddEntry(Handler fn, detail::TokenPtr owner) {
        if (!fn) return 0;
        EventHandle id = ++lastId_;
        bool hasOwner = static_cast<bool>(owner);
        entries_.push_back(Entry{id, std::move(fn), std::move(owner), hasOwner, false});
        return id;
    }
    void CompactIfIdle() {
        if (raising_ > 0 || removedCount_ == 0) return;
        std::erase_if(entries_, [](const Entry& e) { return e.removed; });
        removedCount_ = 0;
    }

    std::vector<Entry> entries_;
    EventHandle lastId_ = 0;
    std::size_t removedCount_ = 0;
    int raising_ = 0;
};

}  // namespace Engine
