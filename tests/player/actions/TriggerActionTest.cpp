/*
 * Drives a trigger action through real taps, so input, tweening, physics contacts and the action's
 * exits are exercised together. A page is built from one trigger table plus three tap-and-move
 * pairs; tapping a button slides a quad, and the contact that results shows up as a probe line in
 * the log. Reading the log also empties it, so the order of taps and reads decides which events a
 * check sees. The tests cover contacts, repeated starts, stopping, unusable settings and a volume
 * that is hidden when the action starts.
 */
#include "player/actions/TriggerAction.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/core/Transform.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "tests/player/actions/GestureFixture.h"

using namespace gesturetest;
using ZozuVeradi::Actions::TriggerAction;

namespace {

// A basket (node 20) is the trigger volume of action 1, which counts the piece (node 21).
// Tapping button 30 moves the piece into the basket, button 31 moves it out again, button 32
// moves a stranger (node 22) into the basket. Probes 2, 3 and 4 hear "Enter", "Exit" and
// "Start".
constexpr int kBasket = 20, kPiece = 21, kStranger = 22;
constexpr int kIn = 30, kOut = 31, kStrangerIn = 32;
// The resting places keep the quads well clear of the basket. The piece is 10 away on x and 12 on
// y, and the stranger 14 away on y, while the quads are only 4 and 2 wide.
const Vector3 kBasketAt{0, -6, 0};
const Vector3 kPieceAway{10, 6, 0};
const Vector3 kStrangerAway{-4, 8, 0};

Value Quad(int id, float size, Vector3 at) { return NodeTable(id, Table({"mesh", QuadMesh(size, size)}), {"position", at}); }

// A tap on `button` moves `node` to `to` in 0.1 s.
std::vector<Value> Mover(int tapId, int button, int moveId, int node, Vector3 to) {
    // The tap action starts with the page and its Complete exit starts the move, so a button works
    // as soon as the page is up and can be tapped again later.
    return {ActionTable("TapTween", tapId, {Rel(moveId, "Start", "Complete")},
                        {"autostart", true, "objects", Value::List({button})}),
            ActionTable("Transform", moveId, {},
                        {"objects", Value::List({node}), "transform_type", "position", "ease_function", "Power0", "target_vector", to,
                         "time", 0.1f})};
}

class TriggerActionTest : public GestureTest {
protected:
    Scene* TriggerPage(Value trigger) {
        Value actions = Value::List({trigger, Probe(2), Probe(3), Probe(4)});
        // Action ids 40 to 45 stay clear of the trigger (1) and the probes (2 to 4), since
        // relations find their target by id.
        for (const auto& group : {Mover(40, kIn, 41, kPiece, kBasketAt), Mover(42, kOut, 43, kPiece, kPieceAway),
                                  Mover(44, kStrangerIn, 45, kStranger, kBasketAt)})
            for (const Value& a : group) actions.AsList()->push_back(a);
        // The buttons stand in a column at x = -14, 8 apart and 3 wide, so a tap hits one button
        // and no moving quad crosses them.
        Value nodes = Value::List({CameraNode(), Quad(kBasket, 4, kBasketAt), Quad(kPiece, 2, kPieceAway),
                                   Quad(kStranger, 2, kStrangerAway), Quad(kIn, 3, {-14, 8, 0}),
                                   Quad(kOut, 3, {-14, 0, 0}), Quad(kStrangerIn, 3, {-14, -8, 0})});
        return Page({SceneTable(1, "scene2d", {}, {"nodes", nodes, "actions", actions})});
    }

    // `extra` is a flat run of keys and values laid over the defaults, so {"autostart", false}
    // replaces the true set here. A last key without a value is ignored.
    static Value Trigger(std::initializer_list<Value> extra = {}) {
        Value t = ActionTable("Trigger", 1, {Rel(2, "Start", "Enter"), Rel(3, "Start", "Exit"), Rel(4, "Start", "Start")},
                              {"autostart", true, "object", kBasket, "objects", Value::List({kPiece})});
        const ValueList items(extra);
        for (std::size_t i = 0; i + 1 < items.size(); i += 2) t.AsMap()->Set(items[i], items[i + 1]);
        return t;
    }

    // Projects the node's present position through the page's camera, node 100, so it must be
    // called after the page is built.
    Vector2 ScreenOf(int node) {
        Engine::Camera* camera = CameraOf(100)->renderCamera.Get();
        const Vector3 s = camera->WorldToScreenPoint(N(node)->transform()->position());
        return {s.x, s.y};
    }

    // Taps a button and lets its move end.
    void TapButton(int button) {
        Engine::ScriptedInput s;
        s.Tap(0, ScreenOf(button));
        Run(s);
        // The tap only starts the 0.1 s move. These frames let it finish, so a caller that reads
        // the log next sees the contact it caused.
        for (int i = 0; i < 12; ++i) Frame();
    }

    // Reduces the log to contact events in the order they fired. Other lines, such as the "start
    // 4" from autostart, are dropped for good because Take empties the log.
    std::vector<std::string> Fired() {
        static const std::map<std::string, std::string> names = {{"start 2", "Enter"}, {"start 3", "Exit"}};
        std::vector<std::string> out;
        for (const std::string& line : Take()) {
            auto it = names.find(line);
            if (it != names.end()) out.push_back(it->second);
        }
        return out;
    }

    TriggerAction* Trigger1() { return Action<TriggerAction>(1); }
    MeshComponent* Mesh(int node) { return MeshOf(node); }
};

// `taps` are button ids pressed in order on one page, and `expected` is the joined list of events
// from all of them.
struct ContactCase {
    const char* name;
    std::vector<int> taps;
    std::vector<std::string> expected;
};

class TriggerContactTest : public TriggerActionTest, public ::testing::WithParamInterface<ContactCase> {};

TEST_P(TriggerContactTest, ListedNodesEnteringAndLeavingFireTheirExits) {
    const ContactCase& c = GetParam();
    TriggerPage(Trigger());
    // Autostart has already run by now, so the taps below meet a listening trigger.
    ASSERT_TRUE(Trigger1()->isActive);
    std::vector<std::string> fired;
    for (int button : c.taps) {
        TapButton(button);
        for (const std::string& e : Fired()) fired.push_back(e);
    }
    EXPECT_EQ(fired, c.expected);
}

// In the first case the piece goes from (10, 6) to (0, -6), back, and in again, giving Enter,
// Exit, Enter. With the stranger in the basket too, the piece still gives one Enter, and its
// leaving gives Exit although the stranger remains. In the last case the piece is sent to where it
// already stands, so nothing fires.
INSTANTIATE_TEST_SUITE_P(
    Cases, TriggerContactTest,
    ::testing::Values(ContactCase{"InOutIn", {kIn, kOut, kIn}, {"Enter", "Exit", "Enter"}},
                      ContactCase{"StrangerFiresNothing", {kStrangerIn}, {}},
                      ContactCase{"StrangerBesidePiece", {kIn, kStrangerIn, kOut}, {"Enter", "Exit"}},
                      ContactCase{"OutsideStaysQuiet", {kOut}, {}}),
    [](const ::testing::TestParamInfo<ContactCase>& info) { return std::string(info.param.name); });

TEST_F(TriggerActionTest, StartMakesATriggerVolumeOnAKinematicBodyAndNeedsTheColliders) {
    TriggerPage(Trigger());
    // This pointer is used again after Stop below, so the test also relies on the collider
    // outliving the moment its reference count drops to zero.
    Engine::MeshCollider* volume = Mesh(kBasket)->GetCollider();
    ASSERT_NE(volume, nullptr);
    EXPECT_TRUE(volume->isTrigger());
    EXPECT_TRUE(volume->convex());
    EXPECT_TRUE(volume->enabled());
    auto* body = N(kBasket)->gameObject()->GetComponent<Engine::Rigidbody>();
    ASSERT_NE(body, nullptr);
    // Being kinematic and free of gravity keeps the simulation from moving the basket, which has
    // to stay at its place on the page.
    EXPECT_TRUE(body->isKinematic());
    EXPECT_FALSE(body->useGravity());
    // The action holds one reference on the volume and one on the listed piece. The stranger is
    // not listed, so nothing asks for its collider.
    EXPECT_EQ(Mesh(kBasket)->ColliderReferenceCount(), 1);
    EXPECT_EQ(Mesh(kPiece)->ColliderReferenceCount(), 1);
    EXPECT_EQ(Mesh(kStranger)->ColliderReferenceCount(), 0);

    // Twice started: "Start" twice, the counts and subscriptions once.
    Take();
    // The page has already started the action once, so these are its second and third starts.
    Trigger1()->Start();
    Trigger1()->Start();
    EXPECT_EQ(Take(), (std::vector<std::string>{"start 4", "start 4"}));
    EXPECT_EQ(Mesh(kBasket)->ColliderReferenceCount(), 1);
    EXPECT_EQ(Mesh(kPiece)->ColliderReferenceCount(), 1);
    EXPECT_EQ(Mesh(kBasket)->onTriggerEnter.count(), 1u);
    TapButton(kIn);
    // A handler subscribed again by the extra starts would show here as a second Enter.
    EXPECT_EQ(Fired(), std::vector<std::string>{"Enter"});

    // Stopped: the counts go back, the volume stays a trigger on its body, nothing fires.
    Trigger1()->Stop();
    EXPECT_FALSE(Trigger1()->isActive);
    EXPECT_EQ(Mesh(kBasket)->ColliderReferenceCount(), 0);
    EXPECT_EQ(Mesh(kPiece)->ColliderReferenceCount(), 0);
    EXPECT_EQ(Mesh(kBasket)->onTriggerEnter.count(), 0u);
    EXPECT_TRUE(volume->isTrigger());
    EXPECT_NE(N(kBasket)->gameObject()->GetComponent<Engine::Rigidbody>(), nullptr);
    // The piece is still in the basket from the earlier tap, so going out and in would give both
    // Exit and Enter if a subscription were left.
    TapButton(kOut);
    TapButton(kIn);
    EXPECT_TRUE(Fired().empty());
}

struct UnusableCase {
    const char* name;
    // Flat key and value pairs that overwrite the usable defaults of Trigger().
    std::vector<Value> keys;
};

class TriggerUnusableTest : public TriggerActionTest, public ::testing::WithParamInterface<UnusableCase> {};

TEST_P(TriggerUnusableTest, OnlyStartFires) {
    Value trigger = Trigger();
    const UnusableCase& c = GetParam();
    for (std::size_t i = 0; i + 1 < c.keys.size(); i += 2) trigger.AsMap()->Set(c.keys[i], c.keys[i + 1]);
    TriggerPage(trigger);
    EXPECT_FALSE(Trigger1()->isActive);
    // A start that cannot work must leave no reference behind, even when the piece itself is
    // listed and valid and only the volume is wrong.
    EXPECT_EQ(Mesh(kPiece)->ColliderReferenceCount(), 0);
    Take();
    Trigger1()->Start();
    EXPECT_EQ(Take(), std::vector<std::string>{"start 4"});
    TapButton(kIn);
    EXPECT_TRUE(Fired().empty());
}

// Ids 98 and 99 belong to no node on the page.
INSTANTIATE_TEST_SUITE_P(
    Cases, TriggerUnusableTest,
    ::testing::Values(UnusableCase{"NoVolume", {"object", 99}}, UnusableCase{"NoListedNodes", {"objects", Value::List({})}},
                      UnusableCase{"ListedIdsNameNothing", {"objects", Value::List({98, 99})}},
                      // The camera node has no mesh to be a volume.
                      UnusableCase{"VolumeWithoutMesh", {"object", 100}}),
    [](const ::testing::TestParamInfo<UnusableCase>& info) { return std::string(info.param.name); });

TEST_F(TriggerActionTest, AVolumeHiddenAtTheStartBecomesATriggerWhenShown) {
    // Autostart is off so that the basket can be hidden before the action first starts.
    Value trigger = Trigger({"autostart", false});
    TriggerPage(trigger);
    N(kBasket)->SetVisible(false);
    Frame();
    Trigger1()->Start();
    ASSERT_TRUE(Trigger1()->isActive);
    Engine::MeshCollider* before = Mesh(kBasket)->GetCollider();
    // Either no collider yet or a disabled one is accepted while the basket is hidden.
    EXPECT_TRUE(!before || !before->enabled());

    N(kBasket)->SetVisible(true);
    Frame();
    // Fetched afresh, because the collider may not have existed before the basket was shown.
    Engine::MeshCollider* volume = Mesh(kBasket)->GetCollider();
    ASSERT_NE(volume, nullptr);
    EXPECT_TRUE(volume->enabled());
    EXPECT_TRUE(volume->isTrigger());
    TapButton(kIn);
    EXPECT_EQ(Fired(), std::vector<std::string>{"Enter"});
}

}  // namespace
