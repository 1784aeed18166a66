/*
 * Checks that a direction action compares its target's world position at each start with the one
 * kept from the previous start, and fires the exits that match the change. Each exit starts a
 * probe of its own, and the probes' journal lines are translated back into exit names for
 * comparison. The remembered position carries over from one start to the next within a test, so
 * the order of moves, starts and stops decides what is expected.
 */
#include "player/actions/CheckDirectionAction.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/core/Transform.h"
#include "tests/player/actions/GestureFixture.h"

using namespace gesturetest;
using ZozuVeradi::Actions::CheckDirectionAction;

namespace {

// Direction check 1 watches node 10 and fires into probes named after its exits.
const std::map<std::string, std::string> kExitOfProbe = {{"start 2", "Right"}, {"start 3", "Left"},
                                                         {"start 4", "Up"},    {"start 5", "Down"},
                                                         {"start 6", "None"},  {"start 7", "Start"}};

// Extra items are a flat run of key, value, key, value. Passing any replaces the default, so the
// target must then be named again.
Value CheckTable(std::initializer_list<Value> extra = {"object", 10}) {
    Value a = ActionTable("CheckDirection", 1,
                          {Rel(2, "Start", "Right"), Rel(3, "Start", "Left"), Rel(4, "Start", "Up"),
                           Rel(5, "Start", "Down"), Rel(6, "Start", "None"), Rel(7, "Start", "Start")});
    const ValueList items(extra);
    // Testing i + 1 keeps an empty list or an unpaired last item from being read past the end.
    for (std::size_t i = 0; i + 1 < items.size(); i += 2) a.AsMap()->Set(items[i], items[i + 1]);
    return a;
}

class CheckDirectionActionTest : public GestureTest {
protected:
    void Build(Value check) {
        Page({SceneTable(1, "scene2d", {NodeTable(10, Table({}), {"position", Vector3(1, 1, 0)})},
                         {"actions", Value::List({check, Probe(2), Probe(3), Probe(4), Probe(5), Probe(6), Probe(7)})})});
    }

    // A line without a known exit is kept as it is, so an unexpected firing fails the comparison
    // instead of vanishing.
    std::vector<std::string> StartAndSay() {
        Action<CheckDirectionAction>(1)->Start();
        std::vector<std::string> out;
        for (const std::string& line : Take()) {
            auto it = kExitOfProbe.find(line);
            out.push_back(it == kExitOfProbe.end() ? line : it->second);
        }
        return out;
    }
};

// The move is added to wherever the earlier steps left the node; it is not an absolute place.
struct Step {
    Vector3 moveBy;
    std::vector<std::string> expected;
};

TEST_F(CheckDirectionActionTest, EachStartReportsTheMovementSinceThePreviousOne) {
    Build(CheckTable());
    using V = std::vector<std::string>;
    // For example, the second step takes the node from (1, 1, 0) to (3, 0, 0): x grew and y fell,
    // hence Right and Down, with Start last.
    const std::vector<Step> steps = {
        {{0, 0, 0}, V{}},  // the first start only records
        {{2, -1, 0}, V{"Right", "Down", "Start"}},
        {{0, 0, 0}, V{"None", "Start"}},
        {{-0.5f, 0, 0}, V{"Left", "Start"}},
        {{0, 3, 0}, V{"Up", "Start"}},
        {{-1, 1, 0}, V{"Left", "Up", "Start"}},
        // Depth is not a direction.
        {{0, 0, 5}, V{"None", "Start"}},
    };
    Node* node = N(10);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        node->transform()->SetPosition(node->transform()->position() + steps[i].moveBy);
        EXPECT_EQ(StartAndSay(), steps[i].expected) << "step " << i;
    }
}

TEST_F(CheckDirectionActionTest, AStopForgetsThePositionSoTheNextStartOnlyRecords) {
    Build(CheckTable());
    Node* node = N(10);
    EXPECT_TRUE(StartAndSay().empty());
    Action<CheckDirectionAction>(1)->StopPlaying();
    EXPECT_FALSE(Action<CheckDirectionAction>(1)->hasPosition);
    node->transform()->SetPosition(node->transform()->position() + Vector3(4, 0, 0));
    EXPECT_TRUE(StartAndSay().empty());
    // None rather than silence shows that the start after the stop recorded the new position.
    EXPECT_EQ(StartAndSay(), (std::vector<std::string>{"None", "Start"}));
}

// No node 999 is on the page, so even the first start fires, and no direction or None comes with
// it.
TEST_F(CheckDirectionActionTest, WithoutATargetEveryStartFiresStart) {
    Build(CheckTable({"object", 999}));
    EXPECT_EQ(StartAndSay(), std::vector<std::string>{"Start"});
    EXPECT_EQ(StartAndSay(), std::vector<std::string>{"Start"});
}

TEST_F(CheckDirectionActionTest, TheComparisonIsInWorldSpace) {
    Build(CheckTable());
    // This start records the position that the scene's move is measured against.
    EXPECT_TRUE(StartAndSay().empty());
    // The scene object moves: the node's local place is unchanged, its world place is not.
    project->scenes.at(0)->transform()->SetPosition(Vector3(-3, 0, 0));
    EXPECT_EQ(StartAndSay(), (std::vector<std::string>{"Left", "Start"}));
}

}  // namespace
