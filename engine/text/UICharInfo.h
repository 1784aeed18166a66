#pragma once

#include "engine/math/Vector2.h"

namespace Engine {

// Where one character of the generated text went.
struct UICharInfo {
    Vector2 cursorPos;    // pen position at the top of the character's line
    float charWidth = 0;  // advance
    int line = -1;        // line index, -1 when the line was cut off
    int word = -1;        // running word number (words split at white space), -1 for white space and tags
    int quad = -1;        // index of its glyph quad (vertices 4q..4q+3), -1 when nothing is drawn
};

// One generated line.
struct UILineInfo {
    int startCharIdx = 0;  // first character of the line
    float height = 0;      // line height
    float topY = 0;        // top edge of the line
    float leading = 0;     // extra space to the next line (line spacing beyond 1)
};

}  // namespace Engine
