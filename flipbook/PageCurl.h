#pragma once

#include "engine/math/Vector3.h"

namespace FlipBook::PageCurl {

// The fold of a turning page: a line through (x0, -2.25) on the bottom edge with direction
// (sin a, cos a) in the x-y plane, and the cylinder of radius r the sheet rolls over beyond it.
struct Fold {
    float angle = 180.0f;  // a, degrees
    float x0 = 0.0f;
    float radius = 1.0f;
    bool forward = true;  // forward turns curl the side d >= 0, backward ones d <= 0

    // Signed distance of (x, y) from the fold line.
    float Distance(float x, float y) const;
    bool Curls(float d) const { return forward ? d >= 0.0f : d <= 0.0f; }
    // Where a point at signed distance d lands once rolled over the cylinder, or laid flat 2r
    // above the book past half a turn.
    Engine::Vector3 Wrap(const Engine::Vector3& p, float d) const;
};

}  // namespace FlipBook::PageCurl
