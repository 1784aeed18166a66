#pragma once

#include <memory>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/math/Rect.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"

namespace Engine {

class Camera;
class Graphic;
class Material;
class Mesh;
class RectTransform;

enum class RenderMode { ScreenSpaceOverlay = 0, ScreenSpaceCamera = 1, WorldSpace = 2 };

// The root of a tree of UI elements (its object needs a RectTransform). A root canvas sizes
// itself to the screen divided by scaleFactor: drawn over everything in screen pixels
// (overlay), or placed planeDistance in front of worldCamera filling its view (camera mode,
// drawn only by that camera and sorted with its other renderers). A world-space canvas keeps
// the placement it is given. The graphics below are drawn in hierarchy order at the canvas's
// sortingOrder; a nested canvas with overrideSorting draws its branch at its own order.
//
// Once per frame (after LateUpdate) every canvas runs its scaler, its layout groups and the
// rebuild of changed graphics; ForceUpdateCanvases does the same at once.
class Canvas : public Renderer {
public:
    Canvas();
    Canvas(const Canvas& other);
    ~Canvas() override;
    ENGINE_CLONEABLE(Canvas)

    RenderMode renderMode() const { return renderMode_; }
    void SetRenderMode(RenderMode m) { renderMode_ = m; }
    Camera* worldCamera() const { return worldCamera_.Get(); }
    void SetWorldCamera(Camera* c) { worldCamera_ = c; }
    float planeDistance() const { return planeDistance_; }
    void SetPlaneDistance(float d) { planeDistance_ = d; }
    bool overrideSorting() const { return overrideSorting_; }
    void SetOverrideSorting(bool v) { overrideSorting_ = v; }
    float scaleFactor() const { return scaleFactor_; }
    void SetScaleFactor(float s) { scaleFactor_ = s > 0.0f ? s : scaleFactor_; }
    float referencePixelsPerUnit() const { return referencePixelsPerUnit_; }
    void SetReferencePixelsPerUnit(float v) { referencePixelsPerUnit_ = v; }

    bool isRootCanvas() const;
    Canvas* rootCanvas() const;
    // The canvas that draws this one's graphics (itself when root or overriding).
    Canvas* drawingCanvas() const;
    // Order in which root canvases were enabled (later draws later among equals).
    int renderOrder() const { return renderOrder_; }
    // The camera events and drawing go through (nullptr for overlays).
    Camera* eventCamera() const;
    // Pixel rectangle of the screen or camera it covers.
    Rect pixelRect() const;
    RectTransform* rectTransform() const;

    struct DrawEntry {
        Ref<Graphic> graphic;
        std::shared_ptr<Mesh> mesh;
        std::shared_ptr<Material> material;
        bool canvasSpace = false;
        bool clipped = false;
        Rect clip;
    };
    // The graphics drawn by this canvas in the last update, in drawing order.
    const std::vector<DrawEntry>& drawEntries() const { return entries_; }
    // Every active graphic this canvas walked in the last update, in drawing order (also
    // those without geometry), for ray casts.
    const std::vector<Ref<Graphic>>& graphics() const { return graphics_; }
    // Brings this canvas (its root's size, layout and graphics) up to date now.
    void EnsureUpdated();

    static void ForceUpdateCanvases();
    static const std::vector<Canvas*>& all();

    Bounds bounds() const override;
    void Submit(DrawList& list, const Camera* camera) override;
    bool isScreenOverlay() const override;
    bool cullable() const override { return false; }

    void OnEnable() override;
    void OnTransformParentChanged() override;

    // The frame update of all canvases: dt advances colour fades.
    static void UpdateAll(float scaledDt, float unscaledDt);

private:
    void UpdateRoot();
    void RunLayout();
    void BuildEntries(float scaledDt, float unscaledDt);
    void Walk(Transform* t, float alpha, bool clipped, const Rect& clip, int& depth, float scaledDt, float unscaledDt);

    RenderMode renderMode_ = RenderMode::ScreenSpaceOverlay;
    Ref<Camera> worldCamera_;
    float planeDistance_ = 100.0f;
    bool overrideSorting_ = false;
    float scaleFactor_ = 1.0f;
    float referencePixelsPerUnit_ = 100.0f;
    int renderOrder_ = 0;
    std::vector<DrawEntry> entries_;
    std::vector<Ref<Graphic>> graphics_;
    std::uint64_t updatedFrame_ = ~std::uint64_t{0};
};

}  // namespace Engine
