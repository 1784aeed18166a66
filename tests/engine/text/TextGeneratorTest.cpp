/*
 * Checks the layout of text into lines, per-character records and four-vertex quads. Settings give
 * the box, anchor and overflow rules; Populate then fills lines, characters and vertices, which
 * the tests compare with font metrics and the atlas. Coordinates have y pointing up, and
 * characters are indexed by position in the source text with one extra entry for the end. Most
 * tests share one font, whose atlas keeps growing across them, so atlas sizes are read only after
 * Populate has run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "engine/text/Font.h"
#include "engine/text/TextGenerator.h"

using namespace Engine;

namespace {

const std::string kFontPath = std::string(PB_SOURCE_DIR) + "/resources/fonts/DejaVuSans.ttf";

// Created on first use and kept for the whole run, so glyphs requested by one test are still in
// the atlas for the next.
std::shared_ptr<Font> TestFont() {
    static std::shared_ptr<Font> font = Font::CreateFromFile(kFontPath, "Layout");
    return font;
}

// The centred pivot puts the box evenly around the origin: 200 x 100 runs from -100 to 100 and
// from -50 to 50.
TextGenerationSettings Settings(Vector2 extents, int size = 20) {
    TextGenerationSettings s;
    s.font = TestFont();
    s.fontSize = size;
    s.generationExtents = extents;
    s.pivot = {0.5f, 0.5f};
    s.color = Color::white;
    return s;
}

struct Ink {
    // The bounds start inverted, so the first vertex sets all four. With no vertices they stay
    // infinite. minY copies minX, which works because members are initialised in declaration
    // order.
    float minX = std::numeric_limits<float>::infinity(), minY = minX;
    float maxX = -std::numeric_limits<float>::infinity(), maxY = maxX;
};

Ink InkOf(const TextGenerator& g) {
    Ink k;
    for (const auto& v : g.verts()) {
        k.minX = std::min(k.minX, v.position.x);
        k.maxX = std::max(k.maxX, v.position.x);
        k.minY = std::min(k.minY, v.position.y);
        k.maxY = std::max(k.maxY, v.position.y);
    }
    return k;
}

float LineHeight(int px) { return TestFont()->Metrics(px).lineHeight; }

}  // namespace

// Box 200 x 100 around the origin: x in [-100, 100], y in [-50, 50].
struct AnchorCase {
    TextAnchor anchor;
    int h;  // 0 left, 1 centre, 2 right
    int v;  // 0 upper, 1 middle, 2 lower
};

// Runs the same placement check once for each anchor in the list below.
class AnchorTest : public ::testing::TestWithParam<AnchorCase> {};

TEST_P(AnchorTest, PlacesTheLineInsideTheBox) {
    const AnchorCase c = GetParam();
    TextGenerator g;
    auto s = Settings({200, 100});
    s.textAnchor = c.anchor;
    ASSERT_TRUE(g.Populate("Hello", s));
    ASSERT_EQ(g.lineCount(), 1);
    ASSERT_EQ(g.vertexCount(), 5 * 4);
    // Entry 5 is the end of the text, so its distance from entry 0 is the full advance width of
    // the line, not just its ink.
    const float width = g.characters()[5].cursorPos.x - g.characters()[0].cursorPos.x;
    const float lh = LineHeight(20);
    const float left = g.characters()[0].cursorPos.x;
    // Left starts at -100, centre at minus half the width, and right at 100 minus the width. The
    // tolerance allows a shift of about half a unit.
    const float expectLeft = c.h == 0 ? -100.0f : (c.h == 1 ? -width / 2 : 100.0f - width);
    EXPECT_NEAR(left, expectLeft, 0.51f);
    const float top = g.lines()[0].topY;
    // topY is the upper edge of the line, so a line resting on the bottom of the box has its top
    // one line height above -50.
    const float expectTop = c.v == 0 ? 50.0f : (c.v == 1 ? lh / 2 : -50.0f + lh);
    EXPECT_NEAR(top, expectTop, 0.01f);
    const Ink ink = InkOf(g);
    EXPECT_GE(ink.minX, -100.0f);
    EXPECT_LE(ink.maxX, 100.0f);
    EXPECT_LE(ink.maxY, top);
    EXPECT_GE(ink.minY, top - lh);
    EXPECT_EQ(g.rectExtents(), Rect(-100, -50, 200, 100));
}

// The numbers repeat each anchor's column and row, so the expected position does not depend on how
// the enum is numbered.
INSTANTIATE_TEST_SUITE_P(
    AllAnchors, AnchorTest,
    ::testing::Values(AnchorCase{TextAnchor::UpperLeft, 0, 0}, AnchorCase{TextAnchor::UpperCenter, 1, 0},
                      AnchorCase{TextAnchor::UpperRight, 2, 0}, AnchorCase{TextAnchor::MiddleLeft, 0, 1},
                      AnchorCase{TextAnchor::MiddleCenter, 1, 1}, AnchorCase{TextAnchor::MiddleRight, 2, 1},
                      AnchorCase{TextAnchor::LowerLeft, 0, 2}, AnchorCase{TextAnchor::LowerCenter, 1, 2},
                      AnchorCase{TextAnchor::LowerRight, 2, 2}));

TEST(TextGenerator, PivotMovesTheBox) {
    TextGenerator g;
    auto s = Settings({200, 100});
    s.pivot = {0, 1};  // box hangs right and down from the origin
    ASSERT_TRUE(g.Populate("Hi", s));
    // The box starts at minus pivot times size: x is 0 and y is -1 * 100 = -100, which puts its
    // top edge at the origin.
    EXPECT_EQ(g.rectExtents(), Rect(0, -100, 200, 100));
    EXPECT_NEAR(g.characters()[0].cursorPos.x, 0.0f, 0.01f);
    EXPECT_NEAR(g.lines()[0].topY, 0.0f, 0.01f);
}

TEST(TextGenerator, WrapsAtSpacesWithinTheWidth) {
    TextGenerator g;
    auto s = Settings({0, 500});
    // The preferred width is that of the unwrapped text, so measuring works with a box width of 0.
    // One unit is added afterwards as slack for rounding.
    const float twoWords = g.GetPreferredWidth("aaa bbb", s);
    s.generationExtents.x = twoWords + 1;
    ASSERT_TRUE(g.Populate("aaa bbb ccc ddd", s));
    ASSERT_EQ(g.lineCount(), 2);
    EXPECT_EQ(g.lines()[0].startCharIdx, 0);
    // The first line takes "aaa bbb" and the space after it, eight characters, so the second line
    // starts at index 8.
    EXPECT_EQ(g.lines()[1].startCharIdx, 8);
    const auto& ch = g.characters();
    EXPECT_EQ(ch[8].line, 1);
    EXPECT_NEAR(ch[8].cursorPos.x, ch[0].cursorPos.x, 0.01f);
    EXPECT_NEAR(ch[8].cursorPos.y, ch[0].cursorPos.y - LineHeight(20), 0.01f);
    // Every line's ink stays inside the width.
    const Ink ink = InkOf(g);
    EXPECT_LE(ink.maxX - g.rectExtents().xMin(), twoWords + 1);
    EXPECT_EQ(g.vertexCount(), 12 * 4);  // spaces draw nothing
}

TEST(TextGenerator, KeepsExplicitLineBreaks) {
    TextGenerator g;
    auto s = Settings({400, 400});
    ASSERT_TRUE(g.Populate("a\nb\n\nc\r\nd", s));
    // The empty line counts, and the carriage return with its line feed is a single break. The
    // last two lines start at 5 and 8, because c, \r and \n take up indices 5 to 7.
    ASSERT_EQ(g.lineCount(), 5);
    EXPECT_EQ(g.lines()[0].startCharIdx, 0);
    EXPECT_EQ(g.lines()[1].startCharIdx, 2);
    EXPECT_EQ(g.lines()[2].startCharIdx, 4);
    EXPECT_EQ(g.lines()[3].startCharIdx, 5);
    EXPECT_EQ(g.lines()[4].startCharIdx, 8);
    EXPECT_EQ(g.vertexCount(), 4 * 4);
    for (int l = 1; l < 5; ++l) EXPECT_NEAR(g.lines()[size_t(l - 1)].topY - g.lines()[size_t(l)].topY, LineHeight(20), 0.01f);
    // A break with no wrapping at all.
    s.horizontalOverflow = HorizontalWrapMode::Overflow;
    ASSERT_TRUE(g.Populate("one two\nthree", s));
    EXPECT_EQ(g.lineCount(), 2);
}

TEST(TextGenerator, BreaksAnOverLongWord) {
    TextGenerator g;
    auto s = Settings({0, 500});
    // Just over four letters fit, so the twelve-letter word has to be split inside, with about
    // four letters to a line.
    const float width = g.GetPreferredWidth("abcd", s) + 0.5f;
    s.generationExtents.x = width;
    ASSERT_TRUE(g.Populate("xy abcdefghijkl", s));
    EXPECT_GE(g.lineCount(), 4);
    // Two letters plus twelve; the space produces no quad.
    EXPECT_EQ(g.vertexCount(), 14 * 4);  // no character lost
    // No line is wider than the box.
    for (int l = 0; l < g.lineCount(); ++l) {
        const int begin = g.lines()[size_t(l)].startCharIdx;
        // The last line ends before the extra end-of-text entry, hence the minus one.
        const int end = l + 1 < g.lineCount() ? g.lines()[size_t(l + 1)].startCharIdx : int(g.characters().size()) - 1;
        float w = 0;
        for (int c = begin; c < end; ++c)
            if (c != 2) w += g.characters()[size_t(c)].charWidth;  // the space after "xy" hangs
        EXPECT_LE(w, width + 0.01f) << "line " << l;
    }
    // "xy" stays whole on the first line; the long word starts the second.
    EXPECT_EQ(g.lines()[1].startCharIdx, 3);
}

TEST(TextGenerator, HorizontalOverflowKeepsOneLine) {
    TextGenerator g;
    auto s = Settings({50, 100});
    s.horizontalOverflow = HorizontalWrapMode::Overflow;
    s.textAnchor = TextAnchor::UpperLeft;
    ASSERT_TRUE(g.Populate("a rather long line", s));
    EXPECT_EQ(g.lineCount(), 1);
    // The box is 50 wide around the origin, so its right edge is at 25 and the ink must run past
    // it.
    EXPECT_GT(InkOf(g).maxX, 25.0f);
}

TEST(TextGenerator, VerticalTruncateDropsLinesThatDoNotFit) {
    TextGenerator g;
    const float lh = LineHeight(20);
    // Room for two lines and one spare unit, so the third line is dropped whole.
    auto s = Settings({300, 2 * lh + 1});
    ASSERT_TRUE(g.Populate("a\nb\nc", s));
    EXPECT_EQ(g.lineCount(), 2);
    EXPECT_EQ(g.vertexCount(), 2 * 4);
    EXPECT_EQ(g.characterCountVisible(), 4);  // "a\n" and "b\n"
    // Dropped characters keep their record, marked with -1 for both line and quad, so source
    // indices still work.
    EXPECT_EQ(g.characters()[4].line, -1);
    EXPECT_EQ(g.characters()[4].quad, -1);
    s.verticalOverflow = VerticalWrapMode::Overflow;
    ASSERT_TRUE(g.Populate("a\nb\nc", s));
    EXPECT_EQ(g.lineCount(), 3);
    EXPECT_EQ(g.vertexCount(), 3 * 4);
}

TEST(TextGenerator, LineSpacingScalesTheLineStep) {
    TextGenerator g;
    auto s = Settings({300, 300});
    s.lineSpacing = 2.0f;
    ASSERT_TRUE(g.Populate("a\nb\nc", s));
    ASSERT_EQ(g.lineCount(), 3);
    const float lh = LineHeight(20);
    EXPECT_NEAR(g.lines()[0].topY - g.lines()[1].topY, 2 * lh, 0.01f);
    // Leading is the extra step beyond the line height: a step of twice the height minus the
    // height itself.
    EXPECT_NEAR(g.lines()[0].leading, lh, 0.01f);
    // Spacing applies between lines only. Three lines have two steps of 2 * lh, and the last line
    // adds a plain lh, 5 * lh in total.
    EXPECT_NEAR(g.GetPreferredHeight("a\nb\nc", s), lh + 2 * 2 * lh, 0.01f);
    // Middle alignment centres the whole block.
    s.textAnchor = TextAnchor::MiddleCenter;
    ASSERT_TRUE(g.Populate("a\nb\nc", s));
    // The block is 5 * lh tall and centred on 0, so its top lies at half of that.
    EXPECT_NEAR(g.lines()[0].topY, (lh + 4 * lh) / 2, 0.01f);
}

TEST(TextGenerator, BestFitPicksTheLargestSizeThatFits) {
    TextGenerator g;
    auto s = Settings({1000, 40});
    s.resizeTextForBestFit = true;
    s.resizeTextMinSize = 10;
    s.resizeTextMaxSize = 100;
    ASSERT_TRUE(g.Populate("Hello", s));
    // Works out the answer independently by trying the sizes in turn and keeping the last whose
    // line height fits. Width plays no part, as the box is 1000 wide.
    int expect = 10;
    for (int px = 10; px <= 100; ++px)
        if (LineHeight(px) <= 40.0f) expect = px;
    EXPECT_EQ(g.fontSizeUsedForBestFit(), expect);
    EXPECT_EQ(g.lineCount(), 1);
    EXPECT_LE(g.lines()[0].height, 40.0f);

    // With wrapping, words are not split to fit: a long word limits the size by width.
    s.generationExtents = {100, 1000};
    ASSERT_TRUE(g.Populate("Wonderful", s));
    const int fit = g.fontSizeUsedForBestFit();
    // The probe measures at a fixed size without best fit. The chosen size must fit in 100 units
    // and the next one must not, which shows that it is the largest.
    auto probe = Settings({0, 0}, fit);
    EXPECT_LE(g.GetPreferredWidth("Wonderful", probe), 100.0f);
    probe.fontSize = fit + 1;
    EXPECT_GT(g.GetPreferredWidth("Wonderful", probe), 100.0f);
    EXPECT_EQ(g.lineCount(), 1);

    // Nothing fits: the minimum size is used.
    s.generationExtents = {5, 5};
    ASSERT_TRUE(g.Populate("Hello", s));
    // The lower limit wins over fitting, so Populate still succeeds although the text is larger
    // than the box.
    EXPECT_EQ(g.fontSizeUsedForBestFit(), 10);
}

TEST(TextGenerator, RichColourTagColoursItsCharacters) {
    TextGenerator g;
    auto s = Settings({400, 100});
    s.color = Color(1, 1, 1, 0.5f);
    const std::string text = "a<color=#ff000080>b<color=#00ff00>c</color>d</color>e";
    ASSERT_TRUE(g.Populate(text, s));
    ASSERT_EQ(g.vertexCount(), 5 * 4);
    const Color32 white(255, 255, 255, 128);
    // Tag alpha is multiplied by the base alpha: 0x80 times 0.5 gives 64. A tag without alpha
    // counts as opaque and gives 128, even when nested in a translucent one. Closing the inner tag
    // brings back the outer colour.
    const Color32 expected[5] = {white, Color32(255, 0, 0, 64), Color32(0, 255, 0, 128), Color32(255, 0, 0, 64), white};
    for (int q = 0; q < 5; ++q)
        for (int k = 0; k < 4; ++k) EXPECT_EQ(g.verts()[size_t(q * 4 + k)].color, expected[q]) << q;
    // Tags take no room: "b" starts where "a" ends.
    const auto& ch = g.characters();
    // Tag characters keep their records, with no width and no quad, so indices match the source
    // text. The first tag fills 1 to 17, which puts "b" at 18.
    ASSERT_EQ(ch.size(), text.size() + 1);
    EXPECT_NEAR(ch[18].cursorPos.x, ch[0].cursorPos.x + ch[0].charWidth, 0.01f);
    EXPECT_EQ(ch[1].charWidth, 0.0f);
    EXPECT_EQ(ch[1].quad, -1);
    EXPECT_EQ(g.quadCharacters()[1], 18);

    // Without rich text, or when malformed, the tag is plain text.
    s.richText = false;
    ASSERT_TRUE(g.Populate("<color=#ff0000>x</color>", s));
    // With rich text off all 24 characters are drawn: 15 for the opening tag, 1 for the x and 8
    // for the closing tag.
    EXPECT_EQ(g.vertexCount(), 24 * 4);
    s.richText = true;
    ASSERT_TRUE(g.Populate("<color=red>x</color>", s));
    // A colour name is not accepted, so the opening tag is drawn, and so is the closing tag that
    // now has no partner.
    EXPECT_EQ(g.vertexCount(), (11 + 1 + 8) * 4);
    ASSERT_TRUE(g.Populate("<color=#ff0000>x", s));  // never closed: colour runs to the end
    ASSERT_EQ(g.vertexCount(), 4);
    EXPECT_EQ(g.verts()[0].color, Color32(255, 0, 0, 128));
}

TEST(TextGenerator, CharactersCarryWordAndLineNumbers) {
    TextGenerator g;
    auto s = Settings({0, 500});
    s.generationExtents.x = g.GetPreferredWidth("Hello big", s) + 1;
    ASSERT_TRUE(g.Populate("Hello big  world", s));
    const auto& ch = g.characters();
    EXPECT_EQ(ch[0].word, 0);
    EXPECT_EQ(ch[4].word, 0);
    // Spaces belong to no word and get -1.
    EXPECT_EQ(ch[5].word, -1);
    EXPECT_EQ(ch[6].word, 1);
    // Two spaces separate these words, yet the number goes up by only one, so a run of spaces
    // makes no empty word.
    EXPECT_EQ(ch[11].word, 2);
    EXPECT_EQ(ch[11].line, 1);
    EXPECT_EQ(ch[6].line, 0);
    // Each quad points back at its character, and that character at the quad.
    ASSERT_EQ(g.quadCharacters().size(), size_t(g.vertexCount() / 4));
    // Quad and character indices differ as soon as a space or tag is skipped, so the links are
    // checked in both directions.
    for (size_t q = 0; q < g.quadCharacters().size(); ++q) EXPECT_EQ(ch[size_t(g.quadCharacters()[q])].quad, int(q));
    // End of text after the last character.
    EXPECT_NEAR(ch.back().cursorPos.x, ch[15].cursorPos.x + ch[15].charWidth, 0.01f);
}

TEST(TextGenerator, QuadUvsMatchTheAtlasGlyphs) {
    TextGenerator g;
    auto s = Settings({600, 100}, 30);
    ASSERT_TRUE(g.Populate("Quick fox, jumps!", s));
    auto font = TestFont();
    // Taken after Populate, since new glyphs can make the atlas grow and the uvs refer to the
    // grown size.
    const float aw = float(font->atlas().width()), ah = float(font->atlas().height());
    ASSERT_GT(g.vertexCount(), 0);
    for (int q = 0; q < g.vertexCount() / 4; ++q) {
        const UIVertex* v = &g.verts()[size_t(q * 4)];
        for (int k = 0; k < 4; ++k) {
            EXPECT_GE(v[k].uv0.x, 0.0f);
            EXPECT_LE(v[k].uv0.x, 1.0f);
            EXPECT_GE(v[k].uv0.y, 0.0f);
            EXPECT_LE(v[k].uv0.y, 1.0f);
        }
        // Top-left, top-right, bottom-right, bottom-left; one texel per unit at scale 1.
        EXPECT_NEAR(v[1].position.x - v[0].position.x, (v[1].uv0.x - v[0].uv0.x) * aw, 1e-3);
        EXPECT_NEAR(v[0].position.y - v[3].position.y, (v[0].uv0.y - v[3].uv0.y) * ah, 1e-3);
        EXPECT_GT(v[0].position.y, v[3].position.y);
        EXPECT_EQ(v[2].position.x, v[1].position.x);
        // The quad samples ink.
        int inked = 0;
        // Steps one texel at a time from left to right and, below, from the bottom edge to the
        // top, since atlas rows run upwards.
        for (float u = v[0].uv0.x; u < v[1].uv0.x; u += 1.0f / aw)
            for (float w = v[3].uv0.y; w < v[0].uv0.y; w += 1.0f / ah) inked += font->atlas().At(int(u * aw), int(w * ah)) > 0;
        EXPECT_GT(inked, 0) << q;
    }
}

TEST(TextGenerator, ScaleFactorRastersLargerButKeepsLayoutUnits) {
    TextGenerator one, two;
    auto s = Settings({300, 100});
    s.textAnchor = TextAnchor::UpperLeft;
    ASSERT_TRUE(one.Populate("Scale", s));
    s.scaleFactor = 2.0f;
    ASSERT_TRUE(two.Populate("Scale", s));
    // Both layouts are in the same units, so the positions agree apart from small differences
    // between the two raster sizes.
    EXPECT_NEAR(two.characters()[5].cursorPos.x, one.characters()[5].cursorPos.x, 1.0f);
    EXPECT_NEAR(two.lines()[0].height, one.lines()[0].height, 0.6f);
    // Twice the texels per unit.
    const auto& v = two.verts();
    const float aw = float(TestFont()->atlas().width());
    // At scale 2 one layout unit covers two texels, so the uv width in texels is twice the quad
    // width.
    EXPECT_NEAR((v[1].uv0.x - v[0].uv0.x) * aw, 2 * (v[1].position.x - v[0].position.x), 1e-3);
}

TEST(TextGenerator, AlignByGeometryUsesInk) {
    TextGenerator g;
    auto s = Settings({200, 100}, 40);
    s.textAnchor = TextAnchor::UpperLeft;
    s.alignByGeometry = true;
    ASSERT_TRUE(g.Populate("T", s));
    // The visible edge of the letter meets the box edge, not the start of its advance, which can
    // include blank space beside the ink.
    EXPECT_NEAR(InkOf(g).minX, -100.0f, 0.51f);
    s.textAnchor = TextAnchor::UpperRight;
    ASSERT_TRUE(g.Populate("T", s));
    EXPECT_NEAR(InkOf(g).maxX, 100.0f, 0.51f);
}

TEST(TextGenerator, EmptyTextAndMissingFont) {
    TextGenerator g;
    auto s = Settings({100, 100});
    ASSERT_TRUE(g.Populate("", s));
    EXPECT_EQ(g.vertexCount(), 0);
    // Empty text still has one line and one character entry, the end of the text, so callers can
    // place a caret.
    EXPECT_EQ(g.lineCount(), 1);
    EXPECT_EQ(g.characterCount(), 1);
    s.font = nullptr;
    // Without a font Populate returns false and leaves no vertices, and the preferred width is 0
    // instead of an error.
    EXPECT_FALSE(g.Populate("abc", s));
    EXPECT_EQ(g.vertexCount(), 0);
    EXPECT_EQ(g.GetPreferredWidth("abc", s), 0.0f);
}

TEST(TextGenerator, KeepsItsResultUntilSomethingChanges) {
    FontOptions o;
    // A separate font with a small atlas is needed here. The shared one may already be large
    // enough for the request below, and then no rebuild would happen.
    o.atlasInitialSize = 64;
    auto font = Font::CreateFromFile(kFontPath, "Cache", o);
    TextGenerator g;
    auto s = Settings({300, 100});
    s.font = font;
    ASSERT_TRUE(g.Populate("abc", s));
    const auto first = g.verts()[0].uv0;
    // A rebuild (the atlas grows) makes the kept quads stale: they are regenerated.
    font->RequestCharactersInTexture("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", 40);
    // Text and settings are the same as before, so only the rebuilt atlas can tell the generator
    // that its kept result is out of date.
    ASSERT_TRUE(g.Populate("abc", s));
    EXPECT_NE(g.verts()[0].uv0, first);
    CharacterInfo info;
    ASSERT_TRUE(font->GetCharacterInfo(U'a', info, 20));
    // Vertex 0 is the top left corner and shares its x with the glyph's bottom left uv, so the two
    // can be compared directly.
    EXPECT_NEAR(g.verts()[0].uv0.x, info.uvBottomLeft.x, 1e-6);
}

TEST(TextGenerator, ShapingAppliesKerning) {
    TextGenerator g;
    auto s = Settings({0, 0}, 40);
    // "AV" is kerned tighter than the two letters apart.
    const float pair = g.GetPreferredWidth("AV", s);
    const float apart = g.GetPreferredWidth("A", s) + g.GetPreferredWidth("V", s);
    // The gap of half a unit makes sure that the difference comes from kerning and not from
    // rounding.
    EXPECT_LT(pair, apart - 0.5f);
}
