#include "engine/text/ShelfPacker.h"

namespace Engine {

ShelfPacker::ShelfPacker(int width, int height) : width_(width), height_(height) {}

bool ShelfPacker::Pack(int w, int h, int& x, int& y) {
    if (w <= 0 || h <= 0 || w > width_ || h > height_) return false;

    // Tightest shelf that takes the rectangle; a shelf much taller than the
    // rectangle is skipped so small glyphs do not eat rows meant for big ones.
    Shelf* best = nullptr;
    for (auto& s : shelves_) {
        if (s.height < h || s.used + w > width_) continue;
        if (s.height > h + h / 2 + 2) continue;
        if (!best || s.height < best->height) best = &s;
    }
    if (!best) {
        if (top_ + h > height_) {
            // No new shelf fits; fall back to any shelf with room.
            for (auto& s : shelves_) {
                if (s.height >= h && s.used + w <= width_ && (!best || s.height < best->height)) best = &s;
            }
            if (!best) return false;
        } else {
            shelves_.push_back({top_, h, 0});
            top_ += h;
            best = &shelves_.back();
        }
    }
    x = best->used;
    y = best->y;
    best->used += w;
    return true;
}

void ShelfPacker::Grow(int width, int height) {
    if (width > width_) width_ = width;
    if (height > height_) height_ = height;
}

void ShelfPacker::Reset(int width, int height) {
    width_ = width;
    height_ = height;
    top_ = 0;
    shelves_.clear();
}

}  // namespace Engine
