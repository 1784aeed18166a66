/*
 * Answers a pointer position with the graphics of one canvas that lie under it, appended to the
 * caller's list front to back. A raycast gathers candidates into hits_, sorts them by depth, then
 * drops those turned away or behind the ray and turns the rest into results. The cached canvas
 * lookup is shared by the other queries, which all start from canvas() and cope with null.
 */
#include "engine/ui/GraphicRaycaster.h"

#include <algorithm>
#include <climits>

#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"

namespace Engine {

// Leaves canvas_ and hits_ empty, so a clone looks up the canvas on its own game object.
GraphicRaycaster::GraphicRaycaster(const GraphicRaycaster& other)
    : BaseRaycaster(other), ignoreReversedGraphics_(other.ignoreReversedGraphics_) {}

Canvas* GraphicRaycaster::canvas() const {
    // The cached canvas counts only while it sits on this same game object; otherwise it is looked
    // up again.
    if (Canvas* c = canvas_.Get(); c && c->gameObject() == gameObject()) return c;
    canvas_ = GetComponent<Canvas>();
    return canvas_.Get();
}

Camera* GraphicRaycaster::eventCamera() const {
    const Canvas* c = canvas();
    return c ? c->eventCamera() : nullptr;
}

int GraphicRaycaster::sortOrderPriority() const {
    const Canvas* c = canvas();
    if (c && c->isScreenOverlay()) return c->drawingCanvas()->sortingOrder();
    // INT_MIN puts a canvas that is not an overlay below overlays with any higher order.
    return INT_MIN;
}

int GraphicRaycaster::renderOrderPriority() const {
    const Canvas* c = canvas();
    if (c && c->isScreenOverlay()) return c->rootCanvas()->renderOrder();
    return INT_MIN;
}

const BaseRaycaster* GraphicRaycaster::rootRaycaster() const {
    const Canvas* c = canvas();
    if (!c) return this;
    if (const GraphicRaycaster* r = c->rootCanvas()->GetComponent<GraphicRaycaster>()) return r;
    return this;
}

void GraphicRaycaster::Raycast(const PointerEventData& eventData, std::vector<RaycastResult>& results) {
    Canvas* c = canvas();
    if (!c || !c->isActiveAndEnabled()) return;
    c->EnsureUpdated();
    Camera* cam = eventCamera();
    const Vector2 p = eventData.position;
    const Rect view = c->pixelRect();
    if (p.x < view.xMin() || p.y < view.yMin() || p.x > view.xMax() || p.y > view.yMax()) return;

    Canvas* draw = c->drawingCanvas();
    hits_.clear();
    for (const auto& ref : draw->graphics()) {
        Graphic* g = ref.Get();
        if (!g || !g->isActiveAndEnabled() || g->depth() < 0 || !g->raycastTarget()) continue;
        // Nested canvases can share one drawing canvas, so its list may hold graphics that belong
        // to others.
        if (g->canvas() != c) continue;  // another canvas's raycaster answers for it
        const RectTransform* rt = g->rectTransform();
        if (!rt || !RectTransformUtility::RectangleContainsScreenPoint(rt, p, cam)) continue;
        if (!g->Raycast(p, cam)) continue;
        hits_.push_back({g, g->depth()});
    }
    // The stable sort keeps list order for equal depths.
    std::stable_sort(hits_.begin(), hits_.end(), [](const Hit& a, const Hit& b) { return a.depth > b.depth; });

    const Ray ray = RectTransformUtility::ScreenPointToRay(cam, p);
    const bool overlay = c->isScreenOverlay();
    for (const Hit& h : hits_) {
        const Transform* t = h.graphic->transform();
        const Vector3 fwd = t->forward();
        if (ignoreReversedGraphics_) {
            const Vector3 dir = cam && !overlay ? cam->transform()->forward() : Vector3::forward;
            // A graphic seen exactly edge-on gives 0 and is skipped too.
            if (Vector3::Dot(fwd, dir) <= 0.0f) continue;
        }
        float distance = 0.0f;
        if (!overlay && cam) {
            const float denom = Vector3::Dot(fwd, ray.direction);
            if (denom == 0.0f) continue;
            // Distance along the ray to the graphic's plane: with the origin at z -10, the graphic
            // at z 0 and both directions (0,0,1), it is 10 / 1 = 10. A zero denom means the ray
            // runs parallel to the plane.
            distance = Vector3::Dot(fwd, t->position() - ray.origin) / denom;
            if (distance < 0.0f) continue;
        }
        RaycastResult r;
        r.gameObject = h.graphic->gameObject();
        r.module = this;
        r.distance = distance;
        r.screenPosition = p;
        // Counts on from results already in the list: with 3 there, the first hit gets index 3.
        r.index = static_cast<int>(results.size());
        r.depth = h.depth;
        r.sortingLayer = 0;
        r.sortingOrder = draw->sortingOrder();
        r.worldPosition = ray.origin + ray.direction * distance;
        r.worldNormal = -fwd;
        results.push_back(r);
    }
}

}  // namespace Engine
