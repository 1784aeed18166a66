/*
 * Checks a hash-table-like map from 32-bit ids to values, first with small hand-written cases and
 * then with a long random run mirrored in std::map. The contract under test is that TryEmplace
 * keeps an existing value, Assign overwrites it, Find gives null for an absent id, and neither
 * growth nor reserve loses an entry.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <string>

#include "player/tree/IdTable.h"

using ZozuVeradi::IdTable;

namespace {

TEST(IdTableTest, EmptyTableFindsNothing) {
    IdTable<int> t;
    EXPECT_EQ(t.size(), 0u);
    EXPECT_EQ(t.Find(0), nullptr);
    EXPECT_EQ(t.Find(-1), nullptr);
    EXPECT_FALSE(t.contains(7));
}

TEST(IdTableTest, FirstEmplaceKeepsTheIdAndAssignReplacesIt) {
    IdTable<std::string> t;
    EXPECT_TRUE(t.TryEmplace(5, "first"));
    // The false result means the id was taken; the stored value must still be "first", which the
    // next lines confirm.
    EXPECT_FALSE(t.TryEmplace(5, "second"));
    ASSERT_NE(t.Find(5), nullptr);
    EXPECT_EQ(*t.Find(5), "first");
    t.Assign(5, "third");
    EXPECT_EQ(*t.Find(5), "third");
    t.Assign(6, "new");
    EXPECT_EQ(*t.Find(6), "new");
    EXPECT_EQ(t.size(), 2u);
}

TEST(IdTableTest, ExtremeAndNegativeIdsAreDistinctKeys) {
    IdTable<int> t;
    // Zero, -1 and both ends of the range are ordinary ids, so the table cannot give up one of
    // them as a marker for a free slot.
    const int32_t ids[] = {0, -1, 1, INT32_MIN, INT32_MAX, INT32_MIN + 1, 1 << 16, -(1 << 16)};
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(t.TryEmplace(ids[i], i));
    EXPECT_EQ(t.size(), 8u);
    for (int i = 0; i < 8; ++i) {
        ASSERT_NE(t.Find(ids[i]), nullptr) << ids[i];
        EXPECT_EQ(*t.Find(ids[i]), i) << ids[i];
    }
    EXPECT_EQ(t.Find(2), nullptr);
}

// Random work (runs of consecutive ids, strided ids, repeats) checked against std::map
// across many regrowths, with and without room reserved up front.
TEST(IdTableTest, AgreesWithAnOrderedMapThroughGrowth) {
    for (bool reserveFirst : {false, true}) {
        IdTable<std::shared_ptr<int>> t;
        if (reserveFirst) t.reserve(1000);
        std::map<int32_t, int> model;
        // The constant seed makes the sequence the same on every run, so a failure can be
        // repeated.
        std::mt19937 rng(42);
        for (int step = 0; step < 20000; ++step) {
            int32_t id;
            switch (rng() % 3) {
                // The ranges overlap on purpose: 0 to 19999 in sequence, multiples of 4096 up to
                // 499 * 4096, and -1500 to 1499, so that ids also repeat.
                case 0: id = static_cast<int32_t>(step); break;
                case 1: id = static_cast<int32_t>((rng() % 500) * 4096); break;
                default: id = static_cast<int32_t>(rng() % 3000) - 1500; break;
            }
            if (rng() % 4 == 0) {
                t.Assign(id, std::make_shared<int>(step));
                model[id] = step;
            } else {
                // try_emplace reports true just for a new id and leaves an old value alone, which
                // is the behaviour TryEmplace must match.
                const bool fresh = model.try_emplace(id, step).second;
                EXPECT_EQ(t.TryEmplace(id, std::make_shared<int>(step)), fresh) << id;
            }
        }
        ASSERT_EQ(t.size(), model.size());
        for (const auto& [id, v] : model) {
            const std::shared_ptr<int>* got = t.Find(id);
            ASSERT_NE(got, nullptr) << id;
            // A shared pointer lost while entries move during growth would be found but null, so
            // this is checked before the dereference.
            ASSERT_TRUE(*got);
            EXPECT_EQ(**got, v) << id;
        }
        // Each id lies just outside a range used above, or at the far end of the type: -1501 is
        // one below the lowest, 20000 one past the last step, 500 * 4096 one stride too far.
        for (int32_t absent : {-1501, 20000, 500 * 4096, INT32_MAX}) {
            ASSERT_FALSE(model.contains(absent));
            EXPECT_EQ(t.Find(absent), nullptr) << absent;
        }
    }
}

TEST(IdTableTest, ReserveKeepsWhatIsStored) {
    IdTable<int> t;
    for (int i = 0; i < 10; ++i) t.TryEmplace(i * 7, i);
    t.reserve(5000);
    EXPECT_EQ(t.size(), 10u);
    for (int i = 0; i < 10; ++i) {
        ASSERT_NE(t.Find(i * 7), nullptr);
        EXPECT_EQ(*t.Find(i * 7), i);
    }
    t.reserve(1);  // never shrinks
    EXPECT_EQ(*t.Find(63), 9);
}

}  // namespace
