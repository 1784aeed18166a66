/*
 * Checks a zone that draws nothing but catches taps through a thin box collider. The collider is
 * on only while the zone has listeners and its node shows, and the tests change both and watch the
 * collider or the clicks that arrive. The shape is probed with rays aimed straight at it. The full
 * path is driven by queued mouse events, which pass through a camera and an event system as frames
 * run. A copied zone starts with its own collider and no listeners.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Transform.h"
#include "engine/input/EventSystem.h"
#include "engine/input/EventTrigger.h"
#include "engine/input/Input.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Screen.h"
#include "player/PhysicsRaycaster2D.h"
#include "player/components/TapZoneComponent.h"
#include "tests/player/components/PageComponentFixture.h"

using namespace pagetest;
using Engine::Vector2;
using Engine::Vector3;
using ZozuVeradi::Components::TapZoneComponent;

namespace {

// extra is a flat list of key, value, key, value, set on the node's table and not on the tapzone
// table. The i + 1 bound drops a last key that has no value.
Value ZoneNode(int id, std::initializer_list<Value> extra = {}) {
    Value n = NodeTable(id, Table({"tapzone", Table({})}));
    const ValueList items(extra);
    for (std::size_t i = 0; i + 1 < items.size(); i += 2) n.AsMap()->Set(items[i], items[i + 1]);
    return n;
}

}  // namespace

class TapZoneComponentTest : public PageComponentTest {
protected:
    void SetUp() override {
        PageComponentTest::SetUp();
        // This switch is static and so outlives a single test; it is set each time instead of
        // relying on what ran before.
        ZozuVeradi::Misc::PhysicsRaycaster2D::touchesEnabled = true;
        // The tap positions below are in pixels and rely on this size, with its centre at (512,
        // 384).
        Engine::Screen::SetResolution(1024, 768);
    }

    TapZoneComponent* ZoneOf(int id) const {
        Node* n = project ? project->GetNode(id) : nullptr;
        return n ? n->Get<ZozuVeradi::Components::TapZoneComponent>() : nullptr;
    }

    // Whether a ray along +z through (x, y) hits the collider of `zone`.
    static bool Hits(const TapZoneComponent* zone, float x, float y) {
        Engine::MeshCollider* c = zone->GetCollider();
        if (!c || !c->enabled()) return false;
        std::vector<Engine::RaycastHit> hits(8);
        // Starting at z = -50 with a length of 100, the ray covers z up to 50. The mask -1 has all
        // bits set, so no layer is left out. Just the first n entries of the buffer hold hits.
        const int n = Engine::Physics::RaycastNonAlloc(Engine::Ray(Vector3(x, y, -50), Vector3(0, 0, 1)),
                                                       std::span<Engine::RaycastHit>(hits), 100.0f, -1);
        for (int i = 0; i < n; ++i)
            if (hits[static_cast<std::size_t>(i)].collider.Get() == c) return true;
        return false;
    }
};

TEST_F(TapZoneComponentTest, ZoneIsAnInvisibleTenByTenBoxLinkedAsTheNodesMesh) {
    Build({SceneTable(1, "scene2d", {ZoneNode(10)})});
    TapZoneComponent* zone = ZoneOf(10);
    ASSERT_NE(zone, nullptr);
    // The zone is also registered under the mesh type, so asking the node for its mesh returns the
    // zone, although it has nothing to draw.
    EXPECT_EQ(static_cast<MeshComponent*>(zone), project->GetNode(10)->Get<ZozuVeradi::Components::MeshComponent>());
    EXPECT_FALSE(zone->mesh);
    EXPECT_TRUE(zone->materials.empty());
    EXPECT_FALSE(zone->meshRenderer);
    EXPECT_EQ(zone->gameObject()->GetComponent<Engine::MeshRenderer>(), nullptr);

    Engine::MeshCollider* c = zone->GetCollider();
    ASSERT_NE(c, nullptr);
    EXPECT_FALSE(c->enabled());  // until someone listens
    ASSERT_TRUE(c->sharedMesh());
    EXPECT_TRUE(c->convex());
    const Engine::Bounds b = c->sharedMesh()->bounds();
    EXPECT_EQ(b.center, Vector3(0, 0, 0));
    EXPECT_NEAR(b.size().x, 10.0f, 1e-5);
    EXPECT_NEAR(b.size().y, 10.0f, 1e-5);
    EXPECT_NEAR(b.size().z, 0.001f, 1e-6);
}

TEST_F(TapZoneComponentTest, ScaledZoneCatchesTapsInItsScaledSquare) {
    Build({SceneTable(1, "scene2d", {ZoneNode(10, {"position", Vector3(3, -2, 0), "scale", Vector3(2, 3, 1)})})});
    Show(project->scenes[0].Get());
    TapZoneComponent* zone = ZoneOf(10);
    ASSERT_NE(zone, nullptr);
    zone->SetColliderReferenceCount(1);
    ASSERT_TRUE(zone->GetCollider()->enabled());

    // 20 x 30 around (3, -2).
    struct Case {
        float x, y;
        bool hit;
    } cases[] = {
        {3, -2, true},      {12.9f, 12.9f, true}, {-6.9f, -16.9f, true}, {13.1f, -2, false},
        {-7.1f, -2, false}, {3, 13.1f, false},    {3, -17.1f, false},    {12.9f, 13.1f, false},
    };
    // The edges are 3 - 10 to 3 + 10 in x and -2 - 15 to -2 + 15 in y, so -7 to 13 and -17 to 13.
    // Apart from the centre, the cases lie 0.1 inside or outside an edge.
    for (const Case& c : cases) EXPECT_EQ(Hits(zone, c.x, c.y), c.hit) << c.x << ", " << c.y;
    // A ray from behind hits too.
    std::vector<Engine::RaycastHit> hits(8);
    const int n = Engine::Physics::RaycastNonAlloc(Engine::Ray(Vector3(3, -2, 50), Vector3(0, 0, -1)),
                                                   std::span<Engine::RaycastHit>(hits), 100.0f, -1);
    EXPECT_EQ(n, 1);
}

TEST_F(TapZoneComponentTest, TapsReachTheZonesListenersOnlyWhileItShowsAndIsListenedTo) {
    Engine::GameObject::Create("events")->AddComponent<Engine::EventSystem>();
    Build({SceneTable(1, "scene2d",
                      {NodeTable(100, Table({"camera", Table({})}), {"position", Vector3(0, 0, -20)}), ZoneNode(10)})});
    Show(project->scenes[0].Get());
    TapZoneComponent* zone = ZoneOf(10);
    ASSERT_NE(zone, nullptr);
    Frame();

    int clicks = 0;
    // Press and release are queued at the same spot with a frame after each, so they are handled
    // one after the other and make a click.
    auto tap = [&](Vector2 at) {
        Engine::InputEvent down;
        down.type = Engine::InputEvent::Type::MouseDown;
        down.position = at;
        Engine::Input::Queue(down);
        Frame();
        Engine::InputEvent up = down;
        up.type = Engine::InputEvent::Type::MouseUp;
        Engine::Input::Queue(up);
        Frame();
    };
    const Vector2 centre{512, 384};

    // No listener: the collider is off and nothing is caught.
    tap(centre);
    EXPECT_FALSE(zone->GetCollider()->enabled());

    // The pair {this, 1} identifies this listener; RemoveEvent below has to be given the same pair
    // to take it off again.
    zone->AddEvent(Engine::EventTriggerType::PointerClick, {this, 1},
                   [&](Engine::BaseEventData&) { ++clicks; });
    ASSERT_TRUE(zone->GetCollider()->enabled());
    tap(centre);
    EXPECT_EQ(clicks, 1);
    // Beside the zone: 14.5 units above and below the centre fill 768 pixels, so x = 6 is out.
    tap({512 + 6.0f * 768.0f / 29.0f, 384});
    EXPECT_EQ(clicks, 1);

    // Hidden: no taps.
    Node* n = project->GetNode(10);
    n->SetVisible(false);
    n->UpdateVisibility();
    // Hiding turns the collider off but keeps the listener, so the tap after showing the node
    // again counts without a new AddEvent.
    EXPECT_FALSE(zone->GetCollider()->enabled());
    tap(centre);
    EXPECT_EQ(clicks, 1);

    n->SetVisible(true);
    n->UpdateVisibility();
    tap(centre);
    EXPECT_EQ(clicks, 2);

    // The last listener gone: no taps.
    zone->RemoveEvent(Engine::EventTriggerType::PointerClick, {this, 1});
    EXPECT_EQ(zone->ColliderReferenceCount(), 0);
    tap(centre);
    EXPECT_EQ(clicks, 2);
}

TEST_F(TapZoneComponentTest, CopyGetsItsOwnDisabledCollider) {
    Build({SceneTable(1, "scene2d", {ZoneNode(10)})});
    Show(project->scenes[0].Get());
    TapZoneComponent* original = ZoneOf(10);
    ASSERT_NE(original, nullptr);
    // The original is counted and enabled before the copy is made, so either state carried over
    // would show up in the copy.
    original->SetColliderReferenceCount(2);
    ASSERT_TRUE(original->GetCollider()->enabled());

    Value node = NodeTable(20, Table({"tapzone", Table({"original", MeshComponent::OriginalValue(original)})}));
    Node* made = project->scenes[0]->CreateChild<Node>(node.AsMap());
    ASSERT_NE(made, nullptr);
    TapZoneComponent* copy = made->Get<ZozuVeradi::Components::TapZoneComponent>();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(static_cast<MeshComponent*>(copy), made->Get<ZozuVeradi::Components::MeshComponent>());

    Engine::MeshCollider* c = copy->GetCollider();
    ASSERT_NE(c, nullptr);
    EXPECT_NE(c, original->GetCollider());
    EXPECT_EQ(c->gameObject(), made->gameObject());
    EXPECT_FALSE(c->enabled());
    EXPECT_EQ(copy->ColliderReferenceCount(), 0);
    ASSERT_TRUE(c->sharedMesh());
    EXPECT_NE(c->sharedMesh(), original->GetCollider()->sharedMesh());
    const Engine::Bounds b = c->sharedMesh()->bounds();
    EXPECT_NEAR(b.size().x, 10.0f, 1e-5);
    EXPECT_NEAR(b.size().y, 10.0f, 1e-5);
    EXPECT_NEAR(b.size().z, 0.001f, 1e-6);
    EXPECT_FALSE(copy->meshRenderer);
    // A collider carried over from the original beside a newly made one would make this 2.
    EXPECT_EQ(made->gameObject()->GetComponents<Engine::MeshCollider>().size(), 1u);
}
