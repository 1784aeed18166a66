#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "engine/core/Core.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Physics.h"
#include "engine/render/Mesh.h"

using namespace Engine;

namespace {

// Quad of w x h in the xy plane; front faces towards -z (the camera side) when doubleSided
// is false... it lists the triangles in the order 0,1,2 / 0,2,3 over the corners
// (-,-) (+,-) (+,+) (-,+), whose front side (Cross(b - a, c - a)) is +z.
std::shared_ptr<Mesh> Quad(float w, float h, bool doubleSided) {
    auto m = Mesh::Create("quad");
    const Vector3 v[] = {{-w / 2, -h / 2, 0}, {w / 2, -h / 2, 0}, {w / 2, h / 2, 0}, {-w / 2, h / 2, 0}};
    m->SetVertices(v);
    std::vector<int> tri = {0, 1, 2, 0, 2, 3};
    if (doubleSided) tri.insert(tri.end(), {1, 0, 2, 2, 0, 3});
    m->SetTriangles(tri);
    return m;
}

class RaycastTest : public ::testing::Test {
protected:
    App app;
};

}  // namespace

TEST_F(RaycastTest, RotatedAndScaledBox) {
    GameObject* go = GameObject::Create("box");
    auto* box = go->AddComponent<BoxCollider>();
    box->SetSize({2, 2, 2});
    go->transform()->SetPosition({0, 0, 10});
    go->transform()->SetRotation(Quaternion::Euler(0, 45, 0));

    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(Ray({0, 0, 0}, {0, 0, 1}), hit));
    // A cube turned 45 degrees meets the ray at its edge, sqrt(2) before its centre.
    EXPECT_NEAR(hit.distance, 10 - std::sqrt(2.0f), 1e-3f);
    EXPECT_EQ(hit.collider.Get(), box);
    EXPECT_NEAR(hit.point.z, 10 - std::sqrt(2.0f), 1e-3f);

    // Off-centre rays hit one of the two front faces, whose normal points back at 45 degrees.
    ASSERT_TRUE(Physics::Raycast(Ray({0.5f, 0, 0}, {0, 0, 1}), hit));
    EXPECT_NEAR(std::fabs(hit.normal.x), std::sqrt(0.5f), 1e-3f);
    EXPECT_NEAR(hit.normal.z, -std::sqrt(0.5f), 1e-3f);

    // Scale stretches the box.
    go->transform()->SetRotation(Quaternion::identity);
    go->transform()->SetLocalScale({3, 1, 1});
    EXPECT_TRUE(Physics::Raycast(Ray({2.5f, 0, 0}, {0, 0, 1}), hit));
    EXPECT_FALSE(Physics::Raycast(Ray({3.5f, 0, 0}, {0, 0, 1}), hit));
    // The centre offset moves with the object's rotation.
    box->SetCenter({0, 5, 0});
    go->transform()->SetLocalScale({1, 1, 1});
    go->transform()->SetRotation(Quaternion::Euler(0, 0, 90));
    EXPECT_TRUE(Physics::Raycast(Ray({-5, 0, 0}, {0, 0, 1}), hit));
    EXPECT_NEAR(hit.distance, 9, 1e-3f);
}

TEST_F(RaycastTest, RayFromInsideOrPastTheEndMisses) {
    GameObject* go = GameObject::Create("box");
    go->AddComponent<BoxCollider>()->SetSize({2, 2, 2});
    RaycastHit hit;
    EXPECT_FALSE(Physics::Raycast(Ray({0, 0, 0}, {0, 0, 1}), hit));
    EXPECT_FALSE(Physics::Raycast(Ray({0, 0, -10}, {0, 0, 1}), hit, 8.5f));
    EXPECT_TRUE(Physics::Raycast(Ray({0, 0, -10}, {0, 0, 1}), hit, 9.5f));
    EXPECT_FALSE(Physics::Raycast(Ray({0, 0, -10}, {0, 0, -1}), hit));
}

TEST_F(RaycastTest, MeshSidesAndConvexFlatShapes) {
    struct Case {
        bool doubleSided;
        bool convex;
        bool fromFront;  // ray travelling along -z, meeting the +z side
        bool hit;
    };
    const Case cases[] = {
        {false, false, true, true},  {false, false, false, false},  // one-sided: front only
        {true, false, true, true},   {true, false, false, true},    // listed both ways: both sides
        {false, true, true, true},   {false, true, false, true},    // convex: a flat solid
    };
    for (const Case& c : cases) {
        GameObject* go = GameObject::Create("quad");
        go->transform()->SetPosition({0, 0, 5});
        auto* mc = go->AddComponent<MeshCollider>();
        mc->SetSharedMesh(Quad(2, 2, c.doubleSided));
        mc->SetConvex(c.convex);
        const Ray ray = c.fromFront ? Ray({0.2f, 0.3f, 10}, {0, 0, -1}) : Ray({0.2f, 0.3f, 0}, {0, 0, 1});
        RaycastHit hit;
        const bool got = Physics::Raycast(ray, hit);
        EXPECT_EQ(got, c.hit) << c.doubleSided << c.convex << c.fromFront;
        if (got) {
            EXPECT_NEAR(hit.distance, 5, 1e-4f);
            EXPECT_NEAR(hit.point.x, 0.2f, 1e-4f);
            // The normal faces the ray.
            EXPECT_LT(Vector3::Dot(hit.normal, ray.direction), 0.0f);
        }
        DestroyImmediate(go);
    }
}

TEST_F(RaycastTest, BackfaceSwitchAndSwappedMesh) {
    GameObject* go = GameObject::Create("quad");
    auto* mc = go->AddComponent<MeshCollider>();
    mc->SetSharedMesh(Quad(2, 2, false));
    RaycastHit hit;
    const Ray fromBehind({0, 0, -5}, {0, 0, 1});
    EXPECT_FALSE(Physics::Raycast(fromBehind, hit));
    Physics::SetQueriesHitBackfaces(true);
    EXPECT_TRUE(Physics::Raycast(fromBehind, hit));
    Physics::SetQueriesHitBackfaces(false);

    // A new mesh (or new vertices in the same mesh) is picked up.
    mc->SetSharedMesh(Quad(10, 10, true));
    EXPECT_TRUE(Physics::Raycast(Ray({4, 4, -5}, {0, 0, 1}), hit));
    auto mesh = mc->sharedMesh();
    const Vector3 v[] = {{9, 9, 0}, {11, 9, 0}, {11, 11, 0}, {9, 11, 0}};
    mesh->SetVertices(v);
    EXPECT_FALSE(Physics::Raycast(Ray({4, 4, -5}, {0, 0, 1}), hit));
    EXPECT_TRUE(Physics::Raycast(Ray({10, 10, -5}, {0, 0, 1}), hit));
    EXPECT_EQ(hit.triangleIndex >= 0, true);
}

TEST_F(RaycastTest, MasksTriggersDisabledAndLimits) {
    std::array<BoxCollider*, 5> boxes{};
    for (int i = 0; i < 5; ++i) {
        GameObject* go = GameObject::Create("b" + std::to_string(i));
        go->transform()->SetPosition({0, 0, 2.0f + 2.0f * static_cast<float>(4 - i)});
        boxes[static_cast<std::size_t>(i)] = go->AddComponent<BoxCollider>();
    }
    const Ray ray({0, 0, -10}, {0, 0, 1});
    std::vector<RaycastHit> all = Physics::RaycastAll(ray);
    ASSERT_EQ(all.size(), 5u);
    for (std::size_t i = 1; i < all.size(); ++i) EXPECT_LE(all[i - 1].distance, all[i].distance);
    EXPECT_EQ(all[0].collider.Get(), boxes[4]);

    // At most N hits: the nearest N.
    std::array<RaycastHit, 2> two;
    EXPECT_EQ(Physics::RaycastNonAlloc(ray, two), 2);
    EXPECT_EQ(two[0].collider.Get(), boxes[4]);
    EXPECT_EQ(two[1].collider.Get(), boxes[3]);

    boxes[4]->SetEnabled(false);
    boxes[3]->gameObject()->SetLayer(8);
    boxes[2]->SetIsTrigger(true);
    all = Physics::RaycastAll(ray, Physics::kInfinity, ~(1 << 8), QueryTriggerInteraction::Ignore);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].collider.Get(), boxes[1]);
    all = Physics::RaycastAll(ray, Physics::kInfinity, 1 << 8);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].collider.Get(), boxes[3]);
    boxes[0]->gameObject()->SetActive(false);
    EXPECT_EQ(Physics::RaycastAll(ray).size(), 3u);  // boxes 1, 2 (trigger), 3
}

TEST_F(RaycastTest, WorldBounds) {
    GameObject* go = GameObject::Create("box");
    auto* box = go->AddComponent<BoxCollider>();
    box->SetSize({2, 4, 0});
    go->transform()->SetPosition({1, 1, 1});
    go->transform()->SetRotation(Quaternion::Euler(0, 0, 90));
    const Bounds b = box->bounds();
    EXPECT_NEAR(b.center.x, 1, 1e-4f);
    EXPECT_NEAR(b.extents.x, 2, 1e-4f);
    EXPECT_NEAR(b.extents.y, 1, 1e-4f);
    EXPECT_NEAR(b.extents.z, 0, 1e-4f);
}
