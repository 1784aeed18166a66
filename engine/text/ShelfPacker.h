#pragma once

#include <vector>

namespace Engine {

// Packs rectangles into a fixed area in rows ("shelves") that stack from y = 0
// upwards. Glyph sizes at one font size are similar, so shelves waste little.
class ShelfPacker {
public:
    ShelfPacker(int width = 0, int height = 0);

    // Finds room for a w x h rectangle; false when the area is full.
    bool Pack(int w, int h, int& x, int& y);

    // Enlarges the area; everything packed so far keeps its place.
    void Grow(int width, int height);

    void Reset(int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }
    int usedHeight() const { return top_; }

private:
    struct Shelf {
        int y;
        int height;
        int used;
    };

    int width_;
    int height_;
    int top_ = 0;
    std::vector<Shelf> shelves_;
};

}  // namespace Engine
