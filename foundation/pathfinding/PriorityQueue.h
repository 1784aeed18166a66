#pragma once

#include <concepts>
#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

#include "foundation/pathfinding/IndexedObject.h"

namespace Pathfinding {

// Three-way comparison of two heap items: negative, 0 or positive.
template <typename T>
class IComparer {
public:
    virtual ~IComparer() = default;
    virtual int Compare(const T* x, const T* y) const = 0;
};

// Orders by the items' own operator<.
template <typename T>
class DefaultComparer final : public IComparer<T> {
public:
    int Compare(const T* x, const T* y) const override {
        if (*x < *y) return -1;
        if (*y < *x) return 1;
        return 0;
    }
};

// A binary min-heap of items it does not own. Every item carries its position, so an item whose
// key changed can be re-positioned without searching for it.
template <typename T>
    requires std::derived_from<T, IndexedObject>
class PriorityQueue {
public:
    static constexpr int32_t kGrowth = 1024;

    PriorityQueue() : PriorityQueue(DefaultInstance()) {}
    // The comparer must outlive the queue.
    explicit PriorityQueue(const IComparer<T>& comparer) : list(kGrowth, nullptr), mComparer(&comparer) {}
    PriorityQueue(const IComparer<T>& comparer, int32_t capacity) : PriorityQueue(comparer) {
        if (capacity < 0) throw std::invalid_argument("PriorityQueue: negative capacity");
        if (capacity < kGrowth) list.resize(static_cast<size_t>(capacity));
    }
    virtual ~PriorityQueue() = default;

    // Returns the item's final position.
    int32_t Push(T* item) {
        if (count == static_cast<int32_t>(list.size())) list.resize(list.size() + kGrowth, nullptr);
        int32_t p = count;
        list[static_cast<size_t>(p)] = item;
        item->index = p;
        ++count;
        return SiftUp(p);
    }

    // The smallest item, or null when the queue is empty.
    T* Pop() {
        if (count == 0) return nullptr;
        T* result = list[0];
        --count;
        list[0] = list[static_cast<size_t>(count)];
        list[0]->index = 0;
        list[static_cast<size_t>(count)] = nullptr;
        result->index = -1;
        SiftDown(0);
        return result;
    }

    // Re-positions an item whose key changed, in either direction. An item not held by this
    // queue is refused.
    void Update(T* item) {
        int32_t p = item->index;
        if (p < 0 || p >= count || list[static_cast<size_t>(p)] != item)
            throw std::invalid_argument("PriorityQueue: item not in the queue");
        if (SiftUp(p) == p) SiftDown(p);
    }

    T* Peek() const { return count > 0 ? list[0] : nullptr; }

    void Clear() {
        for (int32_t i = 0; i < count; ++i) {
            list[static_cast<size_t>(i)]->index = -1;
            list[static_cast<size_t>(i)] = nullptr;
        }
        count = 0;
    }

    int32_t Count() const { return count; }

protected:
    virtual int OnCompare(int32_t i, int32_t j) {
        return mComparer->Compare(list[static_cast<size_t>(i)], list[static_cast<size_t>(j)]);
    }

    void SwitchElements(int32_t i, int32_t j) {
        std::swap(list[static_cast<size_t>(i)], list[static_cast<size_t>(j)]);
        list[static_cast<size_t>(i)]->index = i;
        list[static_cast<size_t>(j)]->index = j;
    }

    std::vector<T*> list;
    int32_t count = 0;
    const IComparer<T>* mComparer;

private:
    static const IComparer<T>& DefaultInstance() {
        static const DefaultComparer<T> instance;
        return instance;
    }

    int32_t SiftUp(int32_t p) {
        while (p > 0) {
            int32_t parent = (p - 1) / 2;
            if (OnCompare(p, parent) >= 0) break;
            SwitchElements(p, parent);
            p = parent;
        }
        return p;
    }

    // Only positions below count are heap; slots past it may hold anything.
    void SiftDown(int32_t a) {
        for (;;) {
            int32_t choice = a;
            int32_t left = 2 * a + 1, right = 2 * a + 2;
            if (left < count && OnCompare(left, choice) < 0) choice = left;
            if (right < count && OnCompare(right, choice) < 0) choice = right;
            if (choice == a) return;
            SwitchElements(a, choice);
            a = choice;
        }
    }
};

}  // namespace Pathfinding
