/*
 * Checks tooltip actions that share the one hint box of a HUD. The fixture gives the player a main
 * and a popup HUD, and a page then builds tooltips with three counters each, one for every output.
 * Tests start and stop the tooltips, step exact frames, and compare the counters with the state of
 * the box. The box belongs to the HUD and outlives a single book, so tests that loop over shown
 * tooltips stop each one before building the next page.
 */
#include "player/actions/HintAction.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/GameObject.h"
#include "engine/render/Screen.h"
#include "engine/ui/Text.h"
#include "player/actions/CounterAction.h"
#include "player/hud/HUD.h"
#include "player/hud/HUDFactory.h"
#include "player/hud/Hint.h"
#include "tests/player/components/NarrationFixture.h"

using namespace narration;
using ZozuVeradi::Hint;
using ZozuVeradi::HUD;
using ZozuVeradi::HUDFactory;
using ZozuVeradi::Actions::CounterAction;
using ZozuVeradi::Actions::HintAction;

namespace {

// A power of two, so frame times add up without rounding and a test can name the exact frame in
// which a time runs out.
constexpr float kDt = 1.0f / 64.0f;
// Rounds to the nearest frame: 2 s are 128 frames, 0.5 s are 32.
int FramesOf(float seconds) { return static_cast<int>(seconds / kDt + 0.5f); }

class HintActionTest : public NarrationTest {
protected:
    void SetUp() override {
        NarrationTest::SetUp();
        // The resolution is global, so the old size is kept here for TearDown to put back.
        width_ = Engine::Screen::width();
        height_ = Engine::Screen::height();
        Engine::Screen::SetResolution(1024, 768);
        HUDFactory::Options main;
        main.player = player;
        hud = HUDFactory::Create(main);
        HUDFactory::Options popup;
        popup.name = "PopupHUD";
        popup.player = player;
        popup.cameraDepth = HUDFactory::kPopupHudCameraDepth;
        popupHud = HUDFactory::Create(popup);
        // Both HUDs must be in place before a page is built, because a tooltip already holds its
        // box before its first start.
        player->setup.hud = hud;
        player->setup.popupHud = popupHud;
    }
    void TearDown() override {
        Engine::Screen::SetResolution(width_, height_);
        NarrationTest::TearDown();
    }

    // A tooltip table with id `id` whose "Start", "Complete" and "Stop" count on counters
    // id + 1, id + 2 and id + 3.
    static Value Tip(int id, std::initializer_list<Value> extra) {
        // A tooltip takes four ids in a row, its own and three counters, which is why the tests
        // number them 1, 5, 9 and 13.
        Value rels = Value::List({Rel(id + 1, "Start"), Rel(id + 2, "Complete"), Rel(id + 3, "Stop")});
        Value a = Value::Map({"type", "ToolTip", "id", id, "relations", rels});
        const ValueList items(extra);
        // Reads key and value pairs; a key left without a value at the end is ignored.
        for (std::size_t i = 0; i + 1 < items.size(); i += 2) a.AsMap()->Set(items[i], items[i + 1]);
        return a;
    }
    static Value Rel(int target, const char* out) { return Value::Map({"action", target, "in", "Start", "out", out}); }

    // One scene of `type` holding the given tooltips and their counters.
    Scene* Page(std::initializer_list<std::pair<int, Value>> tips, const std::string& type = "scene2d") {
        Value actions = Value::NewList();
        for (const auto& [id, table] : tips) {
            actions.AsList()->push_back(table);
            for (int k = 1; k <= 3; ++k) actions.AsList()->push_back(Value::Map({"type", "Counter", "id", id + k}));
        }
        Value scene = Value::Map({"id", 100, "type", type, "nodes", Value::NewList(), "actions", actions});
        Build({scene});
        return SceneOf(100);
    }

    HintAction* Action(int id) const { return dynamic_cast<HintAction*>(project->GetAction(id).get()); }
    int Count(int id) const {
        auto* c = dynamic_cast<CounterAction*>(project->GetAction(id).get());
        // A missing counter gives -1, so it can't pass for one that has not counted yet.
        return c ? c->value : -1;
    }
    Hint* Box() const { return hud->hint.Get(); }
    bool Shown() const { return Box()->gameObject()->activeSelf(); }
    std::string Text() const { return Box()->text->text(); }
    void Frames(int n) { Step(n, kDt); }

    HUD* hud = nullptr;
    HUD* popupHud = nullptr;
    int width_ = 0;
    int height_ = 0;
};

// The size 12.7 is cut to 12 before it is scaled for the screen. Complete comes in frame 128
// exactly, not in 127, and the box takes some more frames to slide away.
TEST_F(HintActionTest, ShowsItsTextForItsTimeThenCompletesAndHides) {
    ASSERT_NE(Page({{1, Tip(1, {"time", 2.0f, "text", "Hello", "position", "bottom", "size", 12.7f, "has_border",
                                true, "color", Engine::Color32(10, 20, 30, 255)})}}),
              nullptr);
    HintAction* tip = Action(1);
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->hint.Get(), Box());
    EXPECT_FALSE(Shown());

    tip->Start();
    EXPECT_EQ(Count(2), 1);
    EXPECT_TRUE(tip->visible);
    EXPECT_TRUE(Shown());
    EXPECT_EQ(Text(), "Hello");
    EXPECT_EQ(Box()->position, Hint::Position::Bottom);
    EXPECT_EQ(Box()->text->fontSize(), Hint::ScaledFontSize(12));
    EXPECT_TRUE(Box()->border->activeSelf());
    EXPECT_EQ(Engine::Color32(Box()->text->color()), Engine::Color32(10, 20, 30, 255));

    Frames(FramesOf(2.0f) - 1);
    EXPECT_EQ(Count(3), 0);
    EXPECT_TRUE(Shown());
    Frames(1);
    EXPECT_EQ(Count(3), 1);
    // The box keeps its text for its own time after sliding in, then slides out.
    Frames(FramesOf(0.5f));
    EXPECT_FALSE(Shown());
    EXPECT_FALSE(tip->visible);
    EXPECT_EQ(Count(3), 1);
    EXPECT_EQ(Count(4), 0);
}

// The second tooltip takes the box at 0.5 s, which ends the first one without Complete. Three more
// seconds cover both times, so a timer left over from the first would show on counter 3.
TEST_F(HintActionTest, ASecondTooltipTakesTheBoxAndTheFirstNeverCompletes) {
    ASSERT_NE(Page({{1, Tip(1, {"time", 2.0f, "text", "first"})}, {5, Tip(5, {"time", 2.0f, "text", "second"})}}),
              nullptr);
    HintAction* first = Action(1);
    HintAction* second = Action(5);
    ASSERT_TRUE(first && second);
    first->Start();
    Frames(FramesOf(0.5f));
    second->Start();
    EXPECT_EQ(Text(), "second");
    EXPECT_FALSE(first->visible);
    EXPECT_TRUE(second->visible);

    Frames(FramesOf(3.0f));
    EXPECT_EQ(Count(3), 0);
    EXPECT_EQ(Count(7), 1);
    // The first one may show again once the box is free.
    first->Start();
    EXPECT_EQ(Text(), "first");
    EXPECT_TRUE(first->visible);
}

// The tooltip's own text stays when the language has no entry ("es", "default"), when the entry
// has no "text", or when "locales" is not a table.
TEST_F(HintActionTest, TextComesFromTheEntryOfTheBooksLanguage) {
    struct Case {
        const char* locale;
        Value locales;
        const char* shown;
    };
    const Value both = Table({"de", Table({"text", "Hallo"}), "fr", Table({"text", "Salut"})});
    for (const Case& c : {Case{"de", both, "Hallo"}, Case{"fr", both, "Salut"}, Case{"es", both, "Hello"},
                          Case{"default", both, "Hello"}, Case{"de", Table({"de", Table({"size", 3})}), "Hello"},
                          Case{"de", Value("Hallo"), "Hello"}}) {
        // Set before the page is built, since the text is chosen at load: the tooltip has it
        // before it starts.
        ZozuVeradi::PlayerTestAccess::SetLocale(*player, c.locale);
        ASSERT_NE(Page({{1, Tip(1, {"time", 1.0f, "text", "Hello", "locales", c.locales})}}), nullptr);
        HintAction* tip = Action(1);
        ASSERT_NE(tip, nullptr);
        EXPECT_EQ(tip->text, c.shown) << c.locale;
        tip->Start();
        EXPECT_EQ(Text(), c.shown) << c.locale;
        tip->Stop();
    }
}

// "Bottom" with a capital is not recognised and gives Top, the default. Fractions are cut off, so
// a width of 40.9 becomes 40.
TEST_F(HintActionTest, ReadsItsOptionsWithTheirDefaults) {
    ASSERT_NE(Page({{1, Tip(1, {})}, {5, Tip(5, {"position", "top"})}, {9, Tip(9, {"position", "Bottom"})},
                    {13, Tip(13, {"position", "bottom", "width", 40.9f, "height", 10, "font", "Serif"})}}),
              nullptr);
    for (int id : {1, 5, 9}) {
        HintAction* tip = Action(id);
        ASSERT_NE(tip, nullptr);
        EXPECT_EQ(tip->position, Hint::Position::Top) << id;
        EXPECT_EQ(tip->size, 20);
        EXPECT_EQ(tip->width, 0);
        EXPECT_EQ(tip->height, 0);
        EXPECT_EQ(tip->color, Engine::Color32(255, 255, 255, 255));
        EXPECT_FALSE(tip->hasBorder);
        EXPECT_TRUE(tip->text.empty());
        EXPECT_TRUE(tip->font.empty());
    }
    HintAction* tip = Action(13);
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->position, Hint::Position::Bottom);
    EXPECT_EQ(tip->width, 40);
    EXPECT_EQ(tip->height, 10);
    EXPECT_EQ(tip->font, "Serif");
}

// With a time of 0, Complete fires inside Start, but the box stays up without limit. A start while
// it is showing adds to Start only; after a Stop the tooltip is free again, and the next start
// completes a second time.
TEST_F(HintActionTest, ZeroTimeCompletesAtOnceAndKeepsTheBoxUntilStopped) {
    ASSERT_NE(Page({{1, Tip(1, {"time", 0.0f, "text", "stay"})}}), nullptr);
    HintAction* tip = Action(1);
    ASSERT_NE(tip, nullptr);
    tip->Start();
    EXPECT_EQ(Count(2), 1);
    EXPECT_EQ(Count(3), 1);
    Frames(FramesOf(5.0f));
    EXPECT_TRUE(Shown());
    EXPECT_TRUE(tip->visible);
    // Further starts only fire "Start".
    tip->Start();
    Frames(FramesOf(1.0f));
    EXPECT_EQ(Count(2), 2);
    EXPECT_EQ(Count(3), 1);

    tip->Stop();
    EXPECT_EQ(Count(4), 1);
    EXPECT_FALSE(tip->visible);
    Frames(FramesOf(0.5f));
    EXPECT_FALSE(Shown());
    tip->Start();
    EXPECT_TRUE(Shown());
    EXPECT_EQ(Count(3), 2);
}

TEST_F(HintActionTest, StopHidesAtOnceAndTheActionNeverCompletes) {
    ASSERT_NE(Page({{1, Tip(1, {"time", 2.0f, "text", "bye"})}}), nullptr);
    HintAction* tip = Action(1);
    ASSERT_NE(tip, nullptr);
    tip->Start();
    Frames(FramesOf(1.0f));
    tip->Stop();
    EXPECT_EQ(Count(4), 1);
    EXPECT_FALSE(tip->visible);
    // With the second before the stop this makes 4 s, twice the tooltip's time, so a Complete that
    // survived the stop would have been counted.
    Frames(FramesOf(3.0f));
    EXPECT_FALSE(Shown());
    EXPECT_EQ(Count(3), 0);
}

// "popup" and "hud_popup" scenes use the popup HUD's box; the other types here, "hud" among them,
// use the main one. The box is chosen at load, before the start.
TEST_F(HintActionTest, PopupScenesUseThePopupHudsBox) {
    struct Case {
        const char* type;
        bool popup;
    };
    for (Case c : {Case{"popup", true}, Case{"hud_popup", true}, Case{"scene2d", false}, Case{"hud", false},
                   Case{"mainmenu", false}}) {
        ASSERT_NE(Page({{1, Tip(1, {"time", 1.0f, "text", c.type})}}, c.type), nullptr);
        HintAction* tip = Action(1);
        ASSERT_NE(tip, nullptr);
        Hint* expected = (c.popup ? popupHud : hud)->hint.Get();
        EXPECT_EQ(tip->hint.Get(), expected) << c.type;
        tip->Start();
        EXPECT_TRUE(expected->gameObject()->activeSelf()) << c.type;
        EXPECT_EQ(expected->text->text(), c.type);
        tip->Stop();
        // Lets the box slide out, so that the next case does not find it already active.
        Frames(FramesOf(0.5f));
    }
}

}  // namespace
