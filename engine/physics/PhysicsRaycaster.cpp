/*
 * Turns a pointer position into a physics ray and appends a result to the event system's list for
 * each collider it meets. Raycast asks ComputeRayAndDistance for the ray and its length, queries
 * Physics through the scratch list hits_, then converts the surviving hits. The camera from
 * eventCamera drives everything: viewport, ray, length, depth and layer mask.
 */
#include "engine/physics/PhysicsRaycaster.h"

#include <span>

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"

namespace Engine {

// The cached camera and the scratch hits are left out, so a clone looks up the camera on its own
// object instead of keeping the source's.
PhysicsRaycaster::PhysicsRaycaster(const PhysicsRaycaster& other)
    : BaseRaycaster(other), eventMask_(other.eventMask_), maxRayIntersections_(other.maxRayIntersections_) {}

Camera* PhysicsRaycaster::eventCamera() const {
    // The cache holds only a camera found on this object; the main camera is asked for on each
    // call, so a change of main camera takes effect at once.
    if (Camera* c = camera_.Get()) return c;
    if (Camera* own = GetComponent<Camera>()) {
        camera_ = own;
        return own;
    }
    return Camera::main();
}

int PhysicsRaycaster::depth() const {
    const Camera* c = eventCamera();
    // The cast drops the fraction, so camera depths 1.2 and 1.9 both give 1.
    return c ? static_cast<int>(c->depth()) : 0xFFFFFF;
}

int PhysicsRaycaster::finalEventMask() const {
    const Camera* c = eventCamera();
    // The default event mask has every bit set and leaves the culling mask unchanged; culling
    // 0b0110 with event mask 0b0011 gives 0b0010.
    return c ? (c->cullingMask() & eventMask_) : kNoEventMaskSet;
}

bool PhysicsRaycaster::ComputeRayAndDistance(const PointerEventData& eventData, Ray& ray, float& distance) const {
    const Camera* cam = eventCamera();
    if (!cam) return false;
    const Rect px = cam->pixelRect();
    const Vector2 p = eventData.position;
    // The edges count as inside. On failure neither output is written, so callers must test the
    // result first.
    if (p.x < px.xMin() || p.y < px.yMin() || p.x > px.xMax() || p.y > px.yMax()) return false;
    ray = cam->ScreenPointToRay(Vector3(p.x, p.y, 0.0f));
    distance = cam->farClipPlane() - cam->nearClipPlane();
    return true;
}

void PhysicsRaycaster::Raycast(const PointerEventData& eventData, std::vector<RaycastResult>& results) {
    Ray ray;
    float distance = 0.0f;
    if (!ComputeRayAndDistance(eventData, ray, distance)) return;
    if (maxRayIntersections_ == 0) {
        hits_ = Physics::RaycastAll(ray, distance, finalEventMask());
    } else {
        // The span's size is the hit limit, so the list is first grown to it and then cut to the
        // count returned; with a limit of 4 and 2 hits, the 2 leftover entries are never read.
        hits_.resize(static_cast<std::size_t>(maxRayIntersections_));
        const int n = Physics::RaycastNonAlloc(ray, std::span<RaycastHit>(hits_), distance, finalEventMask());
        hits_.resize(static_cast<std::size_t>(n));
    }
    for (const RaycastHit& h : hits_) {
        Collider* c = h.collider.Get();
        if (!c) continue;
        RaycastResult r;
        r.gameObject = c->gameObject();
        r.module = this;
        r.distance = h.distance;
        r.worldPosition = h.point;
        r.worldNormal = h.normal;
        r.screenPosition = eventData.position;
        // Numbering continues from what the list already holds: after 3 earlier results, the first
        // one added here gets index 3.
        r.index = static_cast<int>(results.size());
        results.push_back(r);
    }
}

}  // namespace Engine
