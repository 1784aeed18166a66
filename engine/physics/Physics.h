#pragma once

#include <limits>
#include <span>
#include <vector>

#include "engine/physics/RaycastHit.h"
#include "engine/render/Ray.h"

namespace Engine {

class Collider;

enum class QueryTriggerInteraction { UseGlobal, Ignore, Collide };

// Ray casts against the enabled colliders of active objects, and the trigger contacts,
// checked once per frame (after Start, before Update): a pair of enabled colliders touches
// when their shapes overlap; it is reported when at least one of them is a trigger and at
// least one belongs to a Rigidbody (and they do not belong to the same one). OnTriggerEnter
// and OnTriggerExit reach every ITriggerHandler component on both colliders' objects (and on
// their bodies' objects). A contact also ends, with OnTriggerExit, when one side is disabled,
// deactivated or stops being a trigger pair; when one side is destroyed it ends silently.
class Physics {
public:
    static constexpr int kDefaultRaycastLayers = ~(1 << 2);
    static constexpr int kAllLayers = -1;
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();

    // The nearest hit.
    static bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = kInfinity, int layerMask = kDefaultRaycastLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // Every collider hit (one hit each, the nearest on it), nearest first.
    static std::vector<RaycastHit> RaycastAll(const Ray& ray, float maxDistance = kInfinity,
                                              int layerMask = kDefaultRaycastLayers,
                                              QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // Like RaycastAll into `results` (nearest first), keeping the nearest results.size() hits;
    // returns how many. Allocates nothing.
    static int RaycastNonAlloc(const Ray& ray, std::span<RaycastHit> results, float maxDistance = kInfinity,
                               int layerMask = kDefaultRaycastLayers,
                               QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

    // Whether queries hit triggers when asked with UseGlobal (default true).
    static bool queriesHitTriggers();
    static void SetQueriesHitTriggers(bool v);
    // Whether one-sided mesh triangles are hit from behind too (default false).
    static bool queriesHitBackfaces();
    static void SetQueriesHitBackfaces(bool v);

    // True when the two colliders' shapes overlap now (ignores enabled and trigger flags).
    static bool ComputeOverlap(const Collider& a, const Collider& b);
    // Checks the trigger contacts now (the frame hook calls it once per frame).
    static void UpdateContacts();
    // Forgets every contact (a new App starts with none).
    static void ResetContacts();
};

}  // namespace Engine
