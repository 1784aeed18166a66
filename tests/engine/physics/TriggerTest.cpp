/*
 * Checks when trigger contacts begin and end as colliders move, turn, get switched off or are
 * destroyed. Listener components write each call into one shared list of strings. The tests change
 * the scene, run a frame and compare that list, because contacts are worked out during the app's
 * step and not at the moment of the change. Together they show that a contact takes a trigger, a
 * rigidbody on one side and shapes that really overlap.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Core.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/TriggerHandler.h"
#include "engine/render/Mesh.h"

using namespace Engine;

namespace {

// Shared by all listeners, so it also keeps the order of calls across objects. Tests clear it
// between steps to see just the new calls.
std::vector<std::string> g_events;

class Listener : public Behaviour, public ITriggerHandler {
public:
    void OnTriggerEnter(Collider* other) override { g_events.push_back(name() + " enter " + other->name()); }
    void OnTriggerExit(Collider* other) override { g_events.push_back(name() + " exit " + other->name()); }
};

// The same corners are listed in both windings, so the quad has a front on either side.
std::shared_ptr<Mesh> Quad(float w, float h) {
    auto m = Mesh::Create("quad");
    const Vector3 v[] = {{-w / 2, -h / 2, 0}, {w / 2, -h / 2, 0}, {w / 2, h / 2, 0}, {-w / 2, h / 2, 0}};
    m->SetVertices(v);
    m->SetTriangles(std::vector<int>{0, 1, 2, 0, 2, 3, 1, 0, 2, 2, 0, 3});
    return m;
}

class TriggerTest : public ::testing::Test {
protected:
    App app;
    void SetUp() override { g_events.clear(); }
    void Frame() { app.Step(1.0f / 60.0f); }
};

}  // namespace

TEST_F(TriggerTest, EnterAndExitAsObjectsMove) {
    // A flat basket (convex trigger quad with a kinematic body) and a flat piece (a two-sided
    // mesh) in the same plane, as on a page.
    GameObject* basket = GameObject::Create("basket");
    auto* bc = basket->AddComponent<MeshCollider>();
    bc->SetSharedMesh(Quad(2, 2));
    bc->SetConvex(true);
    bc->SetIsTrigger(true);
    auto* rb = basket->AddComponent<Rigidbody>();
    // Kinematic and without gravity, the basket stays at the origin, and the distances below
    // depend on the piece alone.
    rb->SetIsKinematic(true);
    rb->SetUseGravity(false);
    basket->AddComponent<Listener>();

    GameObject* piece = GameObject::Create("piece");
    piece->AddComponent<MeshCollider>()->SetSharedMesh(Quad(1, 1));
    piece->AddComponent<Listener>();
    piece->transform()->SetPosition({5, 0, 0});

    Frame();
    EXPECT_TRUE(g_events.empty());
    piece->transform()->SetPosition({1.4f, 0, 0});  // edges overlap by 0.1
    Frame();
    const std::vector<std::string> enter = {"basket enter piece", "piece enter basket"};
    EXPECT_EQ(g_events, enter);
    g_events.clear();
    // The piece now spans y 0 to 1, well within the basket's -1 to 1.
    piece->transform()->SetPosition({0, 0.5f, 0});
    Frame();
    EXPECT_TRUE(g_events.empty());  // still inside: nothing new
    // The piece's left edge is at 1.6 - 0.5 = 1.1, past the basket's edge at 1, so the contact
    // ends.
    piece->transform()->SetPosition({1.6f, 0, 0});
    Frame();
    const std::vector<std::string> exit = {"basket exit piece", "piece exit basket"};
    EXPECT_EQ(g_events, exit);
    g_events.clear();
    // In, out, in.
    piece->transform()->SetPosition({0, 0, 0});
    Frame();
    EXPECT_EQ(g_events, enter);
}

TEST_F(TriggerTest, RotatedBoxesAndBodyRequirement) {
    GameObject* a = GameObject::Create("a");
    a->AddComponent<BoxCollider>()->SetIsTrigger(true);
    a->AddComponent<Listener>();
    GameObject* b = GameObject::Create("b");
    b->AddComponent<BoxCollider>();
    b->AddComponent<Listener>();
    // Corner to corner: the bounds overlap, the turned box does not touch.
    b->transform()->SetPosition({1.0f, 1.0f, 0});
    // For boxes one unit a side, a's corner is at (0.5, 0.5), about 0.71 from b's centre, while
    // b's turned face is just 0.5 from it. The bounds of b reach down to 1 - 0.71 = 0.29 and so
    // overlap those of a.
    b->transform()->SetRotation(Quaternion::Euler(0, 0, 45));
    Frame();
    EXPECT_TRUE(g_events.empty());  // no body, and apart anyway
    a->AddComponent<Rigidbody>()->SetIsKinematic(true);
    Frame();
    EXPECT_TRUE(g_events.empty());
    EXPECT_TRUE(a->GetComponent<BoxCollider>()->bounds().Intersects(b->GetComponent<BoxCollider>()->bounds()));
    EXPECT_FALSE(Physics::ComputeOverlap(*a->GetComponent<BoxCollider>(), *b->GetComponent<BoxCollider>()));
    // The corner of a is now 0.3 * sqrt(2) = 0.42 from b's centre, less than 0.5, so the shapes
    // meet and both listeners are called.
    b->transform()->SetPosition({0.8f, 0.8f, 0});
    Frame();
    EXPECT_EQ(g_events.size(), 2u);
    EXPECT_TRUE(Physics::ComputeOverlap(*a->GetComponent<BoxCollider>(), *b->GetComponent<BoxCollider>()));
}

TEST_F(TriggerTest, NeedsATriggerAndEnabledColliders) {
    GameObject* a = GameObject::Create("a");
    auto* ca = a->AddComponent<BoxCollider>();
    a->AddComponent<Rigidbody>();
    a->AddComponent<Listener>();
    GameObject* b = GameObject::Create("b");
    auto* cb = b->AddComponent<BoxCollider>();
    b->AddComponent<Listener>();
    Frame();
    EXPECT_TRUE(g_events.empty());  // two solid colliders make no trigger contact
    ca->SetIsTrigger(true);
    Frame();
    EXPECT_EQ(g_events.size(), 2u);
    g_events.clear();
    // Switching a collider off counts as leaving: the next frame reports the exit to both sides,
    // and switching it on again gives a new enter.
    cb->SetEnabled(false);
    Frame();
    const std::vector<std::string> exit = {"a exit b", "b exit a"};
    EXPECT_EQ(g_events, exit);
    g_events.clear();
    cb->SetEnabled(true);
    Frame();
    EXPECT_EQ(g_events.size(), 2u);
    g_events.clear();
    // A destroyed side ends the contact without a call into it.
    DestroyImmediate(b);
    Frame();
    // The surviving side a hears nothing either: no exit is reported for a destroyed partner.
    EXPECT_TRUE(g_events.empty());
}

TEST_F(TriggerTest, BodyOnAParentHearsItsChildsContacts) {
    GameObject* parent = GameObject::Create("parent");
    parent->AddComponent<Rigidbody>();
    parent->AddComponent<Listener>();
    GameObject* child = GameObject::Create("child", parent->transform());
    child->AddComponent<BoxCollider>()->SetIsTrigger(true);
    GameObject* other = GameObject::Create("other");
    other->AddComponent<BoxCollider>();
    other->transform()->SetPosition({0.5f, 0, 0});
    Frame();
    // One call in all, since neither child nor other has a listener. The parent hears it because
    // its body owns the child's collider.
    ASSERT_EQ(g_events.size(), 1u);
    EXPECT_EQ(g_events[0], "parent enter other");
}
