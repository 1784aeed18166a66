/*
 * Checks fonts that rasterise glyphs on demand into an atlas. A request adds glyphs for one size
 * and style, after which their metrics and uvs can be queried and the texture and material show
 * the same pixels. When the atlas grows or is repacked, earlier uvs are stale, so the font raises
 * its revision and fires a rebuilt event shared by all fonts. Handlers therefore have to filter by
 * font, and have to be removed before anything they capture goes away.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/core/LogCapture.h"
#include "engine/render/Material.h"
#include "engine/render/Texture2D.h"
#include "engine/text/Font.h"

using namespace Engine;

namespace {

const std::string kFontPath = std::string(PB_SOURCE_DIR) + "/resources/fonts/DejaVuSans.ttf";

// Small limits let a test force growth or overflow with few glyphs. Equal values give an atlas
// that cannot grow at all.
std::shared_ptr<Font> MakeFont(int initial, int max) {
    FontOptions o;
    o.atlasInitialSize = initial;
    o.atlasMaxSize = max;
    return Font::CreateFromFile(kFontPath, "Test", o);
}

// Counts rebuilt notifications for one font while alive.
struct RebuiltCounter {
    Font* font;
    int count = 0;
    EventHandle handle;
    // The handler captures this, so a counter must stay where it was built and must unregister in
    // its destructor. Otherwise the shared event would call into a dead object.
    explicit RebuiltCounter(Font* f) : font(f) {
        handle = Font::textureRebuilt().Add([this](Font* g) {
            if (g == font) ++count;
        });
    }
    ~RebuiltCounter() { Font::textureRebuilt().Remove(handle); }
};

}  // namespace

TEST(Font, DefaultFontLoadsFromResources) {
    auto font = Font::Default();
    ASSERT_TRUE(font);
    EXPECT_EQ(font->name(), "DejaVu Sans");
    EXPECT_TRUE(font->dynamic());
    EXPECT_TRUE(font->HasCharacter(U'A'));
    EXPECT_TRUE(font->HasCharacter(U'ä'));
    // A private use code point, for which the font has no glyph.
    EXPECT_FALSE(font->HasCharacter(char32_t(0x10FFFD)));
    const FaceMetrics m = font->Metrics(20);
    EXPECT_GT(m.ascent, 15);
    EXPECT_LT(m.descent, -2);
    // Descent is negative, so subtracting it adds the part below the baseline. The 1 leaves room
    // for rounding.
    EXPECT_GE(m.lineHeight, m.ascent - m.descent - 1);
}

TEST(Font, MissingOrBadFileGivesNullAndLogs) {
    LogCapture log;
    EXPECT_EQ(Font::CreateFromFile("/nonexistent/font.ttf"), nullptr);
    EXPECT_EQ(Font::CreateFromMemory({1, 2, 3, 4}, "junk"), nullptr);
    // One error for the missing file and one for the bytes that are no font.
    EXPECT_EQ(log.Count(LogLevel::Error), 2u);
}

TEST(Font, RequestedCharactersHaveMetricsAndUvsInsideTheAtlas) {
    auto font = MakeFont(256, 4096);
    ASSERT_TRUE(font);
    CharacterInfo info;
    // Querying never rasterises: the glyph is unknown until a request has put it in the atlas.
    EXPECT_FALSE(font->GetCharacterInfo(U'g', info, 24));
    ASSERT_TRUE(font->RequestCharactersInTexture("Ag ", 24));
    ASSERT_TRUE(font->GetCharacterInfo(U'g', info, 24));
    EXPECT_EQ(info.size, 24);
    EXPECT_GT(info.advance, 8);
    EXPECT_LT(info.minY, 0);  // descender below the baseline
    EXPECT_GT(info.maxY, 8);
    EXPECT_GE(info.uvBottomLeft.x, 0);
    EXPECT_GE(info.uvBottomLeft.y, 0);
    EXPECT_LE(info.uvTopRight.x, 1);
    EXPECT_LE(info.uvTopRight.y, 1);
    // The uv span times the atlas width gives back the glyph width in texels, so the quad is drawn
    // without scaling.
    EXPECT_NEAR((info.uvTopRight.x - info.uvBottomLeft.x) * float(font->atlas().width()), float(info.glyphWidth()), 1e-3);
    // The glyph's coverage is in the atlas where the uvs point.
    const auto& a = font->atlas();
    // Good metrics could still point at an empty area, so texels above half coverage are counted
    // inside the uv rectangle.
    int inked = 0;
    for (int y = int(info.uvBottomLeft.y * float(a.height())); y < int(info.uvTopRight.y * float(a.height())); ++y)
        for (int x = int(info.uvBottomLeft.x * float(a.width())); x < int(info.uvTopRight.x * float(a.width())); ++x)
            inked += a.At(x, y) > 128;
    EXPECT_GT(inked, 20);
    // A space has an advance but no bitmap.
    ASSERT_TRUE(font->GetCharacterInfo(U' ', info, 24));
    EXPECT_GT(info.advance, 4);
    EXPECT_EQ(info.glyphWidth(), 0);
    // Other sizes and styles are separate glyphs.
    EXPECT_FALSE(font->GetCharacterInfo(U'g', info, 25));
    EXPECT_FALSE(font->GetCharacterInfo(U'g', info, 24, FontStyle::Bold));
}

TEST(Font, BoldIsWiderAndItalicLeans) {
    auto font = MakeFont(256, 4096);
    // Styles are rasterised separately, so each needs its own request before its metrics can be
    // read.
    ASSERT_TRUE(font->RequestCharactersInTexture("l", 40, FontStyle::Normal));
    ASSERT_TRUE(font->RequestCharactersInTexture("l", 40, FontStyle::Bold));
    ASSERT_TRUE(font->RequestCharactersInTexture("l", 40, FontStyle::Italic));
    CharacterInfo n, b, i;
    ASSERT_TRUE(font->GetCharacterInfo(U'l', n, 40, FontStyle::Normal));
    ASSERT_TRUE(font->GetCharacterInfo(U'l', b, 40, FontStyle::Bold));
    ASSERT_TRUE(font->GetCharacterInfo(U'l', i, 40, FontStyle::Italic));
    EXPECT_GT(b.glyphWidth(), n.glyphWidth());
    EXPECT_GT(b.advance, n.advance);
    EXPECT_GT(i.glyphWidth(), n.glyphWidth() + 4);  // the stem is sheared across
}

TEST(Font, GrowingTheAtlasRaisesRebuiltOncePerRequest) {
    auto font = MakeFont(64, 1024);
    RebuiltCounter counter(font.get());
    auto tex = font->texture();
    ASSERT_TRUE(tex);
    EXPECT_EQ(tex->format(), TextureFormat::Alpha8);
    EXPECT_EQ(tex->width(), 64);

    ASSERT_TRUE(font->RequestCharactersInTexture("ABCDEFGHIJKLMNOPQRSTUVWXYZ", 40));
    // One request announces one rebuild, however many steps the atlas needs to reach its final
    // size.
    EXPECT_EQ(counter.count, 1);
    EXPECT_EQ(font->revision(), 1u);
    EXPECT_GT(font->atlas().width() * font->atlas().height(), 64 * 64);
    // The same texture object follows the atlas, with its pixels.
    EXPECT_EQ(font->texture(), tex);
    EXPECT_EQ(tex->width(), font->atlas().width());
    EXPECT_EQ(tex->height(), font->atlas().height());
    // This has to stop the test on a mismatch, because std::equal below takes no end for the
    // second range and would read past a shorter buffer.
    ASSERT_EQ(tex->GetRawTextureData().size(), font->atlas().pixels().size());
    EXPECT_TRUE(std::equal(font->atlas().pixels().begin(), font->atlas().pixels().end(),
                           tex->GetRawTextureData().begin()));

    // Glyphs already there cost nothing and announce nothing.
    ASSERT_TRUE(font->RequestCharactersInTexture("ABC", 40));
    EXPECT_EQ(counter.count, 1);
    EXPECT_EQ(font->revision(), 1u);
}

TEST(Font, FullAtlasIsRepackedWithTheCurrentRequest) {
    auto font = MakeFont(128, 128);
    RebuiltCounter counter(font.get());
    // Big glyphs, a few per request, until the fixed-size atlas overflows.
    const std::u32string letters = U"ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    size_t k = 0;
    // The bound on k keeps each substring two letters long and ends the loop if no rebuild ever
    // comes, which the assertion after it then reports.
    while (counter.count == 0 && k + 2 <= letters.size()) {
        ASSERT_TRUE(font->RequestCharactersInTexture(letters.substr(k, 2), 48));
        k += 2;
    }
    ASSERT_EQ(counter.count, 1) << "atlas never filled";
    CharacterInfo info;
    // The request that overflowed is complete; the first glyphs were dropped.
    EXPECT_TRUE(font->GetCharacterInfo(letters[k - 1], info, 48));
    EXPECT_TRUE(font->GetCharacterInfo(letters[k - 2], info, 48));
    EXPECT_FALSE(font->GetCharacterInfo(U'A', info, 48));
    EXPECT_EQ(font->atlas().width(), 128);
}

TEST(Font, MaterialDrawsTheAtlas) {
    auto font = MakeFont(64, 256);
    auto mat = font->material();
    ASSERT_TRUE(mat);
    // The cast to the base type makes the two shared pointers comparable; what is compared is the
    // object they point to.
    EXPECT_EQ(mat->mainTexture(), std::static_pointer_cast<Texture>(font->texture()));
    EXPECT_EQ(font->material(), mat);
}

TEST(Font, NestedRebuildFromAHandlerIsAnnouncedAfterwards) {
    auto font = MakeFont(64, 4096);
    int calls = 0;
    // The handler captures locals by reference, so it is removed before they go out of scope. Its
    // guard on the first call keeps it from requesting glyphs again on the second notification.
    auto h = Font::textureRebuilt().Add([&](Font* f) {
        if (f != font.get()) return;
        ++calls;
        // A text regenerating in the handler grows the atlas again.
        if (calls == 1) font->RequestCharactersInTexture("abcdefghijklmnopqrstuvwxyz", 60);
    });
    font->RequestCharactersInTexture("ABCDEFGHIJKLMNOPQRSTUVWXYZ", 40);
    Font::textureRebuilt().Remove(h);
    // The inner request happens while the first notification is being handled and still gets its
    // own, so growth caused by a handler is not lost.
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(font->revision(), 2u);
}
