/*
 * Exercises a HUD element that shows and hides the children of its node, either by fading alone or
 * by also moving them out of the centre. A click, Show or a progress value changes the visible
 * state at once, and tweens tagged "hud-panel" then bring opacity and position after it. The tests
 * therefore check the state immediately and the children only after some frames. Node and type are
 * set before the scene is shown, since showing it puts the children into their hidden start state.
 */
#include "player/hud/PanelToggle.h"

#include <gtest/gtest.h>

#include "foundation/tween/Tween.h"
#include "player/tree/Node.h"
#include "tests/player/hud/PanelTestSupport.h"

using Engine::Vector3;
using ZozuVeradi::Misc::PanelToggle;
using pagetest::NodeTable;
using pagetest::SceneTable;
using pagetest::Table;

namespace {

// The children's ids 20 and 21 are fixed by BuildToggle, and the tests look them up by these
// numbers.
class PanelToggleTest : public paneltest::PanelTest {
protected:
    // Node 12 with two children placed at (2, 0) and (-2, 1); `withMesh` gives them meshes.
    PanelToggle* BuildToggle(PanelToggle::Type type, bool withMesh = true) {
        // The mesh decides whether a child can be faded, so leaving it out gives the case where
        // the state changes but the children do not.
        Value components = withMesh ? Table({"mesh", pagetest::QuadMesh(1, 1)}) : Table({});
        Value a = NodeTable(20, components, {"position", Vector3(2, 0, 0)});
        Value b = NodeTable(21, components, {"position", Vector3(-2, 1, 0)});
        Build({SceneTable(1, "hud", {NodeTable(12, Table({}), {"nodes", Value::List({a, b})})})});
        auto* t = project->GetNode(12)->gameObject()->AddComponent<PanelToggle>();
        t->node = project->GetNode(12);
        t->type = type;
        Show(project->GetScene(1));
        return t;
    }

    // Reads the node's own opacity, not what is drawn, so it also works for a child without a
    // mesh.
    float OpacityOf(int id) const { return project->GetNode(id)->Opacity(); }
};

TEST_F(PanelToggleTest, ChildrenStartHiddenAndFadeInAndOut) {
    PanelToggle* t = BuildToggle(PanelToggle::Type::Fade);
    EXPECT_FALSE(t->Visible());
    EXPECT_EQ(OpacityOf(20), 0.0f);
    EXPECT_EQ(OpacityOf(21), 0.0f);
    // A fade keeps the children where their data puts them.
    EXPECT_NEAR(project->GetNode(20)->transform()->localPosition().x, 2.0f, 1e-5f);

    // An event with nothing filled in is enough: a click only flips the state.
    Engine::PointerEventData e;
    t->OnPointerClick(e);
    EXPECT_TRUE(t->Visible());
    // Together 0.075 seconds, which lies inside the fade. Both children must have the same opacity
    // there, so they fade in step.
    Frame(0.05f);
    Frame(0.025f);
    EXPECT_GT(OpacityOf(20), 0.0f);
    EXPECT_LT(OpacityOf(20), 1.0f);
    EXPECT_EQ(OpacityOf(20), OpacityOf(21));
    Run(0.15f);
    EXPECT_EQ(OpacityOf(20), 1.0f);
    EXPECT_EQ(OpacityOf(21), 1.0f);

    t->OnPointerClick(e);
    EXPECT_FALSE(t->Visible());
    Run(0.15f);
    EXPECT_EQ(OpacityOf(20), 0.0f);
    EXPECT_EQ(OpacityOf(21), 0.0f);
}

// The first fade is left to finish, so any tagged tween found after the second call would have
// been started by it. A repeated Show must not fade from the start again.
TEST_F(PanelToggleTest, ShowingTwiceStartsNothingTheSecondTime) {
    PanelToggle* t = BuildToggle(PanelToggle::Type::Fade);
    t->Show();
    Run(0.15f);
    ASSERT_FALSE(Tween::IsRunning(Tween::TagList{"hud-panel"}));
    t->Show();
    EXPECT_FALSE(Tween::IsRunning(Tween::TagList{"hud-panel"}));
    EXPECT_EQ(OpacityOf(20), 1.0f);
}

TEST_F(PanelToggleTest, SpreadingMovesChildrenOutOfTheCentreAndBack) {
    PanelToggle* t = BuildToggle(PanelToggle::Type::MoveFromCenter);
    EXPECT_NEAR(project->GetNode(20)->transform()->localPosition().x, 0.0f, 1e-5f);
    EXPECT_NEAR(project->GetNode(21)->transform()->localPosition().y, 0.0f, 1e-5f);
    // The state changes at 0.5: exactly half shows the children, 0.49 further down hides them. The
    // value selects a state and does not place the children part of the way.
    t->SetProgress(0.5f);
    EXPECT_TRUE(t->Visible());
    Run(0.15f);
    // The spread takes longer than the 0.15 seconds that are enough for a plain fade, and it ends
    // within 0.3.
    EXPECT_TRUE(Tween::IsRunning(Tween::TagList{"hud-panel"}));
    Run(0.15f);
    EXPECT_NEAR(project->GetNode(20)->transform()->localPosition().x, 2.0f, 1e-3f);
    EXPECT_NEAR(project->GetNode(21)->transform()->localPosition().x, -2.0f, 1e-3f);
    EXPECT_NEAR(project->GetNode(21)->transform()->localPosition().y, 1.0f, 1e-3f);
    EXPECT_EQ(OpacityOf(21), 1.0f);

    t->SetProgress(0.49f);
    EXPECT_FALSE(t->Visible());
    Run(0.3f);
    EXPECT_NEAR(project->GetNode(20)->transform()->localPosition().x, 0.0f, 1e-3f);
    EXPECT_EQ(OpacityOf(20), 0.0f);
}

// The toggle still counts as visible, but no tween starts and the opacity keeps its hidden value
// of 0.
TEST_F(PanelToggleTest, ChildrenWithoutAMeshAreNotFaded) {
    PanelToggle* t = BuildToggle(PanelToggle::Type::Fade, false);
    t->Show();
    EXPECT_TRUE(t->Visible());
    EXPECT_FALSE(Tween::IsRunning(Tween::TagList{"hud-panel"}));
    Run(0.2f);
    EXPECT_EQ(OpacityOf(20), 0.0f);
}

}  // namespace
