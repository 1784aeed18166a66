/*
 * Exercises the pathfinder's binary heap with items that each record their own slot number. The
 * tests push raw pointers to items they own, then compare what comes out with a sort or a linear
 * scan made outside the queue. A derived probe reads the slot array between operations, so a
 * broken heap shows at the step that broke it and not at some later pop. The random generators
 * have fixed seeds, so the key sequence is the same on each run with a given library.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "foundation/pathfinding/PriorityQueue.h"

using Pathfinding::IComparer;
using Pathfinding::IndexedObject;
using Pathfinding::PriorityQueue;

namespace {

// The comparison operator serves queues built without a comparer; the others get kByKey.
struct Item : IndexedObject {
    float key = 0;
    bool operator<(const Item& other) const { return key < other.key; }
};

struct ByKey : IComparer<Item> {
    int Compare(const Item* x, const Item* y) const override { return x->key < y->key ? -1 : (x->key > y->key ? 1 : 0); }
};
// One comparer at namespace scope, so it outlives every queue that is given it.
const ByKey kByKey;

// Reads the slot array and checks the heap invariants.
struct ProbedQueue : PriorityQueue<Item> {
    using PriorityQueue<Item>::PriorityQueue;
    size_t Slots() const { return list.size(); }
    void ExpectHeap() const {
        // The bound is count and not the array size, because the array has spare slots past the
        // last held item.
        for (int32_t i = 0; i < count; ++i) {
            ASSERT_EQ(list[i]->index, i);
            if (i > 0) {
                // Slots 5 and 6 both have parent 2, since (5 - 1) / 2 and (6 - 1) / 2 round down
                // to 2. Equal keys pass.
                ASSERT_LE(list[(i - 1) / 2]->key, list[i]->key) << "slot " << i;
            }
        }
    }
};

std::vector<std::unique_ptr<Item>> MakeItems(size_t n, std::mt19937& rng) {
    // Only 201 different keys exist, so 300 or more items must contain duplicates.
    std::uniform_int_distribution<int> keys(0, 200);
    std::vector<std::unique_ptr<Item>> items;
    for (size_t i = 0; i < n; ++i) {
        // Each item gets its own allocation, so its address holds while the vector grows and is
        // returned.
        items.push_back(std::make_unique<Item>());
        items.back()->key = float(keys(rng));
    }
    return items;
}

TEST(PriorityQueueTest, PopsInKeyOrderAndMarksPoppedItems) {
    std::mt19937 rng(7);
    auto items = MakeItems(300, rng);
    ProbedQueue queue(kByKey);
    for (auto& item : items) {
        int32_t at = queue.Push(item.get());
        EXPECT_EQ(at, item->index);
    }
    queue.ExpectHeap();
    std::vector<float> sorted;
    for (auto& item : items) sorted.push_back(item->key);
    std::sort(sorted.begin(), sorted.end());
    // Only keys are compared with the sorted list, since items with equal keys may leave in either
    // order.
    for (float expected : sorted) {
        Item* top = queue.Peek();
        Item* popped = queue.Pop();
        ASSERT_EQ(top, popped);
        ASSERT_EQ(popped->key, expected);
        ASSERT_EQ(popped->index, -1);
        queue.ExpectHeap();
    }
    EXPECT_EQ(queue.Count(), 0);
    EXPECT_EQ(queue.Peek(), nullptr);
    EXPECT_EQ(queue.Pop(), nullptr);
    EXPECT_EQ(queue.Count(), 0);
}

// Keys changed in place, both down and up, interleaved with pushes and pops.
TEST(PriorityQueueTest, UpdateRestoresHeapOrderAfterKeyChanges) {
    std::mt19937 rng(11);
    auto items = MakeItems(400, rng);
    ProbedQueue queue(kByKey);
    std::vector<Item*> held;
    std::uniform_int_distribution<int> keys(0, 200), op(0, 9);
    size_t next = 0;
    while (next < items.size() || !held.empty()) {
        int o = op(rng);
        // Draws 0 to 3 push, 4 to 7 update and 8 or 9 pop. With nothing held, any draw pushes;
        // once the items run out, 0 to 3 update as well, and the pops slowly drain the queue.
        if (next < items.size() && (o < 4 || held.empty())) {
            held.push_back(items[next].get());
            queue.Push(items[next++].get());
        } else if (o < 8 && !held.empty()) {
            Item* item = held[std::uniform_int_distribution<size_t>(0, held.size() - 1)(rng)];
            // Heap order may be broken from here until Update has run, so no other queue call may
            // come between.
            item->key = float(keys(rng));
            queue.Update(item);
        } else {
            float least = (*std::min_element(held.begin(), held.end(), [](Item* a, Item* b) { return a->key < b->key; }))->key;
            Item* popped = queue.Pop();
            ASSERT_EQ(popped->key, least);
            held.erase(std::find(held.begin(), held.end(), popped));
        }
        queue.ExpectHeap();
        ASSERT_EQ(queue.Count(), int32_t(held.size()));
    }
}

TEST(PriorityQueueTest, UpdateRefusesAnItemItDoesNotHold) {
    Item inside, outside;
    ProbedQueue queue(kByKey);
    queue.Push(&inside);
    EXPECT_THROW(queue.Update(&outside), std::invalid_argument);
    queue.Pop();
    // Popping set the index back to -1, so an item that was once held is refused like one that
    // never was.
    EXPECT_THROW(queue.Update(&inside), std::invalid_argument);
}

TEST(PriorityQueueTest, GrowsByWholeBlocksPastItsFirstSize) {
    std::mt19937 rng(3);
    auto items = MakeItems(2100, rng);
    ProbedQueue queue(kByKey);
    EXPECT_EQ(queue.Slots(), 1024u);
    for (size_t i = 0; i < 1024; ++i) queue.Push(items[i].get());
    EXPECT_EQ(queue.Slots(), 1024u);
    // Item 1025 is the first without a slot. Growth adds 1024 slots and does not double: 2100
    // items end with 3072 slots, where doubling would give 4096.
    queue.Push(items[1024].get());
    EXPECT_EQ(queue.Slots(), 2048u);
    for (size_t i = 1025; i < items.size(); ++i) queue.Push(items[i].get());
    EXPECT_EQ(queue.Slots(), 3072u);
    queue.ExpectHeap();
    float last = -1;
    while (Item* item = queue.Pop()) {
        ASSERT_GE(item->key, last);
        last = item->key;
    }
}

TEST(PriorityQueueTest, CapacityCutsOnlyBelowTheFirstSize) {
    struct Case { int32_t capacity; size_t slots; size_t afterFirstGrowth; };
    // A capacity of 5 gives 5 slots and the sixth push adds a whole block, 5 + 1024 = 1029. A
    // capacity of 5000 is cut to 1024.
    for (Case c : {Case{0, 0, 1024}, Case{5, 5, 1029}, Case{1024, 1024, 2048}, Case{5000, 1024, 2048}}) {
        ProbedQueue queue(kByKey, c.capacity);
        EXPECT_EQ(queue.Slots(), c.slots) << c.capacity;
        // One item more than there are slots forces exactly one growth. The vector is sized once,
        // so the pushed addresses stay valid.
        std::vector<Item> items(c.slots + 1);
        for (Item& item : items) queue.Push(&item);
        EXPECT_EQ(queue.Slots(), c.afterFirstGrowth) << c.capacity;
    }
    EXPECT_THROW(ProbedQueue(kByKey, -1), std::invalid_argument);
}

TEST(PriorityQueueTest, DefaultComparerUsesTheItemsOrder) {
    Item a, b, c;
    a.key = 5, b.key = 1, c.key = 3;
    PriorityQueue<Item> queue;
    queue.Push(&a), queue.Push(&b), queue.Push(&c);
    EXPECT_EQ(queue.Pop(), &b);
    EXPECT_EQ(queue.Pop(), &c);
    EXPECT_EQ(queue.Pop(), &a);
}

TEST(PriorityQueueTest, ClearEmptiesAndReleasesItems) {
    Item a, b;
    PriorityQueue<Item> queue(kByKey);
    queue.Push(&a), queue.Push(&b);
    queue.Clear();
    EXPECT_EQ(queue.Count(), 0);
    EXPECT_EQ(queue.Peek(), nullptr);
    EXPECT_EQ(a.index, -1);
    EXPECT_EQ(b.index, -1);
    // An item released by Clear can be pushed again.
    queue.Push(&b);
    EXPECT_EQ(queue.Pop(), &b);
}

}  // namespace
