/*
 * Checks which exits a condition fires for each kind of value it can compare: a counter, node
 * vectors, single numbers, a distance, visibility and the current frame. Condition builds a new
 * scene around the tables given, the test then puts the node or counter into the wanted state, and
 * Fire starts the condition and turns the probe calls into exit names. Node state has to be set
 * after Condition, while node20Components has to be set before it, because the build reads it.
 * "Start" comes first in each expected result, followed by the outcome of the comparison, if there
 * is one.
 */
#include "player/actions/ConditionAction.h"

#include "engine/core/Transform.h"
#include "player/actions/CounterAction.h"
#include "player/components/FrameAnimationComponent.h"
#include "tests/player/actions/FlowTestSupport.h"

using namespace flowtest;
using Engine::Vector3;
using ZozuVeradi::Actions::ConditionAction;
using ZozuVeradi::Actions::CounterAction;
using ZozuVeradi::Components::FrameAnimationComponent;

namespace {

class ConditionActionTest : public FlowTest {
protected:
    // Condition 1 on node 20 with every exit wired to its own probe:
    // Start -> 2, Equal -> 3, Not_Equal -> 4, Less -> 5, Greater -> 6.
    ConditionAction* Condition(std::initializer_list<Value> extra, std::initializer_list<Value> more = {}) {
        // The probe ids here match the positions in the names table in Fire; a new exit has to be
        // added in both places.
        Value c = Table("Condition", 1,
                        {Rel(2, "Start", "Start"), Rel(3, "Start", "Equal"), Rel(4, "Start", "Not_Equal"),
                         Rel(5, "Start", "Less"), Rel(6, "Start", "Greater")},
                        extra);
        c.AsMap()->Set("object", 20);
        std::vector<Value> actions{c, ProbeTable(2), ProbeTable(3), ProbeTable(4), ProbeTable(5), ProbeTable(6)};
        for (const Value& m : more) actions.push_back(m);
        Value scene = Value::Map({"id", 900, "type", "scene2d", "actions", Value::List({}), "nodes",
                                  Value::List({NodeTable(20, {"components", node20Components}), NodeTable(21)})});
        for (const Value& a : actions) scene.AsMap()->Find("actions")->AsList()->push_back(a);
        project = Build(Book({scene}));
        // Drops anything recorded during the build, so that the next Take holds only what the test
        // causes.
        Take();
        return Get<ConditionAction>(1);
    }

    // The exits a start fires, by name.
    std::vector<std::string> Fire(ConditionAction* c) {
        c->Start();
        std::vector<std::string> out;
        for (const std::string& call : Take()) {
            static const char* names[] = {"", "", "Start", "Equal", "Not_Equal", "Less", "Greater"};
            // A call reads "start 4"; skipping six characters leaves the id, and 4 gives
            // "Not_Equal". Only probes 2 to 6 have a name here, so extra actions passed to
            // Condition must not add calls from other probes.
            out.push_back(names[std::stoi(call.substr(6))]);
        }
        return out;
    }

    Engine::Transform* NodeTransform(int id = 20) { return project->GetNode(id)->transform(); }

    using Exits = std::vector<std::string>;
    // The components of node 20 (none unless a test puts some there).
    Value node20Components = Value::NewMap();
};

}  // namespace

// The count is the left side of the comparison: 3 against an int_value of 5 is "Less", 7 is
// "Greater". An unequal number fires "Not_Equal" first and then the direction.
TEST_F(ConditionActionTest, ComparesACounter) {
    struct Case {
        int count;
        Exits exits;
    };
    for (const Case& k : {Case{3, {"Start", "Not_Equal", "Less"}}, Case{5, {"Start", "Equal"}},
                          Case{7, {"Start", "Not_Equal", "Greater"}}}) {
        ConditionAction* c = Condition({"counter", 30, "int_value", 5}, {Table("Counter", 30)});
        auto* counter = Get<CounterAction>(30);
        for (int i = 0; i < k.count; ++i) counter->Start();
        EXPECT_EQ(Fire(c), k.exits) << k.count;
    }
}

TEST_F(ConditionActionTest, MissingCounterFiresOnlyStart) {
    // 2 is a probe, not a counter; 77 names nothing. The node property is not consulted.
    for (int id : {2, 77}) {
        // "visible" on this node would add "Not_Equal", so "Start" alone shows that the counter
        // key takes precedence even when it leads to no counter.
        ConditionAction* c = Condition({"counter", id, "property", "visible"});
        EXPECT_EQ(Fire(c), (Exits{"Start"})) << id;
    }
}

// Values are converted while reading: 4.9 is cut to 4, a radius of 0.05 becomes 0.1, the z of a
// position changes sign, and a rotation goes from radians to degrees, 1.5707964 to 90.
TEST_F(ConditionActionTest, ReadsItsKeys) {
    ConditionAction* c = Condition({"int_value", 4.9f, "radius", 0.05f, "property", "position", "vector_value",
                                    Vector3(1, 2, 3), "object2", 21, "float_value", 2});
    EXPECT_EQ(c->intValue, 4);
    EXPECT_FLOAT_EQ(c->radius, 0.1f);
    EXPECT_FLOAT_EQ(c->floatValue, 2.0f);
    EXPECT_EQ(c->object2id, 21);
    EXPECT_FLOAT_EQ(c->vectorValue.z, -3.0f);
    c = Condition({"property", "rotation", "vector_value", Vector3(0, 0, 1.5707964f)});
    EXPECT_NEAR(c->vectorValue.z, 90.0f, 1e-4f);
    // The clone must take over the converted value as it is; converting it a second time would not
    // give 90.
    auto copy = std::static_pointer_cast<ConditionAction>(c->Clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->property, "rotation");
    EXPECT_NEAR(copy->vectorValue.z, 90.0f, 1e-4f);
}

// No radius is given. Being off by 0.04 on x and y (about 0.057 in a straight line) still matches;
// 0.1 on both (about 0.141) does not. A node at z 3 misses because the key's 3 was read as -3.
// Vectors have no "Less" or "Greater".
TEST_F(ConditionActionTest, PositionMatchesWithinTheRadius) {
    struct Case {
        Vector3 at;
        Exits exits;
    };
    for (const Case& k : {Case{{1, 2, -3}, {"Start", "Equal"}}, Case{{1.04f, 2.04f, -3}, {"Start", "Equal"}},
                          Case{{1.1f, 2.1f, -3}, {"Start", "Not_Equal"}}, Case{{1, 2, 3}, {"Start", "Not_Equal"}}}) {
        ConditionAction* c = Condition({"property", "position", "vector_value", Vector3(1, 2, 3)});
        NodeTransform()->SetLocalPosition(k.at);
        EXPECT_EQ(Fire(c), k.exits) << k.at.x;
    }
}

TEST_F(ConditionActionTest, RotationAndScale) {
    ConditionAction* c = Condition({"property", "rotation", "vector_value", Vector3(0, 0, 1.5707964f)});
    // The node's rotation is set in degrees, the unit the key was converted to, so 90 matches and
    // 80 does not.
    project->GetNode(20)->SetLocalRotation(Vector3(0, 0, 90));
    EXPECT_EQ(Fire(c), (Exits{"Start", "Equal"}));
    project->GetNode(20)->SetLocalRotation(Vector3(0, 0, 80));
    EXPECT_EQ(Fire(c), (Exits{"Start", "Not_Equal"}));

    // The z of a scale plays no part: whether the key says 0 or 7 it is held as 0, and a node
    // scaled by 5 on z still matches.
    for (float z : {0.0f, 7.0f}) {
        c = Condition({"property", "scale", "vector_value", Vector3(2, 2, z)});
        NodeTransform()->SetLocalScale(Vector3(2, 2, 5));
        EXPECT_EQ(Fire(c), (Exits{"Start", "Equal"})) << z;
        EXPECT_FLOAT_EQ(c->vectorValue.z, 0.0f);
    }
}

// No tolerance applies here, unlike for positions: 0.1 against 0.1000001 is already "Less". The
// sign of z is not changed either, so a local z of 4 equals a float_value of 4.
TEST_F(ConditionActionTest, NumberComparisonsAreExact) {
    struct Case {
        const char* property;
        float value;
        Exits exits;
    };
    for (const Case& k : {Case{"worldPositionY", 0.1f, {"Start", "Equal"}},
                          Case{"worldPositionY", 0.1000001f, {"Start", "Not_Equal", "Less"}},
                          Case{"localPositionX", -1.0f, {"Start", "Not_Equal", "Greater"}},
                          Case{"localPositionZ", 4.0f, {"Start", "Equal"}}}) {
        ConditionAction* c = Condition({"property", k.property, "float_value", k.value});
        NodeTransform()->SetLocalPosition(Vector3(0.0f, 0.1f, 4.0f));
        EXPECT_EQ(Fire(c), k.exits) << k.property << " " << k.value;
    }
}

TEST_F(ConditionActionTest, DistanceToTheSecondNode) {
    ConditionAction* c = Condition({"property", "distance", "object2", 21, "float_value", 5});
    NodeTransform(20)->SetPosition(Vector3(0, 0, 0));
    // Offsets of 3 and 4 give a distance of exactly 5. With 3 and 5 it is about 5.83, hence
    // "Greater".
    NodeTransform(21)->SetPosition(Vector3(3, 4, 0));
    EXPECT_EQ(Fire(c), (Exits{"Start", "Equal"}));
    NodeTransform(21)->SetPosition(Vector3(3, 5, 0));
    EXPECT_EQ(Fire(c), (Exits{"Start", "Not_Equal", "Greater"}));
    // No node has the id 77, so there is no distance to compare and no exit besides "Start".
    c = Condition({"property", "distance", "object2", 77});
    EXPECT_EQ(Fire(c), (Exits{"Start"}));
}

// Node 20 has no components by default, so there is no mesh to be visible. That counts as a
// result, unlike a missing counter or second node.
TEST_F(ConditionActionTest, VisibleWithoutAMeshIsNotEqual) {
    ConditionAction* c = Condition({"property", "visible"});
    EXPECT_EQ(Fire(c), (Exits{"Start", "Not_Equal"}));
}

TEST_F(ConditionActionTest, UnknownPropertyLogsAndFiresOnlyStart) {
    ConditionAction* c = Condition({"property", "colour"});
    EXPECT_EQ(Fire(c), (Exits{"Start"}));
    EXPECT_EQ(log.Count("Unknown condition property: colour", Engine::LogLevel::Error), 1u);
    c = Condition({});
    EXPECT_EQ(Fire(c), (Exits{"Start"}));
    // A condition without a property is logged as well. The shorter text matches both messages,
    // and the log is kept across the two builds, which gives 2.
    EXPECT_EQ(log.Count("Unknown condition property: ", Engine::LogLevel::Error), 2u);
}

TEST_F(ConditionActionTest, WithoutATargetOnlyStartFires) {
    ConditionAction* c = Condition({"property", "localPositionX"});
    // Condition always sets node 20 as the object, so the target is taken away by hand after the
    // build.
    c->targetNode = nullptr;
    EXPECT_EQ(Fire(c), (Exits{"Start"}));
}

// Frames are set from 0 but compared from 1, so shown frame 2 equals an int_value of 3. With no
// frame shown yet the value is 0.
TEST_F(ConditionActionTest, CurrentFrameCountsFromOne) {
    struct Case {
        int shown;  // -1: none shown yet
        int value;
        Exits exits;
    };
    for (const Case& k : {Case{0, 1, {"Start", "Equal"}}, Case{2, 3, {"Start", "Equal"}},
                          Case{2, 1, {"Start", "Not_Equal", "Greater"}}, Case{0, 2, {"Start", "Not_Equal", "Less"}},
                          Case{-1, 0, {"Start", "Equal"}}}) {
        Value frames = Value::NewList();
        for (int i = 0; i < 3; ++i)
            frames.AsList()->push_back(
                Value::Map({"vertices", Value::TypedArray(std::vector<Vector3>{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}})}));
        // Has to come before Condition, which puts these components into the node table it builds.
        node20Components = Value::Map({"frame_animation", Value::Map({"frames", frames})});
        ConditionAction* c = Condition({"property", "currentFrame", "int_value", k.value});
        auto* animation = project->GetNode(20)->Get<FrameAnimationComponent>();
        ASSERT_NE(animation, nullptr);
        // Skipped for -1, which leaves the animation as it was built, with no frame shown.
        if (k.shown >= 0) animation->SetCurrentFrame(k.shown);
        EXPECT_EQ(Fire(c), k.exits) << k.shown << " against " << k.value;
    }
}

// An int_value of 0 would equal "no frame shown yet", so "Start" alone proves that a missing
// component is told apart from that state. The property itself is known, so nothing is logged
// about it.
TEST_F(ConditionActionTest, CurrentFrameWithoutAFrameAnimationFiresOnlyStart) {
    node20Components = Value::Map({"mesh", Value::Map({"width", 1.0f, "height", 1.0f})});
    ConditionAction* c = Condition({"property", "currentFrame", "int_value", 0});
    EXPECT_EQ(Fire(c), (Exits{"Start"}));
    EXPECT_FALSE(log.Contains("Unknown condition property"));
}
