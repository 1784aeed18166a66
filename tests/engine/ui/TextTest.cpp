/*
 * Checks the mesh and layout that a Text produces: where glyphs land, how lines wrap, how rich
 * text colours them, how best fit picks a size, and which texture is drawn. A test sets properties
 * on a 20 point text, runs a frame so the mesh is rebuilt, then reads the populated vertices, the
 * cached generator or the canvas draw entries.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/render/Material.h"
#include "engine/render/Texture2D.h"
#include "engine/text/Font.h"
#include "engine/ui/Text.h"
#include "tests/engine/ui/UiTestUtil.h"

using namespace Engine;
using namespace UiTest;

namespace {

class TextTest : public UiFixture {
protected:
    Text* MakeText(Vector2 size, const std::string& s) {
        auto* t = MakeRect("text", root, {0, 0}, size)->gameObject()->AddComponent<Text>();
        t->SetFont(Font::Default());
        t->SetFontSize(20);
        t->SetText(s);
        return t;
    }
    static void Extent(const Text* t, float& minX, float& maxX, float& minY, float& maxY) {
        // Starting from reversed extremes lets the first vertex set all four values. With no
        // vertices the minimum stays above the maximum.
        minX = minY = 1e9f;
        maxX = maxY = -1e9f;
        for (const UIVertex& v : t->populated().vertices()) {
            minX = std::min(minX, v.position.x);
            maxX = std::max(maxX, v.position.x);
            minY = std::min(minY, v.position.y);
            maxY = std::max(maxY, v.position.y);
        }
    }
};

}  // namespace

TEST_F(TextTest, GlyphQuadsFollowAlignmentAndWrap) {
    Text* t = MakeText({200, 100}, "Hi");
    t->SetAlignment(TextAnchor::UpperLeft);
    Frame();
    // Each glyph is a quad of four vertices, here 2 x 4.
    ASSERT_EQ(t->populated().currentVertCount(), 8);  // two glyphs
    float x0, x1, y0, y1;
    Extent(t, x0, x1, y0, y1);
    // The tolerance leaves room for the blank space a glyph has beside its outline.
    EXPECT_NEAR(x0, -100, 4.0f);  // starts at the left edge
    EXPECT_GT(y1, 20.0f);         // near the top (the box spans -50..50)
    t->SetAlignment(TextAnchor::LowerRight);
    Frame();
    Extent(t, x0, x1, y0, y1);
    EXPECT_NEAR(x1, 100, 4.0f);
    EXPECT_LT(y0, -40.0f);
    // A long text wraps into several lines inside the width.
    t->SetAlignment(TextAnchor::UpperLeft);
    t->SetText("one two three four five six seven eight nine ten");
    Frame();
    Extent(t, x0, x1, y0, y1);
    // The half unit allows for small overhang past the right edge at 100.
    EXPECT_LE(x1, 100.5f);
    EXPECT_GT(t->cachedTextGenerator().lineCount(), 1);
}

TEST_F(TextTest, RichTextColourAndBestFit) {
    Text* t = MakeText({400, 60}, "a<color=#ff0000>b</color>");
    t->SetColor(Color(0, 0, 1, 1));
    Frame();
    const auto& v = t->populated().vertices();
    // The tags add no quads: vertices 0 to 3 are the a, 4 to 7 the b. The assertion also protects
    // the indexing below.
    ASSERT_EQ(v.size(), 8u);
    // The a keeps the text's own blue, while the tag replaces it with red for the b.
    EXPECT_EQ(v[0].color.b, 255);
    EXPECT_EQ(v[4].color.r, 255);
    EXPECT_EQ(v[4].color.b, 0);
    t->SetSupportRichText(false);
    Frame();
    EXPECT_GT(t->populated().currentVertCount(), 8);  // the tags are drawn as text

    // The set size of 20 is too large for this 60 x 30 box, so the fitted size must fall below it,
    // though the range goes up to 40.
    Text* fit = MakeText({60, 30}, "Wide words here");
    fit->SetResizeTextForBestFit(true);
    fit->SetResizeTextMinSize(4);
    fit->SetResizeTextMaxSize(40);
    Frame();
    EXPECT_LT(fit->cachedTextGenerator().fontSizeUsedForBestFit(), 20);
    EXPECT_GE(fit->cachedTextGenerator().fontSizeUsedForBestFit(), 4);
}

TEST_F(TextTest, DrawsWithTheFontAtlas) {
    Text* t = MakeText({100, 40}, "Atlas");
    Frame();
    auto font = Font::Default();
    // The cast gives both pointers the same type for the comparison.
    EXPECT_EQ(t->mainTexture(), std::static_pointer_cast<Texture>(font->texture()));
    // back() needs at least one entry, so the test stops here if nothing was drawn.
    ASSERT_FALSE(canvas->drawEntries().empty());
    EXPECT_EQ(canvas->drawEntries().back().material->mainTexture(), std::static_pointer_cast<Texture>(font->texture()));
    // A canvas scale change lays the text out again (sharper glyphs, same layout units).
    const int before = t->populated().currentVertCount();
    canvas->SetScaleFactor(2);
    Frame();
    EXPECT_EQ(t->populated().currentVertCount(), before);
    // The 800 pixel screen divided by the scale of 2 is 400 canvas units.
    EXPECT_NEAR(root->rect().width, 400, 1e-3f);
}
