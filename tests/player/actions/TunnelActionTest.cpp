/*
 * Checks that a tunnel action passes control straight on, firing Start and then Complete within
 * the call that starts it, with no frames run between. It also checks how autostart reaches
 * actions nested in a group.
 */
#include "player/actions/TunnelAction.h"

#include "player/actions/GroupAction.h"
#include "tests/player/actions/FlowTestSupport.h"

using namespace flowtest;
using ZozuVeradi::Actions::GroupAction;
using ZozuVeradi::Actions::TunnelAction;

namespace {

class TunnelActionTest : public FlowTest {};

}  // namespace

TEST_F(TunnelActionTest, StartThenCompleteAtOnce) {
    // Complete is listed before Start, so the expected order can only come from the order in which
    // the exits fire.
    Build1({Table("Tunnel", 1, {Rel(3, "Start", "Complete"), Rel(2, "Start", "Start")}), ProbeTable(2),
            ProbeTable(3)});
    ASSERT_NE(Get<TunnelAction>(1), nullptr);
    Get<TunnelAction>(1)->InvokeMethod("On");
    EXPECT_EQ(Take(), (std::vector<std::string>{"start 2", "start 3"}));
}

TEST_F(TunnelActionTest, GroupsAutoStartTheirChildren) {
    Value child = ProbeTable(11);
    child.AsMap()->Set("autostart", true);
    Value tunnelChild = Table("Tunnel", 12, {Rel(13, "Start", "Complete")}, {"autostart", true});
    Value group = Table("Group", 1, {Rel(14, "In", "Start")}, {"actions", Value::List({child, tunnelChild})});
    Scene* s = Build1({group, ProbeTable(13), ProbeTable(14)});
    ASSERT_NE(Get<GroupAction>(1), nullptr);
    s->StartPlaying();
    // The group itself is not autostarted; its children are.
    EXPECT_EQ(Take(), (std::vector<std::string>{"start 11", "start 13"}));
    // Starting the group fires its In exit alone; the children are not started a second time.
    Get<GroupAction>(1)->Start();
    EXPECT_EQ(Take(), (std::vector<std::string>{"in 14"}));
}
