/*
 * Computes a canvas scale factor from the view size and the chosen mode, without touching the
 * canvas itself.
 */
#include "engine/ui/CanvasScaler.h"

#include <algorithm>
#include <cmath>

namespace Engine {

void CanvasScaler::SetMatchWidthOrHeight(float v) { matchWidthOrHeight_ = std::clamp(v, 0.0f, 1.0f); }

float CanvasScaler::ComputeScaleFactor(float w, float h, float current) const {
    switch (uiScaleMode_) {
        case ScaleMode::ConstantPixelSize: return scaleFactor_;
        case ScaleMode::ConstantPhysicalSize: return fallbackScreenDPI_ / std::max(defaultSpriteDPI_, 1.0f);
        case ScaleMode::ScaleWithScreenSize: break;
    }
    // A view or reference without area would give a zero or infinite ratio, so the current factor
    // is kept.
    if (w <= 0.0f || h <= 0.0f || referenceResolution_.x <= 0.0f || referenceResolution_.y <= 0.0f) return current;
    const float rw = w / referenceResolution_.x, rh = h / referenceResolution_.y;
    switch (screenMatchMode_) {
        case ScreenMatchMode::Expand: return std::min(rw, rh);
        case ScreenMatchMode::Shrink: return std::max(rw, rh);
        case ScreenMatchMode::MatchWidthOrHeight: break;
    }
    // Blending logarithms treats doubling and halving alike: ratios 2 and 1 with a match of 0.5
    // give 2^0.5, about 1.41.
    const float logW = std::log2(rw), logH = std::log2(rh);
    return std::pow(2.0f, logW + (logH - logW) * matchWidthOrHeight_);
}

}  // namespace Engine
