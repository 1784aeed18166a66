/*
 * Sizes canvases to their screen or camera, runs layout and gathers the graphics to draw. Each
 * canvas enters a shared registry on construction, and a LateUpdate hook calls UpdateAll over it.
 * A first pass fits and lays out the root canvases; a second lets each drawing canvas walk its
 * hierarchy and record draw entries, which need the finished layout. Submit later turns those
 * entries into draw list items. Nested canvases that don't override sorting leave their graphics
 * to a canvas above them.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/math/Mathf.h"
#include "engine/math/Quaternion.h"
#include "engine/render/Camera.h"
#include "engine/render/DrawList.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Screen.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/LayoutInterfaces.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/RectTransform.h"

namespace Engine {
namespace {

// A function-local static exists from its first use, so a canvas can register whatever the order
// of static initialisation. The pointers are not owned; the destructor removes them.
std::vector<Canvas*>& Registry() {
    static std::vector<Canvas*> r;
    return r;
}

int gNextRenderOrder = 0;

const bool kInstalled = [] {
    App::RegisterSystem("canvas", [](App& app) {
        app.AddFrameHook(FramePhase::LateUpdate, [] { Canvas::UpdateAll(Time::deltaTime(), Time::unscaledDeltaTime()); }, 1000);
    });
    return true;
}();

Rect Intersect(const Rect& a, const Rect& b) {
    const float x0 = std::max(a.xMin(), b.xMin()), y0 = std::max(a.yMin(), b.yMin());
    const float x1 = std::min(a.xMax(), b.xMax()), y1 = std::min(a.yMax(), b.yMax());
    return Rect::MinMaxRect(x0, y0, std::max(x0, x1), std::max(y0, y1));
}

// Adds parents before their children, an order RunLayout relies on. Inactive branches and disabled
// behaviours are left out, and a component with both interfaces lands in both lists.
void CollectLayout(Transform* t, std::vector<ILayoutElement*>& elements, std::vector<ILayoutController*>& controllers) {
    GameObject* go = t->gameObject();
    if (!go->activeInHierarchy()) return;
    for (std::size_t i = 0; i < go->componentCount(); ++i) {
        Component* c = go->componentAt(i);
        if (auto* b = dynamic_cast<Behaviour*>(c); b && !b->isActiveAndEnabled()) continue;
        if (auto* e = dynamic_cast<ILayoutElement*>(c)) elements.push_back(e);
        if (auto* l = dynamic_cast<ILayoutController*>(c)) controllers.push_back(l);
    }
    for (Transform* child : t->children()) CollectLayout(child, elements, controllers);
}

}  // namespace

Canvas::Canvas() {
    (void)kInstalled;
    Registry().push_back(this);
}

// A copy has to register itself as well, or UpdateAll would never visit it. Draw entries are not
// copied; the next build fills them.
Canvas::Canvas(const Canvas& other)
    : Renderer(other),
      renderMode_(other.renderMode_),
      worldCamera_(other.worldCamera_),
      planeDistance_(other.planeDistance_),
      overrideSorting_(other.overrideSorting_),
      scaleFactor_(other.scaleFactor_),
      referencePixelsPerUnit_(other.referencePixelsPerUnit_) {
    Registry().push_back(this);
}

Canvas::~Canvas() {
    auto& r = Registry();
    r.erase(std::remove(r.begin(), r.end(), this), r.end());
}

const std::vector<Canvas*>& Canvas::all() { return Registry(); }

RectTransform* Canvas::rectTransform() const { return dynamic_cast<RectTransform*>(transform()); }

// Looks at whether ancestor canvases are enabled, so disabling the outer canvas turns a nested one
// into a root.
bool Canvas::isRootCanvas() const {
    for (Transform* t = transform()->parent(); t; t = t->parent()) {
        for (Canvas* c : t->gameObject()->GetComponents<Canvas>())
            if (c->enabled()) return false;
    }
    return true;
}

// Keeps overwriting the result on the way up, so the topmost enabled canvas wins; with none above,
// it is this canvas.
Canvas* Canvas::rootCanvas() const {
    Canvas* root = const_cast<Canvas*>(this);
    for (Transform* t = transform()->parent(); t; t = t->parent()) {
        for (Canvas* c : t->gameObject()->GetComponents<Canvas>())
            if (c->enabled()) root = c;
    }
    return root;
}

// Finds the nearest enabled canvas, starting with this one, that overrides sorting or is a root.
// With root > A (overriding) > B (not overriding), B's graphics are drawn by A.
Canvas* Canvas::drawingCanvas() const {
    const Canvas* c = this;
    for (Transform* t = transform(); t; t = t->parent()) {
        for (Canvas* cv : t->gameObject()->GetComponents<Canvas>()) {
            if (!cv->enabled()) continue;
            c = cv;
            if (cv->overrideSorting_ || cv->isRootCanvas()) return cv;
        }
    }
    return const_cast<Canvas*>(c);
}

// Null means that no camera is involved: overlay mode, or camera mode without a live camera. World
// space falls back to the main camera.
Camera* Canvas::eventCamera() const {
    const Canvas* root = rootCanvas();
    switch (root->renderMode_) {
        case RenderMode::ScreenSpaceOverlay: return nullptr;
        case RenderMode::ScreenSpaceCamera: return root->worldCamera_.Get();
        case RenderMode::WorldSpace: return root->worldCamera_.Get() ? root->worldCamera_.Get() : Camera::main();
    }
    return nullptr;
}

Rect Canvas::pixelRect() const {
    const Canvas* root = rootCanvas();
    if (root->renderMode_ == RenderMode::ScreenSpaceCamera) {
        if (const Camera* cam = root->worldCamera_.Get()) return cam->pixelRect();
    }
    return Rect(0, 0, static_cast<float>(Screen::width()), static_cast<float>(Screen::height()));
}

// Camera mode without a live camera counts as overlay, matching the branch UpdateRoot takes then.
bool Canvas::isScreenOverlay() const {
    const Canvas* root = rootCanvas();
    return root->renderMode_ == RenderMode::ScreenSpaceOverlay ||
           (root->renderMode_ == RenderMode::ScreenSpaceCamera && !root->worldCamera_.Get());
}

// Takes a fresh number on each enable, so a canvas that is enabled again ranks after those
// numbered earlier.
void Canvas::OnEnable() { renderOrder_ = gNextRenderOrder++; }

void Canvas::OnTransformParentChanged() { renderOrder_ = gNextRenderOrder++; }

// Drives the root's rectangle from its pixel area, overwriting the transform. World-space canvases
// keep theirs. For 1920 x 1080 pixels and a scale factor of 2, the size becomes 960 x 540 units
// and, without a camera, the scale is 2 and the position (960, 540).
void Canvas::UpdateRoot() {
    RectTransform* rt = rectTransform();
    if (!rt) return;
    if (renderMode_ == RenderMode::WorldSpace) return;
    const Rect px = pixelRect();
    // The first enabled scaler decides; without one the stored factor stays.
    for (CanvasScaler* s : GetComponents<CanvasScaler>()) {
        if (!s->isActiveAndEnabled()) continue;
        scaleFactor_ = s->ComputeScaleFactor(px.width, px.height, scaleFactor_);
        referencePixelsPerUnit_ = s->referencePixelsPerUnit();
        break;
    }
    const float sf = scaleFactor_ > 0.0f ? scaleFactor_ : 1.0f;
    const Vector2 size(px.width / sf, px.height / sf);
    rt->SetAnchors(Vector2::zero, Vector2::zero);
    rt->SetPivot(Vector2(0.5f, 0.5f));
    rt->SetSizeDelta(size);
    Camera* cam = renderMode_ == RenderMode::ScreenSpaceCamera ? worldCamera_.Get() : nullptr;
    if (!cam) {
        rt->SetPosition(Vector3(px.x + px.width * 0.5f, px.y + px.height * 0.5f, 0.0f));
        rt->SetRotation(Quaternion::identity);
        rt->SetLocalScale(Vector3(sf, sf, sf));
        return;
    }
    Transform* ct = cam->transform();
    const float d = planeDistance_;
    // Height of the camera's view at the plane distance. An orthographic size of 5 gives 10 world
    // units, so a canvas 540 units high is scaled by 10 / 540, about 0.0185, and fills the view
    // vertically.
    const float worldHeight = cam->orthographic() ? cam->orthographicSize() * 2.0f
                                                  : 2.0f * d * std::tan(cam->fieldOfView() * 0.5f * Mathf::Deg2Rad);
    const float s = size.y > 0.0f ? worldHeight / size.y : 1.0f;
    // The canvas centre sits on the centre of the camera's view.
    const Vector3 centre = cam->ViewportToWorldPoint(Vector3(0.5f, 0.5f, d));
    rt->SetPosition(centre);
    rt->SetRotation(ct->rotation());
    rt->SetLocalScale(Vector3(s, s, s));
}

void Canvas::RunLayout() {
    std::vector<ILayoutElement*> elements;
    std::vector<ILayoutController*> controllers;
    CollectLayout(transform(), elements, controllers);
    // The gathered sizes serve the controllers, so without any there is nothing to compute.
    if (controllers.empty()) return;
    // Sizes are gathered from the leaves up, then applied from the root down; width first,
    // because heights may depend on widths (wrapped text).
    for (auto it = elements.rbegin(); it != elements.rend(); ++it) (*it)->CalculateLayoutInputHorizontal();
    for (ILayoutController* c : controllers) c->SetLayoutHorizontal();
    for (auto it = elements.rbegin(); it != elements.rend(); ++it) (*it)->CalculateLayoutInputVertical();
    for (ILayoutController* c : controllers) c->SetLayoutVertical();
}

// Alpha and clip go down by value, so a group or mask affects its own subtree but not its
// siblings. Depth is shared by reference and keeps counting through the whole walk, parents before
// children.
void Canvas::Walk(Transform* t, float alpha, bool clipped, const Rect& clip, int& depth, float scaledDt, float unscaledDt) {
    GameObject* go = t->gameObject();
    if (!go->activeInHierarchy()) return;
    // One pass over the components: groups and masks apply before the graphics of the object.
    Rect c = clip;
    bool isClipped = clipped;
    const std::size_t n = go->componentCount();
    for (std::size_t i = 0; i < n; ++i) {
        Component* comp = go->componentAt(i);
        // The starting canvas is exempt, or an overriding canvas would reject its own subtree.
        if (t != transform()) {
            if (auto* cv = dynamic_cast<Canvas*>(comp); cv && cv->enabled() && cv->overrideSorting_) return;  // drawn by that canvas
        }
        if (auto* g = dynamic_cast<CanvasGroup*>(comp)) {
            // Nested groups multiply: 0.5 inside 0.5 gives 0.25, while a group that ignores its
            // parents gives its own 0.5.
            if (g->enabled()) alpha = g->ignoreParentGroups() ? g->alpha() : alpha * g->alpha();
        } else if (auto* m = dynamic_cast<RectMask2D*>(comp)) {
            if (!m->isActiveAndEnabled()) continue;
            // The rectangle is taken in this canvas's space so that nested masks can be
            // intersected. The first mask replaces the incoming clip, which holds no meaningful
            // area until then.
            const Rect r = m->RectIn(transform());
            c = isClipped ? Intersect(c, r) : r;
            isClipped = true;
        }
    }
    for (std::size_t i = 0; i < go->componentCount(); ++i) {
        auto* g = dynamic_cast<Graphic*>(go->componentAt(i));
        if (!g || !g->isActiveAndEnabled()) continue;
        g->StepCrossFade(scaledDt, unscaledDt);
        g->OnCanvasUpdate();
        g->SetDepth(depth++);
        // Recorded before PrepareDraw, so an active graphic that draws nothing this time still
        // gets a depth and a place in the list.
        graphics_.emplace_back(g);
        if (!g->PrepareDraw(alpha, isClipped ? &c : nullptr, this)) continue;
        DrawEntry e;
        e.graphic = g;
        e.mesh = g->drawMesh();
        e.material = g->materialForRendering();
        e.canvasSpace = g->drawInCanvasSpace();
        e.clipped = isClipped;
        e.clip = c;
        if (e.material) entries_.push_back(std::move(e));
    }
    const auto kids = t->children();
    for (Transform* child : kids) Walk(child, alpha, isClipped, c, depth, scaledDt, unscaledDt);
}

// Starts with the alpha of the groups above, as a nested canvas is walked apart from its parents.
// It starts at the parent because Walk applies a group on the canvas object itself. Clipping
// starts afresh, so masks above don't reach in.
void Canvas::BuildEntries(float scaledDt, float unscaledDt) {
    entries_.clear();
    graphics_.clear();
    int depth = 0;
    float alpha = 1.0f;
    if (Transform* p = transform()->parent()) alpha = CanvasGroup::EffectiveAlpha(p);
    Walk(transform(), alpha, false, Rect(), depth, scaledDt, unscaledDt);
}

// Brings one canvas up to date outside the frame hook. Zero time steps keep cross fades from
// advancing, and the root is built too when another canvas does the drawing.
void Canvas::EnsureUpdated() {
    Canvas* root = rootCanvas();
    if (!root->isActiveAndEnabled()) return;
    try {
        root->UpdateRoot();
        root->RunLayout();
        Canvas* draw = drawingCanvas();
        draw->BuildEntries(0.0f, 0.0f);
        if (draw != root && root->isActiveAndEnabled()) root->BuildEntries(0.0f, 0.0f);
    } catch (const std::exception& e) {
        Log::Exception(e);
    }
}

void Canvas::UpdateAll(float scaledDt, float unscaledDt) {
    // Layout and graphic callbacks may create or destroy canvases, which would upset iteration
    // over the registry. The snapshot of Refs avoids that and gives null for those destroyed
    // meanwhile.
    const std::vector<Ref<Canvas>> canvases(Registry().begin(), Registry().end());
    for (const auto& r : canvases) {
        Canvas* c = r.Get();
        if (!c || !c->isActiveAndEnabled() || !c->isRootCanvas()) continue;
        // Caught per canvas, so one that throws doesn't stop the others.
        try {
            c->UpdateRoot();
            c->RunLayout();
        } catch (const std::exception& e) {
            Log::Exception(e);
        }
    }
    // A separate pass, so that all roots have had their layout before any graphic is prepared.
    for (const auto& r : canvases) {
        Canvas* c = r.Get();
        if (!c || !c->isActiveAndEnabled() || c->drawingCanvas() != c) continue;
        try {
            c->BuildEntries(scaledDt, unscaledDt);
        } catch (const std::exception& e) {
            Log::Exception(e);
        }
    }
}

void Canvas::ForceUpdateCanvases() { UpdateAll(0.0f, 0.0f); }

// Starts from a corner instead of an empty box at the origin, which would wrongly be included.
Bounds Canvas::bounds() const {
    const RectTransform* rt = rectTransform();
    if (!rt) return Bounds(transform()->position(), Vector3::zero);
    const auto c = rt->GetWorldCorners();
    Bounds b(c[0], Vector3::zero);
    for (const Vector3& v : c) b.Encapsulate(v);
    return b;
}

// Canvases drawn by another submit nothing. In camera mode other cameras are refused; without a
// live camera, each caller gets the entries.
void Canvas::Submit(DrawList& list, const Camera* camera) {
    if (drawingCanvas() != this) return;
    const Canvas* root = rootCanvas();
    if (root->renderMode_ == RenderMode::ScreenSpaceCamera) {
        const Camera* cam = root->worldCamera_.Get();
        if (cam && camera != cam) return;
    }
    const Matrix4x4& canvasMatrix = transform()->localToWorldMatrix();
    int order = 0;
    for (const DrawEntry& e : entries_) {
        // A graphic may have died since the entries were built; its Ref then gives null.
        Graphic* g = e.graphic.Get();
        if (!g || !e.mesh || !e.material) continue;
        // Meshes already in canvas space must not get the graphic's own transform on top.
        const Matrix4x4& model = e.canvasSpace ? canvasMatrix : g->transform()->localToWorldMatrix();
        list.Add(e.mesh.get(), 0, e.material.get(), model, order++);
    }
}

}  // namespace Engine
