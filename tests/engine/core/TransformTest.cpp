/*
 * Checks the arithmetic and hierarchy rules of Transform against hand-computed values. The fixture
 * builds a fresh App with a moved, turned and scaled parent and a child with default local values,
 * so a result that skips one of the parent's three parts, or applies them in the wrong order,
 * gives a different vector. The tests then go through conversions between local and world space,
 * reparenting, sibling order, the version counter used to detect changes, and the movement
 * helpers.
 */
#include <gtest/gtest.h>

#include "engine/core/Core.h"

using namespace Engine;

namespace {

// The tolerance is absolute and applies to x, y and z separately. Callers pass 1e-3 where
// rotations or scales go through more float steps.
void ExpectVec(const Vector3& a, const Vector3& b, float tol = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tol) << a << " vs " << b;
    EXPECT_NEAR(a.y, b.y, tol) << a << " vs " << b;
    EXPECT_NEAR(a.z, b.z, tol) << a << " vs " << b;
}

class TransformTest : public ::testing::Test {
protected:
    // Members are initialised in declaration order, and GameObject::Create takes no App argument,
    // so app has to stay above parent, and parent above child.
    App app;
    // Parent at (1,2,3), turned 90 degrees about y (right becomes back), scaled by 2.
    Transform* parent = MakeParent();
    Transform* child = GameObject::Create("child", parent)->transform();

    static Transform* MakeParent() {
        Transform* t = GameObject::Create("parent")->transform();
        t->SetLocalPosition({1, 2, 3});
        t->SetLocalRotation(Quaternion::Euler(0, 90, 0));
        t->SetLocalScale({2, 2, 2});
        return t;
    }
};

}  // namespace

TEST_F(TransformTest, WorldValuesUnderRotatedScaledParent) {
    child->SetLocalPosition({1, 0, 0});
    // (1,0,0) scaled to (2,0,0), turned to (0,0,-2), moved to (1,2,1).
    ExpectVec(child->position(), {1, 2, 1});
    // (0,1,1) is scaled to (0,2,2), turned to (2,2,0) and moved by (1,2,3) to (3,4,3).
    ExpectVec(parent->TransformPoint({0, 1, 1}), {3, 4, 3});
    ExpectVec(parent->InverseTransformPoint({1, 2, 1}), {1, 0, 0});
    // A direction is turned but not scaled, a vector is turned and scaled, and neither is moved:
    // (1,0,0) gives length 1 here and length 2 in the next line.
    ExpectVec(parent->TransformDirection({1, 0, 0}), {0, 0, -1});
    ExpectVec(parent->TransformVector({1, 0, 0}), {0, 0, -2});
    ExpectVec(parent->InverseTransformVector({0, 0, -2}), {1, 0, 0});
    ExpectVec(child->lossyScale(), {2, 2, 2});
    ExpectVec(child->forward(), {1, 0, 0});
    ExpectVec(child->right(), {0, 0, -1});
    ExpectVec(child->up(), {0, 1, 0});
    child->SetLocalEulerAngles({0, 0, 90});
    ExpectVec(child->localEulerAngles(), {0, 0, 90});
    ExpectVec(child->eulerAngles(), {0, 90, 90}, 1e-3f);
}

TEST_F(TransformTest, SettingWorldValuesGoesThroughTheParent) {
    child->SetPosition({1, 2, 1});
    ExpectVec(child->localPosition(), {1, 0, 0});
    child->SetRotation(Quaternion::identity);
    // To face the world's forward under a parent turned by 90 degrees, the child needs -90 about
    // y, which is read back as 270.
    ExpectVec(child->localEulerAngles(), {0, 270, 0}, 1e-3f);
    ExpectVec(child->forward(), {0, 0, 1});
}

TEST_F(TransformTest, SetParentKeepsWorldPlacementOrLocalValues) {
    Transform* other = GameObject::Create("other")->transform();
    other->SetLocalPosition({5, 0, 0});
    other->SetLocalScale({3, 3, 3});
    other->SetLocalRotation(Quaternion::Euler(0, 0, 90));
    child->SetParent(other, true);
    EXPECT_EQ(child->parent(), other);
    // The child sat at its parent's origin, so its world values are the parent's: position
    // (1,2,3), forward (1,0,0) and scale 2. Keeping them under the new parent means its local
    // scale must become 2/3.
    ExpectVec(child->position(), {1, 2, 3});
    ExpectVec(child->forward(), {1, 0, 0});
    ExpectVec(child->lossyScale(), {2, 2, 2}, 1e-3f);

    child->SetLocalPosition({0, 1, 0});
    child->SetParent(nullptr, false);  // local values kept
    EXPECT_EQ(child->parent(), nullptr);
    ExpectVec(child->position(), {0, 1, 0});
    child->SetParent(parent, false);
    ExpectVec(child->position(), {1, 4, 3});  // (0,1,0) scaled by 2 on y
    EXPECT_EQ(parent->childCount(), 1);
    EXPECT_EQ(other->childCount(), 0);
}

TEST_F(TransformTest, CyclesAreRefused) {
    LogCapture cap;
    parent->SetParent(child);
    EXPECT_EQ(parent->parent(), nullptr);
    parent->SetParent(parent);
    EXPECT_EQ(parent->parent(), nullptr);
    // The child case and the self case each log one error and leave the parent as it was. The
    // capture must exist before the first call to count both.
    EXPECT_EQ(cap.Count(LogLevel::Error), 2u);
}

TEST_F(TransformTest, SiblingOrder) {
    Transform* b = GameObject::Create("b", parent)->transform();
    Transform* c = GameObject::Create("c", parent)->transform();
    EXPECT_EQ(child->GetSiblingIndex(), 0);
    EXPECT_EQ(c->GetSiblingIndex(), 2);
    // The children start as child, b, c. This call gives c, child, b, and the next move gives c,
    // b, child.
    c->SetAsFirstSibling();
    EXPECT_EQ(parent->GetChild(0), c);
    EXPECT_EQ(parent->GetChild(1), child);
    child->SetAsLastSibling();
    EXPECT_EQ(parent->GetChild(2), child);
    // An index past the end is clamped to the last place, so the order becomes c, child, b.
    b->SetSiblingIndex(99);
    EXPECT_EQ(parent->GetChild(2), b);
    EXPECT_EQ(parent->Find("c"), c);
    GameObject::Create("leaf", c);
    EXPECT_EQ(parent->Find("c/leaf")->gameObject()->name(), "leaf");
    EXPECT_EQ(parent->Find("c/none"), nullptr);
    EXPECT_TRUE(c->Find("leaf")->IsChildOf(parent));
}

TEST_F(TransformTest, VersionChangesWithAncestorsOnly) {
    Transform* sibling = GameObject::Create("sibling", parent)->transform();
    auto v = child->version();
    Matrix4x4 cached = child->localToWorldMatrix();
    // A sibling's move must not touch the child's version, or values cached against it would be
    // recomputed for nothing.
    sibling->SetLocalPosition({9, 9, 9});
    EXPECT_EQ(child->version(), v);
    child->SetLocalPosition(child->localPosition());  // same value: no change
    EXPECT_EQ(child->version(), v);
    // The parent was at (1,2,3), so this is a real change, and it has to reach the child although
    // the child's own local values stay the same.
    parent->SetLocalPosition({0, 0, 0});
    EXPECT_NE(child->version(), v);
    EXPECT_FALSE(child->localToWorldMatrix() == cached);
    v = child->version();
    child->SetParent(nullptr);
    EXPECT_NE(child->version(), v);
}

TEST_F(TransformTest, MatricesAgreeWithPoints) {
    child->SetLocalPosition({0.5f, -1, 2});
    child->SetLocalRotation(Quaternion::Euler(10, 20, 30));
    Vector3 p(1, 2, 3);
    ExpectVec(child->localToWorldMatrix().MultiplyPoint3x4(p), child->TransformPoint(p));
    ExpectVec(child->worldToLocalMatrix().MultiplyPoint3x4(child->TransformPoint(p)), p);
}

TEST_F(TransformTest, MovementHelpers) {
    Transform* t = GameObject::Create("t")->transform();
    t->SetLocalRotation(Quaternion::Euler(0, 90, 0));
    t->Translate({0, 0, 1});  // own forward is world right
    ExpectVec(t->position(), {1, 0, 0});
    t->Translate({0, 0, 1}, Space::World);
    ExpectVec(t->position(), {1, 0, 1});
    t->LookAt(Vector3(1, 0, 5));
    ExpectVec(t->forward(), {0, 0, 1});
    // A quarter turn about y takes (x, z) to (z, -x), so (1,0,1) goes to (1,0,-1). The facing
    // turns along with the position, from +z to +x.
    t->RotateAround(Vector3::zero, Vector3::up, 90);
    ExpectVec(t->position(), {1, 0, -1});
    ExpectVec(t->forward(), {1, 0, 0});
    t->Rotate({0, 90, 0});
    ExpectVec(t->forward(), {0, 0, -1});
}
