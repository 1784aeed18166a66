/*
 * Checks how word timings and the narration clock turn into a highlight range on materials. Each
 * frame the component looks up the timing that contains the audio time and writes `_From` and
 * `_To`, counted in words, to the copies of the text's mesh materials; on read pages the two page
 * materials get them, with an ordinal telling which text is meant. The tests run in a fixed order:
 * Clips, then Make, which builds and shows the page, then Narrate, then At to place the clock, and
 * last Highlight to read the range back.
 */
#include "player/components/KaraokeComponent.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/render/Material.h"
#include "player/components/AudioComponent.h"
#include "player/components/MeshComponent.h"
#include "player/components/ButtonComponent.h"
#include "tests/player/BookTreeFixture.h"
#include "tests/player/components/NarrationFixture.h"
#include "tests/player/PlayerTestAccess.h"

using namespace narration;
using ZozuVeradi::Components::AudioComponent;
using ZozuVeradi::Components::KaraokeComponent;
using HighlightType = KaraokeComponent::HighlightType;

namespace {

Value Timing(float from, float to) { return Table({"from", from, "to", to}); }

// A textured square: enough for the mesh component to have materials.
Value Square() {
    return Table({"width", 1.0f, "height", 1.0f, "materials", Value::List({Table({"key", "text"})})});
}

// Ranges to expect for word i: (i, i + 1) in Word mode and (0, i + 1) in Fill mode. (0, 0) is the
// state after a reset, and (-1, 0) means that Word mode found no current word.
class KaraokeComponentTest : public NarrationTest {
protected:
    // Node 10 on a page: a text mesh, its narration and the word timings.
    KaraokeComponent* Make(const Value& timings, std::initializer_list<Value> karaokeExtra = {}) {
        Value karaoke = Table({"timings", timings});
        const ValueList items(karaokeExtra);
        // The extras are a flat list of key, value, key, value; a last key without a value is
        // skipped.
        for (std::size_t i = 0; i + 1 < items.size(); i += 2) karaoke.AsMap()->Set(items[i], items[i + 1]);
        Build({SceneTable(1, "scene2d",
                          {NodeTable(10, Table({"mesh", Square(), "audio", Table({"key", "voice"}), "karaoke", karaoke}))})});
        Node* n = NodeOf(10);
        // Checked here once, because Audio and Highlight use these components without testing for
        // null.
        if (!n || !n->Get<ZozuVeradi::Components::KaraokeComponent>() || !n->Get<ZozuVeradi::Components::AudioComponent>() || !n->Get<ZozuVeradi::Components::MeshComponent>()) {
            // A fatal gtest assertion cannot be used in a function that returns a value, so the
            // failure is recorded and callers check for null.
            ADD_FAILURE() << "components missing";
            return nullptr;
        }
        Show(SceneOf(1));
        return n->Get<ZozuVeradi::Components::KaraokeComponent>();
    }

    AudioComponent* Audio() const { return NodeOf(10)->Get<ZozuVeradi::Components::AudioComponent>(); }

    // Starts the narration and steps past the frame that only records it.
    void Narrate(KaraokeComponent* k, HighlightType type) {
        // Set before playback starts, so that the first range computed already follows the wanted
        // mode.
        k->highlightType = type;
        Audio()->Play(false);
        Step(2);
    }

    // Puts the narration clock (and the source) at t and lets one frame see it.
    void At(float t) {
        Audio()->time = t;
        // Component and source get the same time so that they agree, and the zero-length frame
        // keeps the clock exactly at t, which the boundary cases such as 0.5 depend on.
        Audio()->audioSource->SetTime(t);
        Step(1, 0.0f);
    }

    // The range handed to the text's materials.
    std::pair<float, float> Highlight() const {
        const auto& copies = NodeOf(10)->Get<ZozuVeradi::Components::MeshComponent>()->MaterialsClone();
        // A pair that no test expects, so missing copies fail the comparison instead of passing
        // for an empty range.
        if (copies.empty() || !copies[0]) return {-99.0f, -99.0f};
        return {copies[0]->GetFloat("_From"), copies[0]->GetFloat("_To")};
    }
};

using Span = std::pair<float, float>;

}  // namespace

TEST_F(KaraokeComponentTest, TimingsAndColourFromData) {
    Clips({{"voice", 2.0f}});
    // The third timing has no "from", which must load as 0; the alpha of 7 must be replaced by
    // 255.
    KaraokeComponent* k = Make(Value::List({Timing(0.0f, 0.5f), Timing(0.5f, 1.2f), Table({"to", 2.0f})}),
                               {"highlight_color", Engine::Color32(200, 100, 50, 7)});
    ASSERT_NE(k, nullptr);
    ASSERT_EQ(k->items.size(), 3u);
    EXPECT_EQ(k->items[1].index, 1);
    EXPECT_FLOAT_EQ(k->items[1].from, 0.5f);
    EXPECT_FLOAT_EQ(k->items[1].to, 1.2f);
    EXPECT_FLOAT_EQ(k->items[2].from, 0.0f);
    EXPECT_EQ(k->highlightColor, Engine::Color32(200, 100, 50, 255));
    // The ordinal is still -1 because it is worked out only for read pages.
    EXPECT_EQ(k->karaokeIndex, -1);
    // Loading takes the timings out of the node's data, so they cannot be read from there a second
    // time.
    EXPECT_FALSE(NodeOf(10)->data->Get("components").AsMap()->Get("karaoke").AsMap()->Contains("timings"));
    // The reset on showing hands over the empty range in the highlight colour.
    EXPECT_EQ(Highlight(), (Span{0.0f, 0.0f}));
    const Engine::Color c = NodeOf(10)->Get<ZozuVeradi::Components::MeshComponent>()->MaterialsClone()[0]->GetColor("_HighlightColor");
    EXPECT_NEAR(c.r, 200.0f / 255.0f, 1e-3f);
    EXPECT_NEAR(c.a, 1.0f, 1e-3f);
}

// A timing includes its start and excludes its end: 0.5 already belongs to the second word, and
// 1.2, the end of the last one, to none.
TEST_F(KaraokeComponentTest, WordAndFillRangesFollowTheClock) {
    Clips({{"voice", 2.0f}});
    struct Case {
        HighlightType type;
        float t;
        Span expected;
    };
    const Case cases[] = {
        {HighlightType::Word, 0.25f, {0.0f, 1.0f}}, {HighlightType::Word, 0.5f, {1.0f, 2.0f}},
        {HighlightType::Fill, 0.25f, {0.0f, 1.0f}}, {HighlightType::Fill, 0.5f, {0.0f, 2.0f}},
        {HighlightType::Word, 1.2f, {-1.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        KaraokeComponent* k = Make(Value::List({Timing(0.0f, 0.5f), Timing(0.5f, 1.2f)}));
        ASSERT_NE(k, nullptr);
        Narrate(k, c.type);
        At(c.t);
        EXPECT_EQ(Highlight(), c.expected) << static_cast<int>(c.type) << " at " << c.t;
        // A negative start in the expected range marks the case without a current word; the others
        // must have one.
        ASSERT_TRUE(k->currentItem || c.expected.first < 0.0f);
    }
}

TEST_F(KaraokeComponentTest, GapsClearInWordModeAndKeepTheReadWordsInFillMode) {
    Clips({{"voice", 2.0f}});
    for (HighlightType type : {HighlightType::Word, HighlightType::Fill}) {
        KaraokeComponent* k = Make(Value::List({Timing(0.0f, 0.5f), Timing(1.0f, 1.5f)}));
        ASSERT_NE(k, nullptr);
        Narrate(k, type);
        At(0.25f);
        EXPECT_EQ(Highlight(), (Span{0.0f, 1.0f}));
        // Between the end of the first word at 0.5 and the start of the second at 1.0.
        At(0.75f);
        EXPECT_FALSE(k->currentItem);
        // Word mode drops to (-1, 0), while Fill mode keeps (0, 1), so text already read stays
        // coloured during a pause between words.
        EXPECT_EQ(Highlight(), (type == HighlightType::Word ? Span{-1.0f, 0.0f} : Span{0.0f, 1.0f}));
        At(1.25f);
        EXPECT_EQ(Highlight(), (type == HighlightType::Word ? Span{1.0f, 2.0f} : Span{0.0f, 2.0f}));
    }
}

TEST_F(KaraokeComponentTest, OverlappingTimingsTakeTheFirstInListOrder) {
    Clips({{"voice", 2.0f}});
    KaraokeComponent* k = Make(Value::List({Timing(0.0f, 1.0f), Timing(0.2f, 0.6f)}));
    ASSERT_NE(k, nullptr);
    Narrate(k, HighlightType::Word);
    // 0.4 lies in both timings. The first one listed wins, although the second starts later; that
    // one would give (1, 2).
    At(0.4f);
    EXPECT_EQ(Highlight(), (Span{0.0f, 1.0f}));
}

TEST_F(KaraokeComponentTest, OnCompleteRunsOnceWhenTheNarrationEnds) {
    Clips({{"voice", 0.5f}});
    KaraokeComponent* k = Make(Value::List({Timing(0.0f, 0.5f)}));
    ASSERT_NE(k, nullptr);
    int calls = 0;
    // The callback holds a reference to the local counter, so it must not outlive this test body.
    k->onComplete = [&calls] { ++calls; };
    Audio()->Play(false);
    Step(1);
    EXPECT_TRUE(k->isPlaying);
    // Enough frames to run past the half-second clip.
    Step(40);
    EXPECT_EQ(calls, 1);
    // The callback is dropped once it has run, which is why the second reading below leaves the
    // count at 1.
    EXPECT_FALSE(k->onComplete);
    EXPECT_FALSE(k->isPlaying);
    Audio()->Play(false);  // a new reading without a callback set
    Step(40);
    EXPECT_EQ(calls, 1);
}

TEST_F(KaraokeComponentTest, PausedSceneFreezesTheHighlightAndDelaysOnComplete) {
    Clips({{"voice", 0.5f}});
    KaraokeComponent* k = Make(Value::List({Timing(0.0f, 0.25f), Timing(0.25f, 0.5f)}));
    ASSERT_NE(k, nullptr);
    int calls = 0;
    k->onComplete = [&calls] { ++calls; };
    Narrate(k, HighlightType::Word);
    At(0.1f);
    EXPECT_EQ(Highlight(), (Span{0.0f, 1.0f}));
    // Pausing the scene stops the component's updates but not the sound, so the end of the clip
    // goes unnoticed for now.
    SceneOf(1)->SetIsPaused(true);
    Step(60);  // the sound runs out meanwhile
    EXPECT_FALSE(Audio()->IsPlaying());
    EXPECT_EQ(Highlight(), (Span{0.0f, 1.0f}));
    EXPECT_EQ(calls, 0);
    SceneOf(1)->SetIsPaused(false);
    // The first frame after the pause finds the sound finished and runs the callback, exactly
    // once.
    Step(1);
    EXPECT_EQ(calls, 1);
    Step(5);
    EXPECT_EQ(calls, 1);
}

TEST_F(KaraokeComponentTest, ResetClearsTheCallbackAndTheHighlight) {
    Clips({{"voice", 2.0f}});
    KaraokeComponent* k = Make(Value::List({Timing(0.0f, 1.0f)}));
    ASSERT_NE(k, nullptr);
    int calls = 0;
    k->onComplete = [&calls] { ++calls; };
    Narrate(k, HighlightType::Fill);
    At(0.5f);
    EXPECT_EQ(Highlight(), (Span{0.0f, 1.0f}));
    // A reset does not count as an ending: the callback is discarded without being called, and the
    // range returns to (0, 0), not to the (-1, 0) of a gap.
    NodeOf(10)->Reset();
    EXPECT_FALSE(k->onComplete);
    EXPECT_FALSE(k->isPlaying);
    EXPECT_FALSE(k->currentItem);
    EXPECT_EQ(Highlight(), (Span{0.0f, 0.0f}));
    Step(5);
    EXPECT_EQ(calls, 0);
}

TEST_F(KaraokeComponentTest, NoTimingsHighlightNothing) {
    Clips({{"voice", 2.0f}});
    KaraokeComponent* k = Make(Value::List({}));
    ASSERT_NE(k, nullptr);
    Narrate(k, HighlightType::Fill);
    At(0.5f);
    // With no word ever read, Fill mode leaves the range from the reset, whereas Word mode below
    // writes (-1, 0).
    EXPECT_EQ(Highlight(), (Span{0.0f, 0.0f}));
    // The mode may change during playback; the next frame follows it.
    k->highlightType = HighlightType::Word;
    At(0.6f);
    EXPECT_EQ(Highlight(), (Span{-1.0f, 0.0f}));
}

TEST_F(KaraokeComponentTest, LocaleTableOfTimings) {
    Clips({{"voice", 2.0f}});
    struct Case {
        const char* locale;
        bool withDefault;
        std::size_t items;
    };
    // An exact locale match comes first, then "default", and with neither the list stays empty.
    for (const Case& c : {Case{"de", true, 1}, Case{"fr", true, 2}, Case{"fr", false, 0}}) {
        // Has to come before Make, as the list is chosen while the component loads.
        ZozuVeradi::PlayerTestAccess::SetLocale(*player, c.locale);
        Value table = Table({"de", Value::List({Timing(0.0f, 1.0f)})});
        if (c.withDefault) table.AsMap()->Set("default", Value::List({Timing(0.0f, 0.5f), Timing(0.5f, 1.0f)}));
        KaraokeComponent* k = Make(table);
        ASSERT_NE(k, nullptr);
        EXPECT_EQ(k->items.size(), c.items) << c.locale;
    }
}

// Read pages of the 3D book: the two page materials get the range and the text's ordinal.
class KaraokeReadPageTest : public KaraokeComponentTest {
protected:
    void SetUp() override {
        // The base SetUp goes first, since the flip book is attached to the player object it
        // provides.
        KaraokeComponentTest::SetUp();
        book = playerObject->AddComponent<booktree::ProbeFlipBook>();
        ZozuVeradi::PlayerTestAccess::SetFlipBook(*player, book);
    }

    static Value Karaoke(int id, std::initializer_list<Value> children = {}) {
        return NodeTable(id, Table({"karaoke", Table({"timings", Value::List({Timing(0.0f, 1.0f)})})}),
                         {"nodes", Value::List(children)});
    }
    static Value Button(int id) { return NodeTable(id, Table({"button", Square()})); }
    // Counts twice in the ordinal, once as a button and once as a karaoke text, even with an empty
    // list of timings.
    static Value KaraokeAndButton(int id) {
        return NodeTable(id, Table({"button", Square(), "karaoke", Table({"timings", Value::List({})})}));
    }

    KaraokeComponent* K(int id) const { return NodeOf(id)->Get<ZozuVeradi::Components::KaraokeComponent>(); }

    booktree::ProbeFlipBook* book = nullptr;
};

TEST_F(KaraokeReadPageTest, OrdinalCountsKaraokeTextsAndButtonsBeforeTheText) {
    Clips({{"voice", 2.0f}});
    // Ordinals start at 1. Ahead of node 4 come button 1, text 2 and node 3, which counts double:
    // 1 + 1 + 2 = 4, so node 4 gets 5.
    Build({SceneTable(100, "read_page", {Button(1), Karaoke(2), KaraokeAndButton(3), Karaoke(4), Karaoke(5, {Karaoke(6)})})});
    ASSERT_TRUE(NodeOf(1)->Get<ZozuVeradi::Components::ButtonComponent>());
    ASSERT_TRUE(NodeOf(3)->Get<ZozuVeradi::Components::ButtonComponent>() && K(3));
    Scene* s = SceneOf(100);
    ASSERT_NE(s, nullptr);
    // The page is never shown here, so this direct call is what works out the ordinal.
    K(4)->UpdateMaterial(0.0f, 3.0f);
    EXPECT_EQ(K(4)->karaokeIndex, 5);
    ASSERT_TRUE(s->LeftPage() && s->RightPage());
    for (const auto& page : {s->LeftPage(), s->RightPage()}) {
        EXPECT_FLOAT_EQ(page->GetFloat("_Index"), 5.0f);
        EXPECT_FLOAT_EQ(page->GetFloat("_From"), 0.0f);
        EXPECT_FLOAT_EQ(page->GetFloat("_To"), 3.0f);
    }
    // Both pages hold a single range and ordinal, so the text updated last replaces the values of
    // node 4.
    K(2)->UpdateMaterial(1.0f, 2.0f);
    EXPECT_EQ(K(2)->karaokeIndex, 2);
    EXPECT_FLOAT_EQ(s->RightPage()->GetFloat("_Index"), 2.0f);
    EXPECT_FLOAT_EQ(s->LeftPage()->GetFloat("_From"), 1.0f);
    // Not a top-level node: every top-level karaoke text and button counts.
    K(6)->UpdateMaterial(0.0f, 1.0f);
    // Starts at 1 and adds button 1, text 2, node 3 with its two, and texts 4 and 5, which makes
    // 7.
    EXPECT_EQ(K(6)->karaokeIndex, 1 + 1 + 1 + 2 + 1 + 1);
    // Computed once.
    K(2)->UpdateMaterial(0.0f, 0.0f);
    EXPECT_EQ(K(2)->karaokeIndex, 2);
}

TEST_F(KaraokeReadPageTest, PageMaterialsGetTheHighlightColour) {
    Clips({{"voice", 2.0f}});
    Build({SceneTable(1, "read_page",
                      {NodeTable(10, Table({"audio", Table({"key", "voice"}),
                                            "karaoke", Table({"highlight_color", Engine::Color32(0, 255, 0, 30),
                                                              "timings", Value::List({Timing(0.0f, 1.0f)})})}))})});
    Show(SceneOf(1));
    Scene* s = SceneOf(1);
    // Showing the page is enough to hand over colour and ordinal; as on a mesh, the alpha of 30
    // becomes fully opaque.
    const Engine::Color c = s->LeftPage()->GetColor("_HighlightColor");
    EXPECT_NEAR(c.g, 1.0f, 1e-3f);
    EXPECT_NEAR(c.a, 1.0f, 1e-3f);
    // Nothing that counts comes before node 10, so it gets the first ordinal.
    EXPECT_FLOAT_EQ(s->LeftPage()->GetFloat("_Index"), 1.0f);
    KaraokeComponent* k = K(10);
    Narrate(k, HighlightType::Word);
    At(0.5f);
    EXPECT_FLOAT_EQ(s->RightPage()->GetFloat("_From"), 0.0f);
    EXPECT_FLOAT_EQ(s->RightPage()->GetFloat("_To"), 1.0f);
}

TEST_F(KaraokeComponentTest, WithoutNarrationNothingHappens) {
    Clips({{"voice", 1.0f}});
    // Built by hand because Make insists on an audio component, which this node must not have.
    Build({SceneTable(1, "scene2d",
                      {NodeTable(10, Table({"mesh", Square(), "karaoke",
                                            Table({"timings", Value::List({Timing(0.0f, 1.0f)})})}))})});
    Show(SceneOf(1));
    KaraokeComponent* k = NodeOf(10)->Get<ZozuVeradi::Components::KaraokeComponent>();
    ASSERT_NE(k, nullptr);
    int calls = 0;
    k->onComplete = [&calls] { ++calls; };
    Step(30);
    EXPECT_FALSE(k->isPlaying);
    EXPECT_FALSE(k->currentItem);
    // Still the range from the reset on showing: without narration no frame touches it, and the
    // callback never runs.
    EXPECT_EQ(Highlight(), (Span{0.0f, 0.0f}));
    EXPECT_EQ(calls, 0);
}
