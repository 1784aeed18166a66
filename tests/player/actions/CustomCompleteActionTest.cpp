/*
 * Checks when a custom complete action counts as active and which active one a scene lookup
 * returns. Probes wired to the three exits write into a journal that Take() hands over and
 * empties, so each comparison covers just the calls since the last one.
 */
#include "player/actions/CustomCompleteAction.h"

#include "tests/player/actions/FlowTestSupport.h"

using namespace flowtest;
using ZozuVeradi::Actions::CustomCompleteAction;

namespace {

class CustomCompleteActionTest : public FlowTest {
protected:
    // Custom completes 1 and 2 fire "Start", "Complete" and "Stop" into probes 10, 11 and 12.
    Scene* Page() {
        auto hook = [](int id) {
            return Table("CustomComplete", id,
                         {Rel(10, "Start", "Start"), Rel(11, "Start", "Complete"), Rel(12, "Start", "Stop")});
        };
        // Action 2 sits inside a group's "actions" list, so the lookup must reach below the
        // scene's top level to find it.
        return Build1({hook(1), ProbeTable(10), ProbeTable(11), ProbeTable(12),
                       Table("Group", 3, {}, {"actions", Value::List({hook(2)})})});
    }
};

}  // namespace

TEST_F(CustomCompleteActionTest, ActiveFromStartUntilStopNotUntilCompleteOrReset) {
    ASSERT_NE(Page(), nullptr);
    auto* c = Get<CustomCompleteAction>(1);
    EXPECT_FALSE(c->isActive);
    c->Start();
    EXPECT_TRUE(c->isActive);
    EXPECT_EQ(Take(), (std::vector<std::string>{"start 10"}));
    c->Complete();
    EXPECT_TRUE(c->isActive);
    EXPECT_EQ(Take(), (std::vector<std::string>{"start 11"}));
    c->ResetAction();
    EXPECT_TRUE(c->isActive);
    EXPECT_TRUE(Take().empty());
    c->InvokeMethod("Off");
    EXPECT_FALSE(c->isActive);
    EXPECT_EQ(Take(), (std::vector<std::string>{"start 12"}));
}

TEST_F(CustomCompleteActionTest, FirstActiveGoesBySceneListOrder) {
    Scene* s = Page();
    ASSERT_NE(s, nullptr);
    auto* first = Get<CustomCompleteAction>(1);
    auto* nested = Get<CustomCompleteAction>(2);
    EXPECT_EQ(CustomCompleteAction::FirstActive(s), nullptr);
    EXPECT_EQ(CustomCompleteAction::FirstActive(nullptr), nullptr);
    // Starting the nested action first separates list order from start order: action 1 starts
    // later and still wins, and stopping it brings 2 back.
    nested->Start();
    EXPECT_EQ(CustomCompleteAction::FirstActive(s), nested);
    first->Start();
    EXPECT_EQ(CustomCompleteAction::FirstActive(s), first);
    first->Stop();
    EXPECT_EQ(CustomCompleteAction::FirstActive(s), nested);
}
