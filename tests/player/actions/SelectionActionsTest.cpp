/*
 * The tests start and awake colour and brush actions on a one-scene page and read back the
 * selection they write. That selection is static: it belongs to the action classes and not to one
 * action, so tests write it directly when they need a known starting value. Probe actions record
 * which exits ran, and Take empties that record, which is why it is called before the step under
 * test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Color32.h"
#include "player/actions/SetBrushAction.h"
#include "player/actions/SetColorAction.h"
#include "tests/player/actions/ActionPageFixture.h"

using namespace actionpage;
using Engine::Color32;
using ZozuVeradi::Actions::SetBrushAction;
using ZozuVeradi::Actions::SetColorAction;

namespace {

class SelectionActionsTest : public ActionPageTest {
protected:
    // Showing the scene and waking its actions are both needed: the awake is what puts the brush
    // at its defaults. No action is started here, so each test does that itself.
    Scene* Page(std::initializer_list<Value> actions) {
        Build({SceneTable(1, "scene2d", {NodeTable(10, Table({}))}, {"actions", Value::List(actions)})});
        Scene* s = project->scenes.at(0).Get();
        Show(s);
        s->AwakeActions();
        return s;
    }

    // The project keeps ownership. Look the action up again after each Page call instead of
    // keeping the pointer.
    ZozuVeradi::Actions::BaseAction* Action(int id) { return project->GetAction(id).get(); }
};

bool Same(const Color32& a, const Color32& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

// Prints the channels as decimal numbers for failure messages, for example "255 0 128 255".
std::string Text(const Color32& c) {
    return std::to_string(c.r) + " " + std::to_string(c.g) + " " + std::to_string(c.b) + " " + std::to_string(c.a);
}

}  // namespace

TEST_F(SelectionActionsTest, ColourValueKinds) {
    struct Row {
        const char* what;
        Value color;
        Color32 expected;
    };
    // Float channels are scaled and rounded: 0.5 * 255 = 127.5 gives 128. What is not a colour
    // value selects white, and that includes text that looks like a hex colour.
    const std::vector<Row> rows = {
        {"bytes", Value(Color32(10, 20, 30, 40)), Color32(10, 20, 30, 40)},
        {"floats", Value(Engine::Color(1.0f, 0.0f, 0.5f, 1.0f)), Color32(255, 0, 128, 255)},
        {"text", Value("#ff0000"), Color32(255, 255, 255, 255)},
        {"number", Value(12), Color32(255, 255, 255, 255)},
        {"missing", Value(), Color32(255, 255, 255, 255)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Value table = Value::Map({"type", "SetColor", "id", 1});
        // A null row leaves the key out of the table altogether, so "missing" tests an absent
        // colour.
        if (!row.color.IsNull()) table.AsMap()->Set("color", row.color);
        Page({table});
        // A colour that no row selects, so "white" is seen to be set rather than kept.
        SetColorAction::selectedColor() = Color32(1, 2, 3, 4);
        Action(1)->Start();
        EXPECT_TRUE(Same(SetColorAction::selectedColor(), row.expected)) << Text(SetColorAction::selectedColor());
    }
}

TEST_F(SelectionActionsTest, SelectedColourStartsWhite) {
    EXPECT_TRUE(Same(SetColorAction::selectedColor(), Color32(255, 255, 255, 255)));
}

// Red's "Start" runs green and its "Complete" runs blue: green is overwritten by red, blue comes
// after red.
TEST_F(SelectionActionsTest, StartRelationsSeeTheOldColourAndCompleteTheNew) {
    const Value red = Value::Map({"type", "SetColor", "id", 1, "color", Color32(255, 0, 0, 255), "relations",
                                  Value::List({Rel(2, "Start", "Start"), Rel(5, "Start", "Start")})});
    const Value green = Value::Map({"type", "SetColor", "id", 5, "color", Color32(0, 255, 0, 255)});
    Page({red, green, Probe(2)});
    Action(1)->Start();
    EXPECT_TRUE(Same(SetColorAction::selectedColor(), Color32(255, 0, 0, 255)));

    // The same relations moved from "Start" to "Complete". Red is now written before action 5
    // runs, so the colour of action 5 is the one that remains.
    const Value red2 = Value::Map({"type", "SetColor", "id", 1, "color", Color32(255, 0, 0, 255), "relations",
                                   Value::List({Rel(2, "Start", "Complete"), Rel(5, "Start", "Complete")})});
    const Value blue = Value::Map({"type", "SetColor", "id", 5, "color", Color32(0, 0, 255, 255)});
    Page({red2, blue, Probe(2)});
    // The first half of the test never read its own "start 2". Without this call it would be
    // counted with the second run.
    Take();
    Action(1)->Start();
    EXPECT_TRUE(Same(SetColorAction::selectedColor(), Color32(0, 0, 255, 255)));
    EXPECT_EQ(Take(), (Journal{"start 2"}));
}

TEST_F(SelectionActionsTest, BrushStartsAtZeroAndEveryAwakeResetsIt) {
    EXPECT_EQ(SetBrushAction::Radius(), 0.0f);
    EXPECT_EQ(SetBrushAction::Hardness(), 0.0f);
    // Never started: showing its scene is enough.
    Page({Value::Map({"type", "SetBrush", "id", 1, "radius", 10.0f, "hardness", 2.0f})});
    // The table asks for 10 and 2, yet the awake gives 50 and 5: the table's values are applied on
    // start only.
    EXPECT_EQ(SetBrushAction::Radius(), 50.0f);
    EXPECT_EQ(SetBrushAction::Hardness(), 5.0f);
    // Neither the defaults nor the table's values, so the reset by the second awake can be seen.
    SetBrushAction::SetRadius(7.0f);
    SetBrushAction::SetHardness(1.0f);
    Action(1)->Awake();
    EXPECT_EQ(SetBrushAction::Radius(), 50.0f);
    EXPECT_EQ(SetBrushAction::Hardness(), 5.0f);
}

// Each key is judged by itself. Zero is accepted, while a negative number, a text or a missing key
// leaves the current value: radius -3 with hardness 0 gives 50 and 0. An integer counts as a
// number, so radius 12 is taken.
TEST_F(SelectionActionsTest, RadiusAndHardnessValues) {
    struct Row {
        const char* what;
        // A flat list of key, value, key, value. An empty list sets nothing.
        std::vector<Value> keys;
        float radius, hardness;
    };
    // The brush is at 50 and 5 after the awake.
    const std::vector<Row> rows = {
        {"both", {"radius", 20.0f, "hardness", 8.0f}, 20.0f, 8.0f},
        {"zero radius", {"radius", 0.0f}, 0.0f, 5.0f},
        {"negative radius", {"radius", -3.0f, "hardness", 0.0f}, 50.0f, 0.0f},
        {"negative hardness", {"radius", 12, "hardness", -0.5f}, 12.0f, 5.0f},
        {"text values", {"radius", "20", "hardness", "3"}, 50.0f, 5.0f},
        {"missing", {}, 50.0f, 5.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Value table = Value::Map({"type", "SetBrush", "id", 1, "relations",
                                  Value::List({Rel(2, "Start", "Start"), Rel(3, "Start", "Complete")})});
        for (std::size_t i = 0; i + 1 < row.keys.size(); i += 2) table.AsMap()->Set(row.keys[i], row.keys[i + 1]);
        Page({table, Probe(2), Probe(3)});
        // Drops whatever building and waking the page recorded, so only the start below is
        // compared.
        Take();
        Action(1)->Start();
        EXPECT_EQ(SetBrushAction::Radius(), row.radius);
        EXPECT_EQ(SetBrushAction::Hardness(), row.hardness);
        // "Start" only: a brush button never completes.
        EXPECT_EQ(Take(), (Journal{"start 2"}));
    }
}
