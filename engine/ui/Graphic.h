#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/Behaviour.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/math/Color.h"
#include "engine/math/Rect.h"
#include "engine/ui/VertexHelper.h"

namespace Engine {

class Camera;
class Canvas;
class Material;
class Mesh;
class RectTransform;
class Texture;

// Base of everything a canvas draws. A graphic fills its vertices in OnPopulateMesh (in its
// rect transform's local space); the canvas draws them with the graphic's material and main
// texture, tinted by its colour, by the canvas groups above it and by the cross-fade colour
// that selectables animate, clipped by the RectMask2D components above it. Subclasses that
// change what they draw call SetVerticesDirty. Subclasses overriding OnEnable, OnDisable or
// OnDestroy call the base versions.
class Graphic : public Behaviour {
public:
    ~Graphic() override;

    Color color() const { return color_; }
    virtual void SetColor(const Color& c);
    // Pointer events reach this graphic only when set (default true).
    bool raycastTarget() const { return raycastTarget_; }
    void SetRaycastTarget(bool v) { raycastTarget_ = v; }

    // The material set on the graphic, else defaultMaterial().
    std::shared_ptr<Material> material() const;
    void SetMaterial(std::shared_ptr<Material> m);
    bool hasCustomMaterial() const { return material_ != nullptr; }
    // "Engine/UI", shared by all graphics.
    virtual std::shared_ptr<Material> defaultMaterial() const;
    // The texture drawn; the material's main texture by default, else plain white.
    virtual std::shared_ptr<Texture> mainTexture() const;
    // material() with mainTexture() as its main texture (shared between graphics that agree).
    std::shared_ptr<Material> materialForRendering() const;

    RectTransform* rectTransform() const;
    // The nearest canvas above (or on) this object.
    Canvas* canvas() const;
    // Drawing order within its canvas in the last update; -1 when not drawn.
    int depth() const { return depth_; }
    Rect GetPixelAdjustedRect() const;

    void SetVerticesDirty();
    void SetMaterialDirty();
    void SetLayoutDirty();
    void SetAllDirty();
    bool verticesDirty() const { return verticesDirty_; }

    // Animates the extra tint towards target over duration seconds (at once for 0).
    void CrossFadeColor(const Color& target, float duration, bool ignoreTimeScale, bool useAlpha, bool useRGB = true);
    void CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale);
    // The current extra tint (white unless cross-faded).
    Color crossFadeColor() const { return tint_; }

    // Whether a pointer at this screen point may hit the graphic (asks the raycast filters of
    // this object and its ancestors up to an overriding canvas).
    virtual bool Raycast(const Vector2& screenPoint, Camera* eventCamera) const;
    virtual void SetNativeSize() {}

    // Raised after OnPopulateMesh ran.
    Event<>& onRebuilt() { return onRebuilt_; }

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void OnTransformParentChanged() override;

    // ---- used by the canvas ----
    // Called by its canvas once per update before the geometry is brought up to date.
    virtual void OnCanvasUpdate() {}
    // Advances the cross-fade.
    void StepCrossFade(float scaledDt, float unscaledDt);
    // Brings the drawn mesh up to date. `clip` (canvas space of `drawCanvas`) is null when
    // unclipped. Returns false when there is nothing to draw.
    bool PrepareDraw(float groupAlpha, const Rect* clip, const Canvas* drawCanvas);
    const std::shared_ptr<Mesh>& drawMesh() const { return mesh_; }
    // The mesh is in canvas space (clipped) rather than in the graphic's space.
    bool drawInCanvasSpace() const { return inCanvasSpace_; }
    void SetDepth(int d) { depth_ = d; }
    // The local vertices of the last rebuild (after OnPopulateMesh).
    const VertexHelper& populated() const { return vh_; }
    // Runs OnPopulateMesh now when the vertices are dirty.
    void Rebuild();

protected:
    Graphic();
    Graphic(const Graphic& other);
    // Fills vh with the graphic's geometry; the default is its rectangle in its colour.
    virtual void OnPopulateMesh(VertexHelper& vh);
    virtual void OnRectTransformDimensionsChange() { SetVerticesDirty(); }
    // Called when the canvas above may have changed.
    virtual void OnCanvasHierarchyChanged() {}

private:
    void Subscribe();
    void Unsubscribe();

    Color color_ = Color::white;
    bool raycastTarget_ = true;
    std::shared_ptr<Material> material_;
    bool verticesDirty_ = true;
    std::uint64_t geometryVersion_ = 1;
    VertexHelper vh_;
    std::shared_ptr<Mesh> mesh_;
    bool inCanvasSpace_ = false;
    int depth_ = -1;
    mutable Ref<Canvas> canvas_;
    mutable bool canvasKnown_ = false;
    EventHandle rectHandle_ = 0;
    Ref<RectTransform> subscribed_;
    Event<> onRebuilt_;

    Color tint_ = Color::white;
    Color tintFrom_ = Color::white;
    Color tintTo_ = Color::white;
    float tintTime_ = 0.0f;
    float tintDuration_ = 0.0f;
    bool tintUnscaled_ = true;

    struct Key {
        std::uint64_t geometry = 0;
        std::uint64_t transform = 0;
        float alpha = -1.0f;
        Color tint;
        bool clipped = false;
        Rect clip;
        const void* canvas = nullptr;
        bool operator==(const Key& o) const;
    };
    Key key_;
    bool hasGeometry_ = false;
};

}  // namespace Engine
