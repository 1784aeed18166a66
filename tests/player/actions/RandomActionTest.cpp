/*
 * Checks how a random action picks one of its "Random" exits at each start, with and without
 * "unique", and how such picks count as recursion. Probes log the entry points they are run
 * through, and Take hands over that log and empties it, so successive calls compare separate
 * stretches. The generator is seeded through a static method, so a test that needs a known
 * sequence seeds it just before its starts.
 */
#include "player/actions/RandomAction.h"

#include <map>

#include "player/actions/ActionCycleGuard.h"
#include "tests/player/actions/FlowTestSupport.h"

using namespace flowtest;
using ZozuVeradi::Actions::RandomAction;

namespace {

class RandomActionTest : public FlowTest {
protected:
    void SetUp() override {
        FlowTest::SetUp();
        // A fixed seed makes the counts below come out the same on each run.
        RandomAction::Seed(1234);
    }
};

}  // namespace

TEST_F(RandomActionTest, StartExitAlwaysAndOneRandomCandidate) {
    Build1({Table("Random", 1, {Rel(2, "Start", "Random"), Rel(3, "Start", "Random"), Rel(4, "In", "Start")}),
            ProbeTable(2), ProbeTable(3), ProbeTable(4)});
    auto* random = Get<RandomAction>(1);
    ASSERT_NE(random, nullptr);
    std::map<std::string, int> seen;
    for (int i = 0; i < 200; ++i) {
        random->Start();
        std::vector<std::string> calls = Take();
        ASSERT_EQ(calls.size(), 2u);
        // The "Start" exit comes before the random choice, although its relation stands last in
        // the table.
        EXPECT_EQ(calls[0], "in 4");
        EXPECT_TRUE(calls[1] == "start 2" || calls[1] == "start 3") << calls[1];
        ++seen[calls[1]];
    }
    // Both candidates come up over many starts.
    EXPECT_GT(seen["start 2"], 50);
    // An even choice gives about 100 of 200 to each candidate; 50 leaves wide room for chance.
    EXPECT_GT(seen["start 3"], 50);
    ASSERT_TRUE(random->randomRelations.has_value());
    // Two of the three relations: the one on "Start" is no candidate.
    EXPECT_EQ(random->randomRelations->size(), 2u);
}

TEST_F(RandomActionTest, SameSeedGivesSameChoices) {
    Build1({Table("Random", 1, {Rel(2, "Start", "Random"), Rel(3, "Start", "Random"), Rel(4, "Start", "Random")}),
            ProbeTable(2), ProbeTable(3), ProbeTable(4)});
    auto run = [&] {
        // Seeded inside the lambda, so both runs begin from the same state.
        RandomAction::Seed(99);
        for (int i = 0; i < 20; ++i) Get<RandomAction>(1)->Start();
        return Take();
    };
    std::vector<std::string> first = run();
    EXPECT_EQ(first.size(), 20u);
    EXPECT_EQ(run(), first);
}

TEST_F(RandomActionTest, UniqueChoosesEachOncePerCycleAndNeverRepeatsAcrossCycles) {
    Build1({Table("Random", 1, {Rel(2, "Start", "Random"), Rel(3, "Start", "Random"), Rel(4, "Start", "Random")},
                  {"unique", true}),
            ProbeTable(2), ProbeTable(3), ProbeTable(4)});
    auto* random = Get<RandomAction>(1);
    for (uint32_t seed = 0; seed < 50; ++seed) {
        RandomAction::Seed(seed);
        // Dropping the candidates starts a new cycle for this seed, with nothing carried over from
        // the six starts before.
        random->randomRelations.reset();
        std::vector<std::string> calls;
        for (int i = 0; i < 6; ++i) random->Start();
        calls = Take();
        ASSERT_EQ(calls.size(), 6u);
        std::map<std::string, int> counts;
        for (const std::string& c : calls) ++counts[c];
        // Six starts over three candidates are two whole cycles, so each comes up twice.
        EXPECT_EQ(counts, (std::map<std::string, int>{{"start 2", 2}, {"start 3", 2}, {"start 4", 2}}));
        // Each cycle holds every candidate once; the third is never the fourth.
        std::map<std::string, int> firstCycle;
        for (int i = 0; i < 3; ++i) ++firstCycle[calls[static_cast<std::size_t>(i)]];
        EXPECT_EQ(firstCycle.size(), 3u);
        // The last of one cycle against the first of the next. If cycles were drawn independently,
        // a repeat would turn up in about one seed of three.
        EXPECT_NE(calls[2], calls[3]) << "seed " << seed;
    }
}

TEST_F(RandomActionTest, WithoutCandidatesOnlyStartFires) {
    Build1({Table("Random", 1, {Rel(2, "Start", "Start")}), Table("Random", 5, {}), ProbeTable(2)});
    Get<RandomAction>(1)->Start();
    Get<RandomAction>(5)->Start();
    EXPECT_EQ(Take(), (std::vector<std::string>{"start 2"}));
}

TEST_F(RandomActionTest, CopyTakesUniqueAndBuildsItsOwnCandidates) {
    Build1({Table("Random", 1, {Rel(2, "Start", "Random")}, {"unique", true}), ProbeTable(2)});
    auto* source = Get<RandomAction>(1);
    // Started first so that the source has a candidate list which the copy could wrongly take
    // over.
    source->Start();
    ASSERT_TRUE(source->randomRelations.has_value());
    auto copy = std::static_pointer_cast<RandomAction>(source->Clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->unique);
    EXPECT_FALSE(copy->randomRelations.has_value());
}

TEST_F(RandomActionTest, DirectChoicesCountAgainstTheCycleGuard) {
    // Two random actions that choose each other.
    Build1({Table("Random", 1, {Rel(2, "Start", "Random")}), Table("Random", 2, {Rel(1, "Start", "Random")})});
    app.Step(0.016f);
    Get<RandomAction>(1)->Start();
    EXPECT_EQ(log.Count("Actions cycling detected", Engine::LogLevel::Error), 1u);
    // The call that goes over the limit is counted too, hence one more than the maximum. Without
    // the guard the two would start each other without end.
    EXPECT_EQ(ZozuVeradi::Actions::ActionCycleGuard::Current().recursionCount, BaseAction::MAX_RECURSION_COUNT + 1);
}
