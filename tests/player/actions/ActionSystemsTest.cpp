#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "engine/core/App.h"
#include "player/actions/ActionCycleGuard.h"
#include "player/actions/RandomAction.h"
#include "player/actions/TapAction.h"

// The cycle budget and the random sources of actions belong to one App each.

using ZozuVeradi::Actions::ActionCycleGuard;

namespace {

TEST(ActionSystems, CycleBudgetSpentUnderOneAppIsWholeUnderTheNext) {
    {
        Engine::App first;
        first.Step(0.016f);
        for (int i = 0; i < ActionCycleGuard::MAX_RECURSION_COUNT; ++i) ASSERT_TRUE(ActionCycleGuard::Admit());
        EXPECT_FALSE(ActionCycleGuard::Admit());
    }
    Engine::App second;
    second.Step(0.016f);  // the same frame number as above
    EXPECT_TRUE(ActionCycleGuard::Admit());
    EXPECT_EQ(ActionCycleGuard::Current().recursionCount, 1);
}

struct SourceCase {
    const char* name;
    std::function<std::mt19937&()> source;
    std::function<void(uint32_t)> seed;
};

TEST(ActionSystems, RandomSourceSeededUnderOneAppDoesNotCarryIntoTheNext) {
    const SourceCase cases[] = {
        {"tap", &ZozuVeradi::Actions::TapAction::Source, &ZozuVeradi::Actions::TapAction::Seed},
        {"random", &ZozuVeradi::Actions::RandomAction::Source, &ZozuVeradi::Actions::RandomAction::Seed},
    };
    for (const SourceCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937 left;
        std::uint32_t firstDraw = 0;
        {
            Engine::App app;
            c.seed(5);
            firstDraw = c.source()();
            c.source()();
            left = c.source();
        }
        {
            Engine::App app;
            // Freshly seeded from the device, not where the last App left off.
            EXPECT_NE(c.source(), left);
            c.seed(5);
            EXPECT_EQ(c.source()(), firstDraw);
        }
    }
}

}  // namespace
