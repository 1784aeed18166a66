/*
 * Packs glyph bitmaps into one growing 8-bit image. Add asks the packer for a padded slot, lets
 * GrowOnce enlarge the image until one is found or the maximum is reached, then copies the rows
 * flipped. Image and packer must keep the same size, so growing and clearing update both.
 */
#include "engine/text/GlyphAtlas.h"

#include <algorithm>
#include <cstring>

namespace Engine {

GlyphAtlas::GlyphAtlas(int initialSize, int maxSize, int padding)
    : width_(std::max(1, initialSize)),
      height_(std::max(1, initialSize)),
      maxSize_(std::max(std::max(1, initialSize), maxSize)),
      padding_(std::max(0, padding)),
      packer_(width_, height_),
      pixels_(size_t(width_) * size_t(height_), 0) {}

GlyphAtlas::AddResult GlyphAtlas::Add(int w, int h, const uint8_t* rows, int pitch, Region& region) {
    if (w <= 0 || h <= 0) {
        region = {};
        return AddResult::Added;
    }
    bool grew = false;
    int px = 0, py = 0;
    // Padding on every side keeps bilinear filtering from bleeding neighbours in.
    const int pw = w + 2 * padding_, ph = h + 2 * padding_;
    while (!packer_.Pack(pw, ph, px, py)) {
        if (!GrowOnce()) return AddResult::Full;
        grew = true;
    }
    // The region leaves out the padding: a 10 x 12 bitmap packed at (0, 0) with padding 1 gets (1,
    // 1, 10, 12).
    region = {px + padding_, py + padding_, w, h};
    for (int r = 0; r < h; ++r) {
        const uint8_t* src = rows + ptrdiff_t(r) * pitch;
        // Bitmap rows run top-down, atlas rows bottom-up.
        uint8_t* dst = &pixels_[size_t(region.y + h - 1 - r) * size_t(width_) + size_t(region.x)];
        std::memcpy(dst, src, size_t(w));
    }
    return grew ? AddResult::Grew : AddResult::Added;
}

// From 256 x 256 the steps are 256 x 512, then 512 x 512.
bool GlyphAtlas::GrowOnce() {
    int nw = width_, nh = height_;
    // Grow the shorter side first so the atlas stays near square.
    if (nh <= nw && nh < maxSize_) nh = std::min(maxSize_, nh * 2);
    else if (nw < maxSize_) nw = std::min(maxSize_, nw * 2);
    else if (nh < maxSize_) nh = std::min(maxSize_, nh * 2);
    else return false;

    // Copied row by row because the stride changes; pixel positions stay, but coordinates divided
    // by the old size do not.
    std::vector<uint8_t> bigger(size_t(nw) * size_t(nh), 0);
    for (int y = 0; y < height_; ++y)
        std::memcpy(&bigger[size_t(y) * size_t(nw)], &pixels_[size_t(y) * size_t(width_)], size_t(width_));
    pixels_.swap(bigger);
    width_ = nw;
    height_ = nh;
    packer_.Grow(nw, nh);
    return true;
}

void GlyphAtlas::Clear() {
    std::fill(pixels_.begin(), pixels_.end(), uint8_t(0));
    packer_.Reset(width_, height_);
}

}  // namespace Engine
