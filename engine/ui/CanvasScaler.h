#pragma once

#include "engine/core/Behaviour.h"
#include "engine/math/Vector2.h"

namespace Engine {

// Sets the scale factor of the root canvas on its object from the screen size.
class CanvasScaler : public Behaviour {
public:
    enum class ScaleMode { ConstantPixelSize = 0, ScaleWithScreenSize = 1, ConstantPhysicalSize = 2 };
    enum class ScreenMatchMode { MatchWidthOrHeight = 0, Expand = 1, Shrink = 2 };

    CanvasScaler() = default;
    CanvasScaler(const CanvasScaler& other) = default;
    ENGINE_CLONEABLE(CanvasScaler)

    ScaleMode uiScaleMode() const { return uiScaleMode_; }
    void SetUiScaleMode(ScaleMode m) { uiScaleMode_ = m; }
    Vector2 referenceResolution() const { return referenceResolution_; }
    void SetReferenceResolution(const Vector2& r) { referenceResolution_ = r; }
    ScreenMatchMode screenMatchMode() const { return screenMatchMode_; }
    void SetScreenMatchMode(ScreenMatchMode m) { screenMatchMode_ = m; }
    // 0 matches the width, 1 the height, between them a logarithmic blend.
    float matchWidthOrHeight() const { return matchWidthOrHeight_; }
    void SetMatchWidthOrHeight(float v);
    float scaleFactor() const { return scaleFactor_; }
    void SetScaleFactor(float v) { scaleFactor_ = v > 0.0f ? v : scaleFactor_; }
    float referencePixelsPerUnit() const { return referencePixelsPerUnit_; }
    void SetReferencePixelsPerUnit(float v) { referencePixelsPerUnit_ = v; }
    // Dots per inch assumed when the screen does not say (ConstantPhysicalSize).
    float fallbackScreenDPI() const { return fallbackScreenDPI_; }
    void SetFallbackScreenDPI(float v) { fallbackScreenDPI_ = v; }
    float defaultSpriteDPI() const { return defaultSpriteDPI_; }
    void SetDefaultSpriteDPI(float v) { defaultSpriteDPI_ = v; }

    // The scale factor for a screen (or camera view) of this many pixels.
    float ComputeScaleFactor(float screenWidth, float screenHeight, float current) const;

private:
    ScaleMode uiScaleMode_ = ScaleMode::ConstantPixelSize;
    Vector2 referenceResolution_{800.0f, 600.0f};
    ScreenMatchMode screenMatchMode_ = ScreenMatchMode::MatchWidthOrHeight;
    float matchWidthOrHeight_ = 0.0f;
    float scaleFactor_ = 1.0f;
    float referencePixelsPerUnit_ = 100.0f;
    float fallbackScreenDPI_ = 96.0f;
    float defaultSpriteDPI_ = 96.0f;
};

}  // namespace Engine
