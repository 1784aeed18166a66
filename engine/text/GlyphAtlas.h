#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/text/ShelfPacker.h"

namespace Engine {

// A CPU Alpha8 image holding glyph bitmaps. Row 0 is the bottom row (texture
// v = 0), matching the engine's texture upload order.
class GlyphAtlas {
public:
    struct Region {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
    };

    enum class AddResult { Added, Grew, Full };

    explicit GlyphAtlas(int initialSize = 256, int maxSize = 4096, int padding = 1);

    // Copies a glyph bitmap (rows top to bottom, `pitch` bytes apart) into the
    // atlas, doubling the atlas when it is out of room. `Full` means the atlas
    // is at its maximum size and has no room; `region` is then untouched.
    // Empty bitmaps take no room.
    AddResult Add(int w, int h, const uint8_t* rows, int pitch, Region& region);

    // Drops every glyph and clears the pixels; the size stays.
    void Clear();

    int width() const { return width_; }
    int height() const { return height_; }
    int maxSize() const { return maxSize_; }
    const std::vector<uint8_t>& pixels() const { return pixels_; }
    uint8_t At(int x, int y) const { return pixels_[size_t(y) * size_t(width_) + size_t(x)]; }

private:
    bool GrowOnce();

    int width_;
    int height_;
    int maxSize_;
    int padding_;
    ShelfPacker packer_;
    std::vector<uint8_t> pixels_;
};

}  // namespace Engine
