/*
 * Checks how glyph bitmaps are placed and stored. The packer hands out positions until nothing
 * more fits; the atlas adds padding, copies pixels with the bottom row first, and grows up to a
 * maximum size before it reports full. Regions handed out earlier must stay valid through growth.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/text/GlyphAtlas.h"
#include "engine/text/ShelfPacker.h"

using namespace Engine;

namespace {

// Edges are half-open, so regions that only touch do not overlap: x ranges 0 to 10 and 10 to 20
// are separate.
bool Overlap(const GlyphAtlas::Region& a, const GlyphAtlas::Region& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// Values count up from base, top row first, so a texel tells which bitmap position it came from.
// They wrap above 255, which base 1 with 144 pixels avoids.
std::vector<uint8_t> Bitmap(int w, int h, uint8_t base) {
    std::vector<uint8_t> px(size_t(w * h));
    for (int i = 0; i < w * h; ++i) px[size_t(i)] = uint8_t(base + i);
    return px;
}

}  // namespace

TEST(ShelfPacker, PacksWithoutOverlapAndReportsFull) {
    ShelfPacker p(32, 32);
    std::vector<GlyphAtlas::Region> placed;
    int x = 0, y = 0;
    while (p.Pack(10, 7, x, y)) {
        placed.push_back({x, y, 10, 7});
        ASSERT_LE(x + 10, 32);
        ASSERT_LE(y + 7, 32);
    }
    // 3 columns x 4 shelves of 10x7 fit into 32x32.
    EXPECT_EQ(placed.size(), 12u);
    for (size_t i = 0; i < placed.size(); ++i)
        for (size_t j = i + 1; j < placed.size(); ++j) EXPECT_FALSE(Overlap(placed[i], placed[j]));
    EXPECT_FALSE(p.Pack(40, 1, x, y));
    // The packer refuses an empty rectangle, whereas the atlas accepts an empty glyph.
    EXPECT_FALSE(p.Pack(0, 5, x, y));
}

TEST(GlyphAtlas, StoresRowsBottomUpWithPadding) {
    GlyphAtlas atlas(64, 64, 1);
    const auto bm = Bitmap(3, 2, 10);  // top row 10 11 12, bottom row 13 14 15
    GlyphAtlas::Region r;
    ASSERT_EQ(atlas.Add(3, 2, bm.data(), 3, r), GlyphAtlas::AddResult::Added);
    EXPECT_EQ(r.x, 1);
    EXPECT_EQ(r.y, 1);
    EXPECT_EQ(atlas.At(r.x, r.y), 13);          // bottom-left
    EXPECT_EQ(atlas.At(r.x + 2, r.y + 1), 12);  // top-right
    EXPECT_EQ(atlas.At(0, 0), 0);               // padding stays clear

    // Filled with fives so that the zero size must have been written by Add. No bitmap is needed
    // for an empty glyph.
    GlyphAtlas::Region empty{5, 5, 5, 5};
    EXPECT_EQ(atlas.Add(0, 7, nullptr, 0, empty), GlyphAtlas::AddResult::Added);
    EXPECT_EQ(empty.width, 0);
    EXPECT_EQ(empty.height, 0);
}

TEST(GlyphAtlas, GrowsKeepingPixelsThenReportsFull) {
    GlyphAtlas atlas(16, 64, 1);
    const auto bm = Bitmap(12, 12, 1);
    std::vector<GlyphAtlas::Region> regions;
    int grew = 0;
    for (;;) {
        GlyphAtlas::Region r;
        const auto res = atlas.Add(12, 12, bm.data(), 12, r);
        if (res == GlyphAtlas::AddResult::Full) break;
        if (res == GlyphAtlas::AddResult::Grew) ++grew;
        regions.push_back(r);
        // Ends the loop if the atlas never reports full.
        ASSERT_LT(regions.size(), 1000u);
    }
    EXPECT_EQ(atlas.width(), 64);
    EXPECT_EQ(atlas.height(), 64);
    EXPECT_EQ(grew, 4);  // 16x16 -> 16x32 -> 32x32 -> 32x64 -> 64x64
    // 14x14 with padding: 4 x 4 of them in 64x64.
    EXPECT_EQ(regions.size(), 16u);
    for (size_t i = 0; i < regions.size(); ++i) {
        // Every glyph, also those placed before a growth, still reads back.
        EXPECT_EQ(atlas.At(regions[i].x, regions[i].y + 11), 1) << i;
        EXPECT_EQ(atlas.At(regions[i].x + 11, regions[i].y), 144) << i;
        for (size_t j = i + 1; j < regions.size(); ++j) EXPECT_FALSE(Overlap(regions[i], regions[j]));
    }
    atlas.Clear();
    EXPECT_EQ(atlas.At(regions[0].x, regions[0].y), 0);
    GlyphAtlas::Region r;
    // Clearing frees the space as well as the pixels, so the full atlas accepts a glyph again.
    EXPECT_EQ(atlas.Add(12, 12, bm.data(), 12, r), GlyphAtlas::AddResult::Added);
}
