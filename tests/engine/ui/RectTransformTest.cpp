/*
 * Checks the arithmetic that ties anchors, pivot, anchored position, size delta and offsets to the
 * local position and rect. There is no canvas and no frame is stepped: setters are called on a
 * child of a 400 x 200 root and the results are read straight back. The root's pivot is at its
 * centre and the root sits at the origin, so until a test moves, turns or scales it, world and
 * root-local coordinates agree.
 */
#include <gtest/gtest.h>

#include "engine/core/Core.h"
#include "engine/ui/RectTransform.h"

using namespace Engine;

namespace {

// Create makes the object with a RectTransform as its transform, but transform() hands back the
// base type, hence the cast.
RectTransform* MakeRect(const char* name, Transform* parent = nullptr) {
    GameObject* go = GameObject::Create<RectTransform>(name, parent);
    return dynamic_cast<RectTransform*>(go->transform());
}

void ExpectVec(const Vector2& got, float x, float y) {
    EXPECT_NEAR(got.x, x, 1e-4f);
    EXPECT_NEAR(got.y, y, 1e-4f);
}

// A rect is measured from the object's own pivot: x and y are the bottom left corner, so a centred
// pivot gives negative values.
void ExpectRect(const Rect& r, float x, float y, float w, float h) {
    EXPECT_NEAR(r.x, x, 1e-4f);
    EXPECT_NEAR(r.y, y, 1e-4f);
    EXPECT_NEAR(r.width, w, 1e-4f);
    EXPECT_NEAR(r.height, h, 1e-4f);
}

class RectTransformTest : public ::testing::Test {
protected:
    // As a member it is constructed before SetUp() runs, so the app exists before the first object
    // is created.
    App app;
    RectTransform* root = nullptr;
    void SetUp() override {
        root = MakeRect("root");
        // With no parent to stretch against, the size delta is the size itself.
        root->SetSizeDelta({400, 200});  // rect (-200, -100, 400, 200) around its pivot
    }
};

}  // namespace

TEST_F(RectTransformTest, AnchorAndPivotCases) {
    // The first five vectors are inputs; localPosition and rect are the expected results. For the
    // second case the parent's bottom left (-200, -100) plus (5, 6) gives (-195, -94). For the
    // stretched one the size is the anchor span plus the delta: 400 - 20 = 380 and 200 - 20 = 180.
    struct Case {
        Vector2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
        Vector3 localPosition;
        Rect rect;
    };
    const Case cases[] = {
        // Centred anchors: the anchored position is the offset from the parent's centre.
        {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {10, 20}, {50, 30}, {10, 20, 0}, {-25, -15, 50, 30}},
        // Bottom-left anchor, bottom-left pivot.
        {{0, 0}, {0, 0}, {0, 0}, {5, 6}, {50, 30}, {-195, -94, 0}, {0, 0, 50, 30}},
        // Top-right anchor, top-right pivot.
        {{1, 1}, {1, 1}, {1, 1}, {-5, -6}, {50, 30}, {195, 94, 0}, {-50, -30, 50, 30}},
        // Stretched over the whole parent with 10 units inset on every side.
        {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -20}, {0, 0, 0}, {-190, -90, 380, 180}},
        // Stretched horizontally only, pivot at the left.
        {{0, 0.5f}, {1, 0.5f}, {0, 0.5f}, {0, 0}, {0, 40}, {-200, 0, 0}, {0, -20, 400, 40}},
    };
    for (const Case& c : cases) {
        RectTransform* rt = MakeRect("child", root);
        // Position and size delta are relative to the anchors and pivot, so those are set first.
        rt->SetAnchors(c.anchorMin, c.anchorMax);
        rt->SetPivot(c.pivot);
        rt->SetSizeDelta(c.sizeDelta);
        rt->SetAnchoredPosition(c.anchoredPosition);
        EXPECT_NEAR(rt->localPosition().x, c.localPosition.x, 1e-4f);
        EXPECT_NEAR(rt->localPosition().y, c.localPosition.y, 1e-4f);
        ExpectRect(rt->rect(), c.rect.x, c.rect.y, c.rect.width, c.rect.height);
        // Removed at once, so the next case starts with a new child and default values.
        DestroyImmediate(rt->gameObject());
    }
}

TEST_F(RectTransformTest, ChildrenFollowTheParentsSize) {
    RectTransform* rt = MakeRect("child", root);
    rt->SetAnchors({1, 1}, {1, 1});
    rt->SetPivot({1, 1});
    rt->SetSizeDelta({20, 20});
    rt->SetAnchoredPosition({-10, -10});
    // The parent's right edge is at 200, less 10.
    EXPECT_NEAR(rt->localPosition().x, 190, 1e-4f);
    root->SetSizeDelta({600, 200});
    // Still 10 units from the parent's top-right corner.
    EXPECT_NEAR(rt->localPosition().x, 290, 1e-4f);
    ExpectVec(rt->anchoredPosition(), -10, -10);

    RectTransform* fill = MakeRect("fill", root);
    fill->SetAnchors({0, 0}, {1, 1});
    fill->SetSizeDelta({0, 0});
    // With full stretch and a zero delta the child's size equals the parent's, and its rect
    // changes with no setter called on the child.
    ExpectRect(fill->rect(), -300, -100, 600, 200);
    root->SetSizeDelta({100, 50});
    ExpectRect(fill->rect(), -50, -25, 100, 50);
}

TEST_F(RectTransformTest, OffsetsAndLocalPositionStayConsistent) {
    RectTransform* rt = MakeRect("child", root);
    rt->SetAnchors({0, 0}, {1, 1});
    // offsetMin runs from the lower anchor to the bottom left corner, offsetMax from the upper
    // anchor to the top right corner.
    rt->SetOffsetMin({10, 20});
    rt->SetOffsetMax({-30, -40});
    ExpectVec(rt->offsetMin(), 10, 20);
    ExpectVec(rt->offsetMax(), -30, -40);
    // The size delta is offsetMax - offsetMin: -30 - 10 = -40 and -40 - 20 = -60.
    ExpectVec(rt->sizeDelta(), -40, -60);
    ExpectRect(rt->rect(), -180, -70, 360, 140);
    // Moving the local position directly moves the anchored position with it.
    const Vector3 p = rt->localPosition();
    rt->SetLocalPosition(p + Vector3(7, 3, 0));
    // Before the move the anchored position was -10 on both axes, midway between the offsets: (10
    // - 30) / 2 and (20 - 40) / 2.
    ExpectVec(rt->anchoredPosition(), -10 + 7, -10 + 3);
    // Both offsets shift with the position while the size stays: 10 + 7 and 20 + 3.
    ExpectVec(rt->offsetMin(), 17, 23);
}

TEST_F(RectTransformTest, SizeHelpersAndCorners) {
    RectTransform* rt = MakeRect("child", root);
    rt->SetAnchors({0, 0}, {1, 0});
    rt->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, 100);
    EXPECT_NEAR(rt->rect().width, 100, 1e-4f);
    // The anchors span the parent's 400, so a width of 100 needs a delta of 100 - 400 = -300. The
    // height keeps its default of 100.
    ExpectVec(rt->sizeDelta(), -300, 100);

    // This call also moves the vertical anchors to the chosen edge, so the height no longer
    // depends on what they were before.
    rt->SetInsetAndSizeFromParentEdge(RectTransform::Edge::Top, 15, 40);
    EXPECT_NEAR(rt->anchorMin().y, 1, 1e-6f);
    EXPECT_NEAR(rt->rect().height, 40, 1e-4f);
    // Its top edge lies 15 below the parent's top edge (y = 100).
    const auto corners = rt->GetWorldCorners();
    EXPECT_NEAR(corners[1].y, 85, 1e-3f);
    EXPECT_NEAR(corners[0].y, 45, 1e-3f);

    rt->SetInsetAndSizeFromParentEdge(RectTransform::Edge::Left, 5, 60);
    const auto c2 = rt->GetWorldCorners();
    // The parent's left edge is at -200: 5 further in is -195, and 60 wide ends at -135.
    EXPECT_NEAR(c2[0].x, -195, 1e-3f);
    EXPECT_NEAR(c2[2].x, -135, 1e-3f);

    // World corners follow rotation and scale of the hierarchy.
    root->SetLocalScale({2, 2, 2});
    root->SetLocalRotation(Quaternion::Euler(0, 0, 90));
    const auto c3 = rt->GetWorldCorners();
    // A quarter turn maps (x, y) to (-y, x), and the scale doubles it: the corner (-195, 45) goes
    // to (-90, -390).
    EXPECT_NEAR(c3[0].x, -2 * c2[0].y, 1e-2f);
    EXPECT_NEAR(c3[0].y, 2 * c2[0].x, 1e-2f);
}

TEST_F(RectTransformTest, ReparentingKeepsTheWorldPlacement) {
    RectTransform* a = MakeRect("a", root);
    a->SetAnchors({0, 0}, {0, 0});
    a->SetAnchoredPosition({50, 50});
    // Bottom left anchor (-200, -100) plus (50, 50) gives (-150, -50).
    const Vector3 world = a->position();
    RectTransform* other = MakeRect("other", root);
    other->SetAnchoredPosition({100, 0});
    a->SetParent(other, true);
    EXPECT_NEAR(a->position().x, world.x, 1e-3f);
    EXPECT_NEAR(a->position().y, world.y, 1e-3f);
    // The anchored position is read under the new parent (other's rect is 100 x 100).
    ExpectVec(a->anchoredPosition(), world.x - 100 + 50, world.y + 50);
}

TEST_F(RectTransformTest, NewChildReadsItsAnchoredPositionFromTheLocalPosition) {
    root->SetPivot({0, 0});  // rect (0, 0, 400, 200)
    RectTransform* c = MakeRect("c", root);
    // Local position 0 sits at the parent's pivot, 200 x 100 away from the centred anchor.
    ExpectVec(c->anchoredPosition(), -200, -100);
    EXPECT_NEAR(c->localPosition().x, 0, 1e-6f);
}

TEST_F(RectTransformTest, CopiesKeepTheLayout) {
    RectTransform* rt = MakeRect("child", root);
    rt->SetAnchors({0, 1}, {0, 1});
    rt->SetPivot({0, 1});
    rt->SetSizeDelta({30, 40});
    rt->SetAnchoredPosition({3, -4});
    // The copy goes under the same root, so equal layout values must give an equal local position
    // as well.
    GameObject* copy = Instantiate(rt->gameObject(), root);
    auto* c = dynamic_cast<RectTransform*>(copy->transform());
    ASSERT_NE(c, nullptr);
    ExpectVec(c->anchoredPosition(), 3, -4);
    ExpectVec(c->sizeDelta(), 30, 40);
    // The pivot is the top left corner, so the rect extends right and down from it.
    ExpectRect(c->rect(), 0, -40, 30, 40);
    EXPECT_NEAR(c->localPosition().x, rt->localPosition().x, 1e-4f);
}
