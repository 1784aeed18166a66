/*
 * Runs the page raycaster against a built book with two pages, a HUD and a popup, and checks which
 * meshes answer a touch and in what order. Hits() asks the raycaster of one camera directly, while
 * Tap() queues mouse events and steps frames, so that the event system carries the touch on to the
 * listeners that log node ids in clicks. Most tests take one condition away, such as the touch
 * switch, the phase or the current scene, and expect an empty answer. touchesEnabled and
 * collapseExpandedTexts are static and outlive a test, so they are put back.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Transform.h"
#include "engine/input/EventSystem.h"
#include "engine/input/EventTrigger.h"
#include "engine/input/Input.h"
#include "engine/physics/MeshCollider.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "player/assets/AssetsManager.h"
#include "player/hud/IHUDPanel.h"
#include "player/PhysicsRaycaster2D.h"
#include "tests/player/components/PageComponentFixture.h"
#include "tests/player/PlayerTestAccess.h"

using namespace pagetest;
using Engine::Vector3;
using ZozuVeradi::Misc::PhysicsRaycaster2D;

namespace {

// A HUD panel that counts how often the HUD hides it.
class CountingPanel : public Engine::Behaviour, public ZozuVeradi::IHUDPanel {
public:
    void Hide() override { ++hides; }
    int hides = 0;
};

// The mesh measures 4 by 4 around its node, so with x and y at 0 the screen centre falls on it. z
// and renderOrder then decide how stacked quads compete.
Value Quad(int id, float z, int renderOrder) {
    return NodeTable(id, Table({"mesh", QuadMesh(4, 4)}), {"position", Vector3(0, 0, z), "render_order", renderOrder});
}

// Standing at z = -20, the camera is 20 units from the quads at z = 0 and 10 units from node 20 at
// z = -10.
Value Camera(int id) { return NodeTable(id, Table({"camera", Table({})}), {"position", Vector3(0, 0, -20)}); }

}  // namespace

class PhysicsRaycaster2DTest : public PageComponentTest {
protected:
    void SetUp() override {
        PageComponentTest::SetUp();
        PhysicsRaycaster2D::touchesEnabled = true;
        // Centre() and the HUD positions computed from 768 pixels of height rely on this exact
        // size.
        Engine::Screen::SetResolution(1024, 768);
        // Queued input reaches the click listeners through this object; Hits() does not need it.
        Engine::GameObject::Create("events")->AddComponent<Engine::EventSystem>();
        // The page, an overlapping second page (shown too, but not current), the HUD and a popup.
        Build({SceneTable(1, "scene2d", {Camera(100), Quad(10, 0, 0), Quad(11, 0, 1)}),
               SceneTable(2, "scene2d", {Quad(20, -10, 5)}),
               SceneTable(3, "hud", {Camera(300), NodeTable(30, Table({"mesh", QuadMesh(1, 1)}),
                                                            {"position", Vector3(8, 0, 0)})}),
               SceneTable(4, "popup", {Camera(400), Quad(40, 0, 0)})});
        page = project->scenes[0].Get();
        // Orthographic sizes after the reset: 14.5 (page, HUD) and 17.5 (popup).
        for (const auto& s : project->scenes) Show(s.Get());
        // All the scenes have been shown, but this one alone is current. That difference is what
        // keeps node 20 of the second page out of the results.
        player->SetCurrentScene(page);
        for (int id : {10, 11, 20, 30, 40}) Listen(id);
        Frame();  // sorting orders are handed out late in the frame
    }

    void TearDown() override {
        // Runs after a failed assertion as well, so a test that stops while touches are off does
        // not silence the next one.
        PhysicsRaycaster2D::touchesEnabled = true;
        PageComponentTest::TearDown();
    }

    void Listen(int id) {
        MeshComponent* m = MeshOf(id);
        // A failed ASSERT leaves only this helper; SetUp goes on with the next id.
        ASSERT_NE(m, nullptr);
        m->AddEvent(Engine::EventTriggerType::PointerClick, {this, id},
                    [this, id](Engine::BaseEventData&) { clicks.push_back(id); });
    }

    // Nothing is checked for null on the way, so the id must belong to a camera node.
    PhysicsRaycaster2D* RaycasterOf(int cameraNode) const { return CameraOf(cameraNode)->raycaster.Get(); }

    // What the page's raycaster reports at a screen point.
    std::vector<Engine::RaycastResult> Hits(int cameraNode, Engine::Vector2 at) {
        Engine::PointerEventData e;
        e.position = at;
        std::vector<Engine::RaycastResult> results;
        RaycasterOf(cameraNode)->Raycast(e, results);
        return results;
    }

    // Camera 100 and 400 look at the origin; the screen centre is on the quads.
    Engine::Vector2 Centre() const { return {512, 384}; }

    // Press and release go into separate frames so that the press is handled before the release
    // arrives. The release is a copy of the press and keeps its position, which makes the pair a
    // click on one object.
    void Tap(Engine::Vector2 at) {
        Engine::InputEvent down;
        down.type = Engine::InputEvent::Type::MouseDown;
        down.position = at;
        Engine::Input::Queue(down);
        Frame();
        Engine::InputEvent up = down;
        up.type = Engine::InputEvent::Type::MouseUp;
        Engine::Input::Queue(up);
        Frame();
    }

    Scene* page = nullptr;
    std::vector<int> clicks;
};

TEST_F(PhysicsRaycaster2DTest, TapReachesTheTopmostMeshOfItsOwnScene) {
    const auto hits = Hits(100, Centre());
    // Node 20 of the other page is nearer on the same ray but is not reported.
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].gameObject.Get(), MeshOf(11)->gameObject());
    EXPECT_EQ(hits[1].gameObject.Get(), MeshOf(10)->gameObject());
    // Both quads lie at z = 0, so distance cannot separate them. render_order 1 puts node 11 in
    // front of node 10 with 0.
    EXPECT_GT(hits[0].sortingOrder, hits[1].sortingOrder);
    EXPECT_EQ(hits[0].sortingOrder, MeshOf(11)->RendererSortingOrder());
    EXPECT_EQ(hits[0].index, 0);
    EXPECT_EQ(hits[1].index, 1);
    EXPECT_EQ(hits[0].module, RaycasterOf(100));
    // The distance counts from the near plane and not from the camera itself: with a near plane at
    // 0.5 the expected value would be 19.5.
    EXPECT_NEAR(hits[0].distance, 20.0f - RaycasterOf(100)->eventCamera()->nearClipPlane(), 1e-3f);

    Tap(Centre());
    // The event system hands the click to the first result alone, so node 10 below hears nothing.
    EXPECT_EQ(clicks, (std::vector<int>{11}));
}

TEST_F(PhysicsRaycaster2DTest, TouchLockRefusesEveryScene) {
    PhysicsRaycaster2D::touchesEnabled = false;
    EXPECT_TRUE(Hits(100, Centre()).empty());
    // The HUD has no mesh at the centre. Its node 30 sits 8 units to the right, so the check aims
    // there, where an unlocked touch would hit.
    EXPECT_TRUE(Hits(300, {512 + 8 * 768 / 29.0f, 384}).empty());
    Tap(Centre());
    EXPECT_TRUE(clicks.empty());
    // The same tap arriving once touches are on again shows that the switch was the cause, and
    // that the refused tap was not kept for later.
    PhysicsRaycaster2D::touchesEnabled = true;
    Tap(Centre());
    EXPECT_EQ(clicks, (std::vector<int>{11}));
}

TEST_F(PhysicsRaycaster2DTest, NothingWhileLoadingOrSwitching) {
    const ZozuVeradi::Player::Phase before = player->phase();
    ZozuVeradi::PlayerTestAccess::SetPhase(*player, ZozuVeradi::Player::Phase::Switching);
    EXPECT_TRUE(Hits(100, Centre()).empty());
    ZozuVeradi::PlayerTestAccess::SetPhase(*player, before);
    // The loading state is read from an assets manager, so the player gets one here, after the
    // phase has been put back and can no longer be the reason for an empty answer.
    auto* assets = playerObject->AddComponent<ZozuVeradi::AssetsManager>();
    ZozuVeradi::PlayerTestAccess::SetAssetsManager(*player, assets);
    assets->SetLoading(true);
    EXPECT_TRUE(Hits(100, Centre()).empty());
    Tap(Centre());
    EXPECT_TRUE(clicks.empty());
    assets->SetLoading(false);
    EXPECT_EQ(Hits(100, Centre()).size(), 2u);
}

TEST_F(PhysicsRaycaster2DTest, OnlyShownScenesAnswer) {
    // Scene 2 is active but not the current page: its own raycaster would report nothing.
    player->SetCurrentScene(project->scenes[1].Get());
    // Camera 100 belongs to scene 1, which is still active but no longer current.
    EXPECT_TRUE(Hits(100, Centre()).empty());
    player->SetCurrentScene(page);

    // An open popup takes the touches from the page.
    ZozuVeradi::PlayerTestAccess::SetCurrentPopup(*player, project->scenes[3].Get());
    EXPECT_TRUE(Hits(100, Centre()).empty());
    ASSERT_EQ(Hits(400, Centre()).size(), 1u);
    // The popup answered just before, so the missing project is what empties this result.
    ZozuVeradi::PlayerTestAccess::SetProject(*player, nullptr);
    EXPECT_TRUE(Hits(400, Centre()).empty());
}

TEST_F(PhysicsRaycaster2DTest, DisabledColliderIsNeverReported) {
    // With no references left the collider is switched off. The tap then falls through to node 10
    // instead of being swallowed by node 11.
    MeshOf(11)->SetColliderReferenceCount(0);
    ASSERT_FALSE(MeshOf(11)->GetCollider()->enabled());
    const auto hits = Hits(100, Centre());
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].gameObject.Get(), MeshOf(10)->gameObject());
    Tap(Centre());
    EXPECT_EQ(clicks, (std::vector<int>{10}));
}

TEST_F(PhysicsRaycaster2DTest, HudTapsMarkTheHudCameraOrHideThePanels) {
    Scene* hud = project->hudScene.Get();
    ASSERT_NE(hud, nullptr);
    auto* panel = hud->gameObject()->AddComponent<CountingPanel>();
    // hudPanels starts without a list, so one has to be created before a panel can be added
    // through it.
    hud->hudPanels.emplace();
    hud->hudPanels->emplace_back(panel);
    int collapses = 0;
    // The callback holds a reference to the local counter and must be cleared before the test
    // returns.
    PhysicsRaycaster2D::collapseExpandedTexts = [&](ZozuVeradi::Project*) { ++collapses; };

    CameraComponent* hudCamera = CameraOf(300);
    const float pixelsPerUnit = 768.0f / (2 * 14.5f);
    // The visible height is 2 x 14.5 = 29 units over 768 pixels, about 26.5 pixels per unit. Node
    // 30 at x = 8 is therefore about 212 pixels right of the centre, near x = 724.
    const Engine::Vector2 onButton{512 + 8 * pixelsPerUnit, 384};
    ASSERT_EQ(Hits(300, onButton).size(), 1u);

    // Press and release are queued by hand here because the camera's touch flag has to be read
    // between them.
    Engine::InputEvent down;
    down.type = Engine::InputEvent::Type::MouseDown;
    down.position = onButton;
    Engine::Input::Queue(down);
    Frame();
    EXPECT_TRUE(hudCamera->isTouchDown());
    // Expanded texts are collapsed on the press already, while the panels stay open because the
    // touch hit a mesh.
    EXPECT_EQ(collapses, 1);
    EXPECT_EQ(panel->hides, 0);
    Engine::InputEvent up = down;
    up.type = Engine::InputEvent::Type::MouseUp;
    Engine::Input::Queue(up);
    Frame();
    EXPECT_FALSE(hudCamera->isTouchDown());
    EXPECT_EQ(clicks, (std::vector<int>{30}));

    // Empty HUD space: the panels go, the flag stays clear.
    Tap({100, 100});
    EXPECT_EQ(panel->hides, 1);
    EXPECT_FALSE(hudCamera->isTouchDown());
    PhysicsRaycaster2D::collapseExpandedTexts = nullptr;
}

TEST_F(PhysicsRaycaster2DTest, DepthAndMasksFollowTheEventCamera) {
    PhysicsRaycaster2D* rc = RaycasterOf(300);
    EXPECT_EQ(rc->depth(), 5);
    EXPECT_EQ(rc->finalEventMask(), 1 << 10);
    const Engine::Vector2 onButton{512 + 8 * 768 / 29.0f, 384};
    EXPECT_EQ(Hits(300, onButton).size(), 1u);
    // The raycaster's own mask is combined with what the camera allows, so a mask of 0 leaves no
    // layer and the button that answered before no longer does.
    rc->SetEventMask(0);
    EXPECT_EQ(rc->finalEventMask(), 0);
    EXPECT_TRUE(Hits(300, onButton).empty());

    // An object without a camera of its own falls back to the main camera.
    auto* bare = Engine::GameObject::Create("bare")->AddComponent<PhysicsRaycaster2D>();
    EXPECT_EQ(bare->eventCamera(), Engine::Camera::main());
    // Without a main camera the raycaster has fixed answers: a constant depth, and -1, which has
    // all mask bits set.
    if (!Engine::Camera::main()) {
        EXPECT_EQ(bare->depth(), PhysicsRaycaster2D::kNoCameraDepth);
        EXPECT_EQ(bare->finalEventMask(), -1);
    }
}
