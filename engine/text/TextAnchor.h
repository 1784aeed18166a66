#pragma once

namespace Engine {

// Where text sits in its box: vertical band, then horizontal alignment.
enum class TextAnchor {
    UpperLeft = 0,
    UpperCenter = 1,
    UpperRight = 2,
    MiddleLeft = 3,
    MiddleCenter = 4,
    MiddleRight = 5,
    LowerLeft = 6,
    LowerCenter = 7,
    LowerRight = 8,
};

// Horizontal alignment of the lines among themselves (3D text meshes).
enum class TextAlignment { Left = 0, Center = 1, Right = 2 };

// 0 left, 1 centre, 2 right.
inline int HorizontalIndex(TextAnchor a) { return int(a) % 3; }
// 0 upper, 1 middle, 2 lower.
inline int VerticalIndex(TextAnchor a) { return int(a) / 3; }

}  // namespace Engine
