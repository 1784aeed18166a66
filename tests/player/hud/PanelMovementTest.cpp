/*
 * Exercises a HUD panel that slides along a straight path between a closed and an open position.
 * The tests hand pointer events straight to the component, with world positions turned into pixels
 * by the shared fixture, then let frames run and read local positions. Visibility changes at the
 * moment of release, tap or call, while the object gets to its end later through a tween tagged
 * "hud-panel", so the two are checked at different times. Links carry one panel's progress to
 * other panels and toggles by node id. Panels are normally added before the scene is shown,
 * because showing it places them at the closed end.
 */
#include "player/hud/PanelMovement.h"

#include <gtest/gtest.h>

#include <cmath>

#include "foundation/tween/Tween.h"
#include "player/components/ButtonComponent.h"
#include "player/hud/PanelToggle.h"
#include "tests/player/hud/PanelTestSupport.h"

using Engine::Vector3;
using ZozuVeradi::Misc::PanelMovement;
using ZozuVeradi::Misc::PanelToggle;
using ZozuVeradi::Scene;
using pagetest::NodeTable;
using pagetest::SceneTable;
using pagetest::Table;

namespace {

// Positions are read in local coordinates while drags are given in world units. The two agree
// along the path because the tested panels hang directly under a scene, so a drag of one unit is
// expected to move the panel by one unit.
class PanelMovementTest : public paneltest::PanelTest {
protected:
    // Nodes 10, 11 and 12 in a HUD scene; node 12 has two child nodes (20 and 21) with a mesh.
    void BuildHud() {
        // The two children lie on opposite sides of node 12, at x = 2 and x = -2. Only the test
        // with a toggle on node 12 uses them; the others need just nodes 10 and 11.
        Value childA = NodeTable(20, Table({"mesh", pagetest::QuadMesh(1, 1)}), {"position", Vector3(2, 0, 0)});
        Value childB = NodeTable(21, Table({"mesh", pagetest::QuadMesh(1, 1)}), {"position", Vector3(-2, 0, 0)});
        Build({SceneTable(1, "hud",
                          {NodeTable(10, Table({})), NodeTable(11, Table({}), {"position", Vector3(0, 10, 0)}),
                           NodeTable(12, Table({}), {"nodes", Value::List({childA, childB})})})});
        hud = project->GetScene(1);
    }

    // Sets both ends in the local coordinates of the node's parent. The component belongs to the
    // node's game object, so the returned pointer is valid only as long as the built project
    // lives. Equal ends are allowed and make a panel that cannot be dragged.
    PanelMovement* AddPanel(int nodeId, const Vector3& closed, const Vector3& open) {
        auto* p = project->GetNode(nodeId)->gameObject()->AddComponent<PanelMovement>();
        p->node = project->GetNode(nodeId);
        p->closedPosition = closed;
        p->openPosition = open;
        return p;
    }

    // Presses on the panel at world (x, 0), drags to world (toX, toY) and returns the event.
    Engine::PointerEventData DragFrom(PanelMovement* p, float x, float toX, float toY = 0.0f) {
        // The press is at y = 0, so a panel elsewhere is grabbed with an offset. No end of drag or
        // release is sent: a caller that wants the snap passes the returned event, which already
        // holds the last finger position, to OnEndDrag and OnPointerUp.
        Engine::PointerEventData e = PressAt(x, 0.0f);
        p->OnPointerDown(e);
        p->OnBeginDrag(e);
        e.position = Pixel(toX, toY);
        p->OnDrag(e);
        return e;
    }

    // Borrowed from the project and set by BuildHud. It stays null in the test that builds its own
    // scene, and it must be fetched again after a rebuild.
    Scene* hud = nullptr;
};

TEST_F(PanelMovementTest, EnablingRegistersThePanelClosed) {
    BuildHud();
    PanelMovement* p = AddPanel(10, Vector3(1, 0, 0), Vector3(5, 0, 0));
    Show(hud);
    // Node 10 has no position in its data, so the 1 can only come from the closed end that was set
    // on the panel.
    EXPECT_NEAR(TransformOf(10)->localPosition().x, 1.0f, 1e-5f);
    EXPECT_FALSE(p->IsVisible());
    // The list is optional, so these two checks must stop the test before the front element is
    // read.
    ASSERT_TRUE(hud->hudPanels.has_value());
    ASSERT_EQ(hud->hudPanels->size(), 1u);
    // The list holds interface pointers. The cast turns the panel into the same pointer type
    // before the addresses are compared.
    EXPECT_EQ(hud->hudPanels->front().Get(), static_cast<ZozuVeradi::IHUDPanel*>(p));
}

TEST_F(PanelMovementTest, ADragFollowsThePathAndStopsAtBothEnds) {
    BuildHud();
    PanelMovement* p = AddPanel(10, Vector3(0, 0, 0), Vector3(4, 0, 0));
    Show(hud);
    struct Case {
        float toX, toY, expected;
    };
    // Grabbed 1 unit right of the panel's origin: the grab offset is kept.
    const Case cases[] = {{3.0f, 0.0f, 2.0f}, {3.0f, 2.0f, 2.0f}, {9.0f, 0.0f, 4.0f}, {-6.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}};
    // With the grab offset of 1, a drag to 3 asks for x = 2. Adding 2 in y changes nothing, since
    // only the part along the path counts. A drag to 9 asks for 8 and stops at 4, and one to -6
    // asks for -7 and stops at 0.
    for (const Case& c : cases) {
        // The previous case left the panel somewhere on the path. Without this reset the grab
        // offset would no longer be 1 and the expected numbers would not hold.
        TransformOf(10)->SetLocalPosition(Vector3(0, 0, 0));
        DragFrom(p, 1.0f, c.toX, c.toY);
        const Vector3 got = TransformOf(10)->localPosition();
        EXPECT_NEAR(got.x, c.expected, 1e-4f) << "drag to " << c.toX << ", " << c.toY;
        EXPECT_NEAR(got.y, 0.0f, 1e-5f);
    }
}

TEST_F(PanelMovementTest, AReleaseSnapsToTheNearerEnd) {
    struct Case {
        float releaseAt;
        bool opens;
    };
    // The path is 4 long, so the middle is 2.0: 1.9 closes, 2.1 opens, and the exact tie at 2.0
    // opens as well.
    const Case cases[] = {{1.9f, false}, {2.0f, true}, {2.1f, true}, {0.5f, false}, {3.9f, true}};
    for (const Case& c : cases) {
        BuildHud();
        PanelMovement* p = AddPanel(10, Vector3(0, 0, 0), Vector3(4, 0, 0));
        Show(hud);
        Engine::PointerEventData e = DragFrom(p, 0.0f, c.releaseAt);
        // Exactly there, so that the tie is a tie.
        TransformOf(10)->SetLocalPosition(Vector3(c.releaseAt, 0, 0));
        p->OnEndDrag(e);
        p->OnPointerUp(e);
        // The decision is visible at once, before a single frame has moved the panel towards the
        // chosen end.
        EXPECT_EQ(p->IsVisible(), c.opens) << "released at " << c.releaseAt;
        EXPECT_TRUE(Tween::IsRunning(Tween::TagList{"hud-panel"}));
        // The slide must be over within 0.6 seconds, after which the panel rests on the end itself
        // and no tagged tween is left.
        Run(0.6f);
        EXPECT_NEAR(TransformOf(10)->localPosition().x, c.opens ? 4.0f : 0.0f, 1e-3f) << "released at " << c.releaseAt;
        EXPECT_FALSE(Tween::IsRunning(Tween::TagList{"hud-panel"}));
        // Every round builds a new project with the same node ids, so the old one is switched off
        // and destroyed, and a frame passes, before the next is built.
        project->gameObject()->SetActive(false);
        Engine::Destroy(project->gameObject());
        Frame();
    }
}

TEST_F(PanelMovementTest, ATapTogglesButATapThatEndsADragDoesNot) {
    BuildHud();
    PanelMovement* p = AddPanel(10, Vector3(0, 0, 0), Vector3(4, 0, 0));
    Show(hud);

    // A plain tap is press, release and click with no drag in between. Only such a click may
    // toggle the panel.
    Engine::PointerEventData tap = PressAt(0.0f, 0.0f);
    p->OnPointerDown(tap);
    p->OnPointerUp(tap);
    p->OnPointerClick(tap);
    EXPECT_TRUE(p->IsVisible());
    Run(0.6f);
    EXPECT_NEAR(TransformOf(10)->localPosition().x, 4.0f, 1e-3f);

    // Dragged from the open end to 3.5 and released there: it stays open, the click is ignored.
    Engine::PointerEventData e = PressAt(4.0f, 0.0f);
    p->OnPointerDown(e);
    p->OnBeginDrag(e);
    e.position = Pixel(3.5f, 0.0f);
    p->OnDrag(e);
    p->OnEndDrag(e);
    p->OnPointerUp(e);
    // The event system can still send a click after a drag. The release at 3.5 has already snapped
    // to the open end at 4, so if this click counted, the panel would close again.
    p->OnPointerClick(e);
    EXPECT_TRUE(p->IsVisible());
    Run(0.6f);
    EXPECT_NEAR(TransformOf(10)->localPosition().x, 4.0f, 1e-3f);

    // The next plain tap closes it again.
    Engine::PointerEventData again = PressAt(4.0f, 0.0f);
    p->OnPointerDown(again);
    p->OnPointerUp(again);
    p->OnPointerClick(again);
    EXPECT_FALSE(p->IsVisible());
    Run(0.6f);
    EXPECT_NEAR(TransformOf(10)->localPosition().x, 0.0f, 1e-3f);
}

// Progress is the squared distance from the closed end divided by the squared length of the path,
// not the plain fraction. Linked panels are placed by that ratio, and linked panels and toggles
// count as visible from 0.5 upwards.
TEST_F(PanelMovementTest, LinkedPanelsFollowTheSquaredProgress) {
    BuildHud();
    PanelMovement* leader = AddPanel(10, Vector3(0, 0, 0), Vector3(4, 0, 0));
    PanelMovement* follower = AddPanel(11, Vector3(0, 10, 0), Vector3(0, 12, 0));
    auto* toggle = project->GetNode(12)->gameObject()->AddComponent<PanelToggle>();
    toggle->node = project->GetNode(12);
    leader->linkedPanelIds = std::vector<int32_t>{11, 12};
    Show(hud);

    struct Case {
        float x;
        float followerY;
        bool toggleShown;
    };
    // The ratio reaches 0.5 at 4 * sqrt(0.5), about 2.828, not at the middle of the path. The
    // table adds 0.01 to stay clear of rounding: 2.838 squared over 16 is about 0.504, which puts
    // the follower at 11.007, inside the tolerance of 0.01.
    const float half = 4.0f * std::sqrt(0.5f);
    // At half the path the ratio of squared distances is a quarter.
    const Case cases[] = {{2.0f, 10.5f, false}, {half + 0.01f, 11.0f, true}, {4.0f, 12.0f, true}, {1.0f, 10.125f, false}};
    // The follower runs from 10 to 12. With the leader at 2 the ratio is 4 / 16 = 0.25, giving
    // 10.5; at 1 it is 1 / 16, giving 10.125. The last case comes after a fully open one, so it
    // also shows that follower and toggle go back to hidden.
    for (const Case& c : cases) {
        TransformOf(10)->SetLocalPosition(Vector3(0, 0, 0));
        DragFrom(leader, 0.0f, c.x);
        EXPECT_NEAR(TransformOf(11)->localPosition().y, c.followerY, 0.01f) << "leader at " << c.x;
        EXPECT_EQ(follower->IsVisible(), c.followerY >= 11.0f) << "leader at " << c.x;
        EXPECT_EQ(toggle->Visible(), c.toggleShown) << "leader at " << c.x;
    }
}

// Each panel links to the other, so a change passed along the links comes back to where it
// started. It must end there: a second toggle would undo the first, and an endless exchange would
// never return.
TEST_F(PanelMovementTest, MutuallyLinkedPanelsOpenAndCloseTogetherOnce) {
    BuildHud();
    PanelMovement* a = AddPanel(10, Vector3(0, 0, 0), Vector3(4, 0, 0));
    PanelMovement* b = AddPanel(11, Vector3(0, 10, 0), Vector3(0, 12, 0));
    a->linkedPanelIds = std::vector<int32_t>{11};
    b->linkedPanelIds = std::vector<int32_t>{10};
    Show(hud);

    a->Toggle();
    EXPECT_TRUE(a->IsVisible());
    EXPECT_TRUE(b->IsVisible());
    Run(0.6f);
    EXPECT_NEAR(TransformOf(10)->localPosition().x, 4.0f, 1e-3f);
    EXPECT_NEAR(TransformOf(11)->localPosition().y, 12.0f, 1e-3f);

    // Closing starts from the other panel, which shows that the link works in both directions.
    b->Toggle();
    EXPECT_FALSE(a->IsVisible());
    EXPECT_FALSE(b->IsVisible());
    Run(0.6f);
    EXPECT_NEAR(TransformOf(10)->localPosition().x, 0.0f, 1e-3f);
    EXPECT_NEAR(TransformOf(11)->localPosition().y, 10.0f, 1e-3f);
}

// Both ends are the same point, so the path has length zero and offers no progress to compute from
// a finger position. Dragging must leave the panel and its link alone, while a tap still switches
// between the two states.
TEST_F(PanelMovementTest, AFixedPanelIgnoresDragsButATapStillDrivesItsLinks) {
    BuildHud();
    PanelMovement* fixed = AddPanel(10, Vector3(1, 1, 0), Vector3(1, 1, 0));
    PanelMovement* follower = AddPanel(11, Vector3(0, 10, 0), Vector3(0, 12, 0));
    fixed->linkedPanelIds = std::vector<int32_t>{11};
    Show(hud);

    Engine::PointerEventData e = DragFrom(fixed, 1.0f, 3.0f, 3.0f);
    fixed->OnEndDrag(e);
    EXPECT_NEAR(TransformOf(10)->localPosition().x, 1.0f, 1e-5f);
    EXPECT_NEAR(TransformOf(11)->localPosition().y, 10.0f, 1e-5f);
    EXPECT_FALSE(Tween::IsRunning(Tween::TagList{"hud-panel"}));

    // Unlike the click after a real drag, this one counts, because the drag on a fixed panel was
    // ignored.
    fixed->OnPointerClick(e);
    EXPECT_TRUE(fixed->IsVisible());
    EXPECT_TRUE(follower->IsVisible());
    Run(0.6f);
    EXPECT_NEAR(TransformOf(10)->localPosition().x, 1.0f, 1e-5f);
    EXPECT_NEAR(TransformOf(11)->localPosition().y, 12.0f, 1e-3f);
}

TEST_F(PanelMovementTest, LinksToMissingObjectsAreResolvedAgainLater) {
    BuildHud();
    PanelMovement* leader = AddPanel(10, Vector3(0, 0, 0), Vector3(4, 0, 0));
    leader->linkedPanelIds = std::vector<int32_t>{11};
    Show(hud);
    // Node 11 has no panel yet: nothing follows, and nothing is kept.
    DragFrom(leader, 0.0f, 2.0f);
    EXPECT_NEAR(TransformOf(11)->localPosition().y, 10.0f, 1e-5f);
    // Added to a scene that is already showing, after the leader has looked for its link once. The
    // next drag must look up node 11 again: a ratio of 0.25 on the way from 10 to 14 gives 11,
    // still below the half where it would count as visible.
    PanelMovement* follower = AddPanel(11, Vector3(0, 10, 0), Vector3(0, 14, 0));
    TransformOf(10)->SetLocalPosition(Vector3(0, 0, 0));
    DragFrom(leader, 0.0f, 2.0f);
    EXPECT_NEAR(TransformOf(11)->localPosition().y, 11.0f, 1e-4f);
    EXPECT_FALSE(follower->IsVisible());
}

TEST_F(PanelMovementTest, APanelButtonAttachesASlideFromWhereItStands) {
    // Here the components come from the scene data instead of being added by hand. "movement" is
    // an offset from where the node stands: (1, 2) plus (3, -1) makes the open end (4, 1), and z
    // is left as it was.
    Build({SceneTable(1, "hud",
                      {NodeTable(10,
                                 Table({"button", Table({"ui_type", "PANEL", "movement", Engine::Vector2(3, -1),
                                                         "linked_panels", Value::List({11})})}),
                                 {"position", Vector3(1, 2, 0)}),
                       NodeTable(11, Table({"button", Table({"ui_type", "TOGGLE_PANEL", "fade_type", 1})}),
                                 {"nodes", Value::List({NodeTable(30, Table({"mesh", pagetest::QuadMesh(1, 1)}),
                                                                  {"position", Vector3(2, 0, 0)})})})})});
    Scene* scene = project->GetScene(1);
    Show(scene);
    auto* button = project->GetNode(10)->Get<ZozuVeradi::Components::ButtonComponent>();
    ASSERT_NE(button, nullptr);
    PanelMovement* p = button->panelMovement.Get();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->gameObject(), project->GetNode(10)->gameObject());
    EXPECT_NEAR(p->closedPosition.x, 1.0f, 1e-5f);
    EXPECT_NEAR(p->closedPosition.y, 2.0f, 1e-5f);
    EXPECT_NEAR(p->openPosition.x, 4.0f, 1e-5f);
    EXPECT_NEAR(p->openPosition.y, 1.0f, 1e-5f);
    EXPECT_NEAR(p->openPosition.z, 0.0f, 1e-5f);
    ASSERT_TRUE(p->linkedPanelIds.has_value());
    EXPECT_EQ(*p->linkedPanelIds, std::vector<int32_t>{11});
    EXPECT_NEAR(TransformOf(10)->localPosition().x, 1.0f, 1e-5f);

    auto* toggle = project->GetNode(11)->gameObject()->GetComponent<PanelToggle>();
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->type, PanelToggle::Type::MoveFromCenter);
    EXPECT_EQ(toggle->node.Get(), project->GetNode(11));
    // Spread from the centre: the child waits there, hidden.
    EXPECT_NEAR(TransformOf(30)->localPosition().x, 0.0f, 1e-5f);
    EXPECT_EQ(project->GetNode(30)->Opacity(), 0.0f);


    // The tap reaches the slide through the button's object, and the linked toggle follows.
    p->Toggle();
    // The toggle switches together with the panel, before any frame has run; only the positions
    // below need the time.
    EXPECT_TRUE(toggle->Visible());
    Run(0.6f);
    EXPECT_NEAR(TransformOf(10)->localPosition().x, 4.0f, 1e-3f);
    EXPECT_NEAR(TransformOf(30)->localPosition().x, 2.0f, 1e-3f);
}

TEST_F(PanelMovementTest, HidingTheScenePanelsSlidesThemClosedUnderTheSwitchTag) {
    BuildHud();
    PanelMovement* p = AddPanel(10, Vector3(0, 0, 0), Vector3(4, 0, 0));
    Show(hud);
    p->Show();
    // The opening slide has to finish first, so that the tween found running further down can only
    // be the closing one.
    Run(0.6f);
    hud->HideHUDPanels();
    EXPECT_FALSE(p->IsVisible());
    // After 0.3 seconds the closing slide must still be under way, and after another 0.3 it must
    // be done. A change of its duration has to stay between these two bounds.
    Run(0.3f);
    EXPECT_TRUE(Tween::IsRunning(Tween::TagList{"hud-panel"}));
    Run(0.3f);
    EXPECT_FALSE(Tween::IsRunning(Tween::TagList{"hud-panel"}));
    EXPECT_NEAR(TransformOf(10)->localPosition().x, 0.0f, 1e-3f);
}

}  // namespace
