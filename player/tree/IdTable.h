#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace ZozuVeradi {

// A map from 32-bit ids to values. The values lie in one array in the order they were
// stored; a flat open-addressing index (linear probing) of small slots finds them, so that
// registering an id costs no allocation of its own and a large table is mostly the values
// it holds. Entries are never removed. Pointers returned by Find stay valid only until the
// next insertion.
template <class V>
class IdTable {
public:
    std::size_t size() const { return values_.size(); }
    bool empty() const { return values_.empty(); }

    // Room for `n` ids without regrowing.
    void reserve(std::size_t n) {
        std::size_t want = kMinCapacity;
        while (want < n + n / 2 + 1) want *= 2;  // keeps the load under two thirds
        if (want > slots_.size()) Rehash(want);
        values_.reserve(n);
    }

    const V* Find(int32_t id) const {
        if (slots_.empty()) return nullptr;
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = Home(id); ; i = (i + 1) & mask) {
            const Slot& s = slots_[i];
            if (s.entry == 0) return nullptr;
            if (s.id == id) return &values_[s.entry - 1];
        }
    }
    V* Find(int32_t id) { return const_cast<V*>(std::as_const(*this).Find(id)); }
    bool contains(int32_t id) const { return Find(id) != nullptr; }

    // Stores `value` under `id` unless the id is taken; true when it was stored.
    bool TryEmplace(int32_t id, V value) {
        Slot& s = SlotFor(id);
        if (s.entry != 0) return false;
        Occupy(s, id, std::move(value));
        return true;
    }

    // Stores `value` under `id`, replacing what was there.
    void Assign(int32_t id, V value) {
        Slot& s = SlotFor(id);
        if (s.entry != 0) values_[s.entry - 1] = std::move(value);
        else Occupy(s, id, std::move(value));
    }

private:
    // `entry` is the value's position + 1; 0 marks a free slot.
    struct Slot {
        int32_t id = 0;
        uint32_t entry = 0;
    };
    static constexpr std::size_t kMinCapacity = 16;

    std::size_t Home(int32_t id) const {
        // Books number their objects consecutively, and they are registered in that order: kept
        // in consecutive slots, a build walks the table front to back instead of touching a
        // random cache line per id. The upper half is folded in so that ids a multiple of the
        // table size apart do not all start on one slot.
        const uint32_t u = static_cast<uint32_t>(id);
        return static_cast<std::size_t>(u ^ (u >> 16)) & (slots_.size() - 1);
    }

    // The slot holding `id`, or the free slot where it would go (grown first if needed).
    Slot& SlotFor(int32_t id) {
        if ((values_.size() + 1) * 3 > slots_.size() * 2)
            Rehash(slots_.empty() ? kMinCapacity : slots_.size() * 2);
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = Home(id); ; i = (i + 1) & mask) {
            Slot& s = slots_[i];
            if (s.entry == 0 || s.id == id) return s;
        }
    }

    void Occupy(Slot& s, int32_t id, V&& value) {
        values_.push_back(std::move(value));
        s.id = id;
        s.entry = static_cast<uint32_t>(values_.size());
    }

    void Rehash(std::size_t capacity) {
        std::vector<Slot> old(capacity);
        old.swap(slots_);
        const std::size_t mask = capacity - 1;
        for (const Slot& o : old) {
            if (o.entry == 0) continue;
            std::size_t i = Home(o.id);
            while (slots_[i].entry != 0) i = (i + 1) & mask;
            slots_[i] = o;
        }
    }

    std::vector<Slot> slots_;
    std::vector<V> values_;
};

}  // namespace ZozuVeradi
