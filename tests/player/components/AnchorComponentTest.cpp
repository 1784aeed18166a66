#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Transform.h"
#include "engine/math/Rect.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "player/components/AnchorComponent.h"
#include "player/components/ButtonComponent.h"
#include "tests/player/components/PageComponentFixture.h"

using namespace pagetest;
using Engine::Rect;
using Engine::Vector2;
using Engine::Vector3;
using ZozuVeradi::Components::AnchorComponent;
using ZozuVeradi::Components::ButtonComponent;
using Orientation = ZozuVeradi::ScreenOrientationManager::ScreenOrientation;

namespace {

// Scene cameras of zoom 1 outside popups are 14.5 units tall on either side of the centre,
// so one pixel is 29 / screen height units wide.
constexpr float kHalfHeight = 14.5f;

Value CameraNode(int id) { return NodeTable(id, Table({"camera", Table({})}), {"position", Vector3(0, 0, -20)}); }

Value AnchorNode(int id, const Value& anchor, const Vector3& position = Vector3(5, 3, 1),
                 std::initializer_list<Value> extra = {}) {
    Value n = NodeTable(id, Table({"anchor", anchor}), {"position", position});
    const ValueList items(extra);
    for (std::size_t i = 0; i + 1 < items.size(); i += 2) n.AsMap()->Set(items[i], items[i + 1]);
    return n;
}

Value Anchor(const std::string& side, float zoom, std::initializer_list<Value> extra = {}) {
    Value m = Table({"side", side, "zoom", zoom});
    const ValueList items(extra);
    for (std::size_t i = 0; i + 1 < items.size(); i += 2) m.AsMap()->Set(items[i], items[i + 1]);
    return m;
}

// A square button as the sample book's HUD has them: anchored, 3.6 units wide.
Value SampleButton(int id, const std::string& uiType, const Vector3& position) {
    const float h = 1.8f;
    Value look = Table({"vertices", Value::TypedArray(std::vector<Vector3>{{-h, -h, 0}, {h, -h, 0}, {h, h, 0}, {-h, h, 0}}),
                        "uv0", Value::TypedArray(std::vector<Vector2>{{0, 0}, {1, 0}, {1, 1}, {0, 1}}),
                        "indices", Value::List({Value::TypedArray(std::vector<int32_t>{0, 1, 2, 0, 2, 3})}),
                        "materials", Value::List({Table({"key", "button"})})});
    return NodeTable(id, Table({"button", Table({"ui_type", uiType, "normal", look, "anchored", true})}),
                     {"position", position});
}

}  // namespace

class AnchorComponentTest : public PageComponentTest {
protected:
    void SetUp() override {
        PageComponentTest::SetUp();
        Engine::Screen::SetResolution(1024, 768);
        Engine::Screen::ResetSafeArea();
    }

    void TearDown() override {
        Engine::Screen::ResetSafeArea();
        Engine::Screen::SetResolution(1024, 768);
        PageComponentTest::TearDown();
    }

    AnchorComponent* AnchorOf(int nodeId) const {
        Node* n = project ? project->GetNode(nodeId) : nullptr;
        return n ? n->Get<AnchorComponent>() : nullptr;
    }
    ButtonComponent* ButtonOf(int nodeId) const {
        Node* n = project ? project->GetNode(nodeId) : nullptr;
        return n ? n->Get<ButtonComponent>() : nullptr;
    }
    Vector3 WorldOf(int nodeId) const { return project->GetNode(nodeId)->transform()->position(); }
    // Moves a node away, so that a placement must put it back itself.
    void Scatter(int nodeId) const { project->GetNode(nodeId)->transform()->SetPosition(Vector3(100, 100, 100)); }
};

TEST_F(AnchorComponentTest, SettingsFromTheTableWithTheSafeAreaOnByDefaultInTheHud) {
    Build({SceneTable(1, "hud",
                      {CameraNode(100), AnchorNode(10, Anchor("left", 1.5f)),
                       AnchorNode(11, Anchor("right", 1, {"safe_area", false})),
                       AnchorNode(12, Table({"side", 7, "zoom", 2, "safe_area", "yes"}))}),
           SceneTable(2, "scene2d",
                      {CameraNode(200), AnchorNode(20, Anchor("top", 1)),
                       AnchorNode(21, Anchor("bottom", 1, {"safe_area", true}))})});
    ASSERT_NE(AnchorOf(10), nullptr);
    EXPECT_EQ(AnchorOf(10)->side, "left");
    EXPECT_FLOAT_EQ(AnchorOf(10)->zoom, 1.5f);
    EXPECT_TRUE(AnchorOf(10)->safeAreaEnabled);
    EXPECT_FALSE(AnchorOf(11)->safeAreaEnabled);
    // A side that is not text counts as none; an integer zoom is read as a float; a present
    // "safe_area" that is not a bool is false, even in the HUD.
    EXPECT_EQ(AnchorOf(12)->side, "");
    EXPECT_FLOAT_EQ(AnchorOf(12)->zoom, 2.0f);
    EXPECT_FALSE(AnchorOf(12)->safeAreaEnabled);
    EXPECT_FALSE(AnchorOf(20)->safeAreaEnabled);
    EXPECT_TRUE(AnchorOf(21)->safeAreaEnabled);
}

// Landscape, whole screen, parent scale 1, zoom 1, data position (5, 3, 1). The correction
// c = (width / height / -1.7777778 + 1) * 26, worked out by hand for each screen; "left" adds
// it, "right" takes it away, "top" and "bottom" drop it, any other side keeps it as for "left".
TEST_F(AnchorComponentTest, LandscapePlacementForEveryScreenShapeAndSide) {
    Build({SceneTable(1, "hud",
                      {CameraNode(100), AnchorNode(10, Anchor("left", 1, {"safe_area", false})),
                       AnchorNode(11, Anchor("right", 1, {"safe_area", false})),
                       AnchorNode(12, Anchor("top", 1, {"safe_area", false})),
                       AnchorNode(13, Anchor("bottom", 1, {"safe_area", false})),
                       AnchorNode(14, Anchor("middle", 1, {"safe_area", false}))})});
    Show(project->scenes[0].Get());
    struct Screen {
        int width, height;
        float c;
    } screens[] = {
        {600, 800, 15.03125f},    // portrait window: 0.75 / 1.7777778 = 0.421875
        {1024, 768, 6.5f},        // 4:3
        {1920, 1080, 0.0f},       // 16:9
        {800, 450, 0.0f},         // wide window, 16:9 as well
        {2520, 1080, -8.125f},    // 21:9: 2.3333333 / 1.7777778 = 1.3125
    };
    struct Side {
        int node;
        float xPerC;  // how much of c the node moves right
    } sides[] = {{10, 1}, {11, -1}, {12, 0}, {13, 0}, {14, 1}};
    for (const Screen& s : screens) {
        Engine::Screen::SetResolution(s.width, s.height);
        for (const Side& side : sides) {
            Scatter(side.node);
            AnchorOf(side.node)->UpdatePosition(Orientation::Landscape);
            const Vector3 p = WorldOf(side.node);
            EXPECT_NEAR(p.x, 5.0f + side.xPerC * s.c, 1e-4) << s.width << "x" << s.height << " node " << side.node;
            EXPECT_NEAR(p.y, 3.0f, 1e-4) << s.width << "x" << s.height << " node " << side.node;
            EXPECT_FLOAT_EQ(p.z, 1.0f);
            EXPECT_EQ(AnchorOf(side.node)->safeArea, Rect(0, 0, static_cast<float>(s.width), static_cast<float>(s.height)));
        }
    }
}

// Portrait uses the long side over the short one: a 2:1 screen gives 3.25 upward for "top"
// and downward for "bottom"; left and right keep the node where its data puts it.
TEST_F(AnchorComponentTest, PortraitPlacementMovesTopAndBottomOnly) {
    Build({SceneTable(1, "hud",
                      {CameraNode(100), AnchorNode(10, Anchor("left", 1, {"safe_area", false})),
                       AnchorNode(11, Anchor("right", 1, {"safe_area", false})),
                       AnchorNode(12, Anchor("top", 1, {"safe_area", false})),
                       AnchorNode(13, Anchor("bottom", 1, {"safe_area", false}))})});
    Show(project->scenes[0].Get());
    Engine::Screen::SetResolution(1000, 2000);
    const struct {
        int node;
        Vector2 expected;
    } cases[] = {{10, {5, 3}}, {11, {5, 3}}, {12, {5, 6.25f}}, {13, {5, -0.25f}}};
    for (const auto& c : cases) {
        Scatter(c.node);
        AnchorOf(c.node)->UpdatePosition(Orientation::Portrait);
        EXPECT_NEAR(WorldOf(c.node).x, c.expected.x, 1e-4) << c.node;
        EXPECT_NEAR(WorldOf(c.node).y, c.expected.y, 1e-4) << c.node;
    }
}

TEST_F(AnchorComponentTest, ZoomScalesTheCorrectionAndZeroZoomOrNoSideLeavesTheDataPosition) {
    Build({SceneTable(1, "hud",
                      {CameraNode(100), AnchorNode(10, Anchor("left", 0, {"safe_area", false})),
                       AnchorNode(11, Table({"zoom", 1, "safe_area", false})),
                       AnchorNode(12, Anchor("left", 2, {"safe_area", false})),
                       // Under a parent of scale 2 the correction doubles too.
                       NodeTable(20, Table({}), {"scale", Vector3(2, 2, 2), "nodes",
                                                 Value::List({AnchorNode(21, Anchor("right", 0.5f, {"safe_area", false}))})})})});
    Scene* hud = project->scenes[0].Get();
    Show(hud);
    // 4:3: c = 6.5 per unit of zoom and of parent scale.
    EXPECT_EQ(WorldOf(10), Vector3(5, 3, 1));
    EXPECT_EQ(WorldOf(11), Vector3(5, 3, 1));
    EXPECT_NEAR(WorldOf(12).x, 5.0f + 13.0f, 1e-4);
    // Data position (5, 3, 1) under the parent is (10, 6, 2); right takes 6.5 * 2 * 0.5.
    EXPECT_NEAR(WorldOf(21).x, 10.0f - 6.5f, 1e-4);
    EXPECT_NEAR(WorldOf(21).y, 6.0f, 1e-4);

    // Switched-off anchors never move a node, whatever the screen does.
    project->GetNode(10)->transform()->SetPosition(Vector3(-1, -2, -3));
    Engine::Screen::SetResolution(600, 800);
    AnchorOf(10)->UpdatePosition(Orientation::Landscape);
    AnchorOf(11)->UpdatePosition(Orientation::Landscape);
    Frame();
    EXPECT_EQ(WorldOf(10), Vector3(-1, -2, -3));
    EXPECT_EQ(WorldOf(11), Vector3(5, 3, 1));

    // Placements never pile up.
    AnchorOf(12)->UpdatePosition(Orientation::Landscape);
    const Vector3 once = WorldOf(12);
    AnchorOf(12)->UpdatePosition(Orientation::Landscape);
    EXPECT_EQ(WorldOf(12), once);
    EXPECT_NEAR(once.x, 5.0f + 2.0f * 15.03125f, 1e-4);
}

// A safe area 128 pixels in from the left and 40 up from the lower edge of a 1024 x 768
// screen: the area is 896 x 728. The correction is measured on the area; the margins add
// their world size, 29 / 768 units a pixel.
TEST_F(AnchorComponentTest, SafeAreaInsetMovesHudAnchorsClearOfTheMargins) {
    Engine::Screen::SetSafeArea(Rect(128, 40, 896, 728));
    Build({SceneTable(1, "hud",
                      {CameraNode(100), AnchorNode(10, Anchor("left", 1)), AnchorNode(11, Anchor("right", 1)),
                       AnchorNode(12, Anchor("top", 1)), AnchorNode(13, Anchor("bottom", 1))}),
           SceneTable(2, "scene2d", {CameraNode(200), AnchorNode(20, Anchor("left", 1))})});
    Show(project->scenes[0].Get());
    Show(project->scenes[1].Get());
    // 896 / 728 = 1.2307692; / 1.7777778 = 0.6923077; c = 26 * 0.3076923 = 8.0.
    const float c = 8.0f;
    const float leftMargin = 128.0f * 29.0f / 768.0f;  // 4.8333333
    const float lowerMargin = 40.0f * 29.0f / 768.0f;  // 1.5104167
    EXPECT_NEAR(WorldOf(10).x, 5.0f + c + leftMargin, 1e-3);
    EXPECT_NEAR(WorldOf(10).y, 3.0f, 1e-4);
    EXPECT_NEAR(WorldOf(11).x, 5.0f - c, 1e-3);  // no margin on the right
    EXPECT_NEAR(WorldOf(12).x, 5.0f, 1e-4);
    EXPECT_NEAR(WorldOf(12).y, 3.0f + lowerMargin, 1e-3);  // "top" keeps clear of the lower margin
    EXPECT_NEAR(WorldOf(13).y, 3.0f, 1e-3);                // no margin at the upper edge
    EXPECT_EQ(AnchorOf(10)->safeArea, Rect(128, 40, 896, 728));
    // A page anchor without "safe_area" takes the whole screen.
    EXPECT_NEAR(WorldOf(20).x, 5.0f + 6.5f, 1e-4);
    EXPECT_EQ(AnchorOf(20)->safeArea, Rect(0, 0, 1024, 768));

    // The shift is the world size of the margins as the scene camera sees them.
    Engine::Camera* camera = project->scenes[0]->sceneCamera->RenderCamera();
    ASSERT_NE(camera, nullptr);
    EXPECT_NEAR(camera->orthographicSize(), kHalfHeight, 1e-5);
    const Vector2 low = AnchorComponent::SafeAreaShift(*camera, Rect(128, 40, 896, 728), -1, -1);
    EXPECT_NEAR(low.x, leftMargin, 1e-3);
    EXPECT_NEAR(low.y, lowerMargin, 1e-3);
    const Vector2 high = AnchorComponent::SafeAreaShift(*camera, Rect(0, 0, 1000, 700), 1, 1);
    EXPECT_NEAR(high.x, -24.0f * 29.0f / 768.0f, 1e-3);
    EXPECT_NEAR(high.y, -68.0f * 29.0f / 768.0f, 1e-3);
    EXPECT_EQ(AnchorComponent::SafeAreaShift(*camera, Rect(128, 40, 896, 728), 0, 0), Vector2(0, 0));

    // The safe area goes back to the whole screen: the next frame places the HUD anchors again.
    Engine::Screen::ResetSafeArea();
    Frame();
    EXPECT_NEAR(WorldOf(10).x, 5.0f + 6.5f, 1e-4);
    EXPECT_NEAR(WorldOf(12).y, 3.0f, 1e-4);
    EXPECT_EQ(AnchorOf(10)->safeArea, Rect(0, 0, 1024, 768));
}

// A platform that reports a safe area without height (or width) gives nothing to lay out in:
// the whole screen stands in, and no correction divides by zero.
TEST_F(AnchorComponentTest, SafeAreaWithoutHeightFallsBackToTheWholeScreen) {
    EXPECT_FLOAT_EQ(AnchorComponent::LayoutAspect(Rect(0, 300, 1024, 0), Orientation::Landscape),
                    AnchorComponent::kReferenceAspect);
    EXPECT_FLOAT_EQ(AnchorComponent::LayoutAspect(Rect(0, 0, 0, 768), Orientation::Portrait),
                    AnchorComponent::kReferenceAspect);
    EXPECT_FLOAT_EQ(AnchorComponent::LayoutAspect(Rect(0, 0, 1024, 768), Orientation::Landscape), 1024.0f / 768.0f);

    for (const Rect& empty : {Rect(0, 300, 1024, 0), Rect(200, 0, 0, 768), Rect(0, 0, 0, 0)}) {
        Engine::Screen::SetSafeArea(empty);
        EXPECT_EQ(AnchorComponent::GetSafeArea(), Rect(0, 0, 1024, 768));
    }
    Engine::Screen::SetSafeArea(Rect(0, 300, 1024, 0));
    Build({SceneTable(1, "hud", {CameraNode(100), AnchorNode(10, Anchor("left", 1)), AnchorNode(11, Anchor("bottom", 1)),
                                 SampleButton(12, "NEXT", Vector3(23.2f, -11.6f, 0))})});
    Show(project->scenes[0].Get());
    const Vector3 left = WorldOf(10);
    ASSERT_TRUE(std::isfinite(left.x) && std::isfinite(left.y));
    EXPECT_NEAR(left.x, 5.0f + 6.5f, 1e-4);
    EXPECT_NEAR(WorldOf(11).y, 3.0f, 1e-4);
    EXPECT_NEAR(WorldOf(12).x, 23.2f - 6.5f, 1e-4);
    EXPECT_NEAR(WorldOf(12).y, -11.6f, 1e-4);
    // Nothing to follow: the frame check finds the same area again.
    project->GetNode(10)->transform()->SetPosition(Vector3(0, 0, 0));
    Frame();
    EXPECT_EQ(WorldOf(10), Vector3(0, 0, 0));
}

// The sample book's HUD buttons and an anchor in a window that is resized while a page shows:
// 4:3, then portrait, then wide, then 21:9. Each frame after a resize finds them at the new
// edges; between resizes nothing is placed again.
TEST_F(AnchorComponentTest, ResizeWhileAPageShowsKeepsHudPartsAtTheWindowEdges) {
    Build({SceneTable(1, "hud",
                      {CameraNode(100), SampleButton(201, "NEXT", Vector3(23.2f, -11.6f, 0)),
                       SampleButton(202, "PREV", Vector3(-23.2f, -11.6f, 0)),
                       SampleButton(203, "MAIN_MENU", Vector3(-23.2f, -7.2f, 0)),
                       AnchorNode(210, Anchor("right", 1), Vector3(22, 12, 0))}),
           SceneTable(10, "scene2d", {CameraNode(1000), NodeTable(1001, Table({}))})});
    Scene* hud = project->scenes[0].Get();
    Show(project->scenes[1].Get());
    Show(hud);
    Engine::Camera* camera = hud->sceneCamera->RenderCamera();
    ASSERT_NE(camera, nullptr);
    Frame();

    struct Window {
        int width, height;
        float c;  // 26 * (1 - width / height / 1.7777778), by hand
    } windows[] = {{1024, 768, 6.5f}, {600, 800, 15.03125f}, {800, 450, 0.0f}, {2520, 1080, -8.125f}, {1024, 768, 6.5f}};
    for (const Window& w : windows) {
        Engine::Screen::SetResolution(w.width, w.height);
        Frame();
        const std::string at = std::to_string(w.width) + "x" + std::to_string(w.height);
        EXPECT_NEAR(WorldOf(201).x, 23.2f - w.c, 1e-4) << at;
        EXPECT_NEAR(WorldOf(201).y, -11.6f, 1e-4) << at;
        EXPECT_NEAR(WorldOf(202).x, -23.2f + w.c, 1e-4) << at;
        EXPECT_NEAR(WorldOf(203).x, -23.2f + w.c, 1e-4) << at;
        EXPECT_NEAR(WorldOf(203).y, -7.2f, 1e-4) << at;
        EXPECT_NEAR(WorldOf(210).x, 22.0f - w.c, 1e-4) << at;
        // Whole buttons inside the window, at the same distance from its edge as on 16:9.
        const float halfWidth = camera->orthographicSize() * static_cast<float>(w.width) / static_cast<float>(w.height);
        EXPECT_LT(WorldOf(201).x + 1.8f, halfWidth) << at;
        EXPECT_GT(WorldOf(202).x - 1.8f, -halfWidth) << at;
        EXPECT_NEAR(halfWidth - WorldOf(201).x, 14.5f * 1.7777778f - 23.2f, 0.15f) << at;
    }

    // Without a resize a frame places nothing again.
    project->GetNode(201)->transform()->SetPosition(Vector3(1, 1, 0));
    project->GetNode(210)->transform()->SetPosition(Vector3(2, 2, 0));
    Frame();
    EXPECT_EQ(WorldOf(201), Vector3(1, 1, 0));
    EXPECT_EQ(WorldOf(210), Vector3(2, 2, 0));
}

// The button's safe-area shift is the anchor's: the sample's 4:3 places stay as they were,
// and with an inset both move by the same world margins.
TEST_F(AnchorComponentTest, AnchoredButtonsUseTheSharedSafeAreaShift) {
    Build({SceneTable(1, "hud",
                      {CameraNode(100), SampleButton(201, "NEXT", Vector3(23.2f, -11.6f, 0)),
                       SampleButton(202, "PREV", Vector3(-23.2f, -11.6f, 0)),
                       SampleButton(203, "MAIN_MENU", Vector3(-23.2f, -7.2f, 0)),
                       AnchorNode(210, Anchor("left", 1), Vector3(-23.2f, -7.2f, 0))})});
    Scene* hud = project->scenes[0].Get();
    Show(hud);
    ASSERT_NE(ButtonOf(201), nullptr);
    EXPECT_TRUE(ButtonOf(201)->safeAreaEnabled);
    // 4:3, whole screen: 26 * (1 - 0.75) = 6.5 towards the centre.
    EXPECT_NEAR(WorldOf(201).x, 16.7f, 1e-4);
    EXPECT_NEAR(WorldOf(201).y, -11.6f, 1e-4);
    EXPECT_NEAR(WorldOf(202).x, -16.7f, 1e-4);
    EXPECT_NEAR(WorldOf(202).y, -11.6f, 1e-4);
    EXPECT_NEAR(WorldOf(203).x, -16.7f, 1e-4);
    EXPECT_NEAR(WorldOf(203).y, -7.2f, 1e-4);

    // Inset 128 pixels from the left and 40 from the lower edge.
    Engine::Screen::SetSafeArea(Rect(128, 40, 896, 728));
    Frame();
    const float leftMargin = 128.0f * 29.0f / 768.0f;
    const float lowerMargin = 40.0f * 29.0f / 768.0f;
    EXPECT_NEAR(WorldOf(201).x, 16.7f, 1e-3);  // right side: no margin there
    EXPECT_NEAR(WorldOf(201).y, -11.6f + lowerMargin, 1e-3);
    EXPECT_NEAR(WorldOf(202).x, -16.7f + leftMargin, 1e-3);
    EXPECT_NEAR(WorldOf(202).y, -11.6f + lowerMargin, 1e-3);
    EXPECT_NEAR(WorldOf(203).x, -16.7f + leftMargin, 1e-3);
    // The anchor at the same place on the left gets the same margin (its correction is
    // measured on the safe area: 896 / 728 gives 8.0).
    const Vector2 shift =
        AnchorComponent::SafeAreaShift(*hud->sceneCamera->RenderCamera(), AnchorComponent::GetSafeArea(), -1, -1);
    EXPECT_NEAR(WorldOf(202).x - (-23.2f + 6.5f), shift.x, 1e-3);
    EXPECT_NEAR(WorldOf(210).x - (-23.2f + 8.0f), shift.x, 1e-3);
}

// While enabled an anchor follows the orientation manager's event; disabled it does not.
// Portrait on 4:3: b = (1.3333333 / -1.7777778 + 1) * -26 = -6.5, so "top" goes down.
TEST_F(AnchorComponentTest, FollowsOrientationChangesOnlyWhileEnabled) {
    Build({SceneTable(1, "hud",
                      {CameraNode(100), AnchorNode(10, Anchor("top", 1, {"safe_area", false})),
                       AnchorNode(11, Anchor("bottom", 1, {"safe_area", false}))})});
    Show(project->scenes[0].Get());
    EXPECT_NEAR(WorldOf(10).y, 3.0f, 1e-4);
    orientation->onOrientationChange.Raise(Orientation::Portrait);
    EXPECT_NEAR(WorldOf(10).y, 3.0f - 6.5f, 1e-4);
    EXPECT_NEAR(WorldOf(11).y, 3.0f + 6.5f, 1e-4);

    project->GetNode(11)->gameObject()->SetActive(false);
    orientation->onOrientationChange.Raise(Orientation::Landscape);
    EXPECT_NEAR(WorldOf(10).y, 3.0f, 1e-4);
    EXPECT_NEAR(WorldOf(11).y, 3.0f + 6.5f, 1e-4);
    // Enabled again, it is placed for the manager's orientation (always landscape).
    project->GetNode(11)->gameObject()->SetActive(true);
    EXPECT_NEAR(WorldOf(11).y, 3.0f, 1e-4);
}
