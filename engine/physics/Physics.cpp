/*
 * Answers ray queries against the registered colliders and turns overlaps into trigger enter and
 * exit calls. The three ray queries filter with Accept, cast against each remaining collider and
 * differ only in how they keep the hits. UpdateContacts tests the pairs that involve a trigger,
 * compares them with the pairs stored by the previous call and sends messages for the differences.
 * Its cost grows with triggers times eligible colliders, as no spatial structure narrows the
 * pairs.
 */
#include "engine/physics/Physics.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/TriggerHandler.h"

namespace Engine {
namespace {

// Defaults shared by the ray queries. gHitTriggers matters only when the caller passes UseGlobal;
// an explicit choice overrides it.
bool gHitTriggers = true;
bool gHitBackfaces = false;

// Holds Refs because either collider may be destroyed between two updates or by a handler. a is
// the one with the lower instance ID, matching the order in the map key.
struct Contact {
    Ref<Collider> a;
    Ref<Collider> b;
};

std::map<std::pair<int, int>, Contact>& Contacts() {
    static std::map<std::pair<int, int>, Contact> c;
    return c;
}

bool Accept(const Collider* c, int layerMask, QueryTriggerInteraction triggers) {
    if (!c->isActiveAndEnabled()) return false;
    const int layer = c->gameObject()->layer();
    // Bit number layer of the mask decides: layer 3 with mask 8 gives 8 >> 3 = 1 and passes. The
    // unsigned cast makes a mask of -1 shift in zeros, and the layer must lie in 0 to 31 for the
    // shift to be defined.
    if (((static_cast<unsigned>(layerMask) >> layer) & 1u) == 0) return false;
    if (c->isTrigger()) {
        const bool hit = triggers == QueryTriggerInteraction::Collide ||
                         (triggers == QueryTriggerInteraction::UseGlobal && gHitTriggers);
        if (!hit) return false;
    }
    return true;
}

// Reads pts[0] straight away, so the list must not be empty; PiecesOverlap checks that first.
void Project(const std::vector<Vector3>& pts, const Vector3& axis, float& mn, float& mx) {
    mn = mx = Vector3::Dot(pts[0], axis);
    for (std::size_t i = 1; i < pts.size(); ++i) {
        const float d = Vector3::Dot(pts[i], axis);
        mn = std::min(mn, d);
        mx = std::max(mx, d);
    }
}

bool BoundsTouch(const Bounds& a, const Bounds& b, float eps) {
    const Vector3 amn = a.min(), amx = a.max(), bmn = b.min(), bmx = b.max();
    return amn.x <= bmx.x + eps && bmn.x <= amx.x + eps && amn.y <= bmx.y + eps && bmn.y <= amx.y + eps &&
           amn.z <= bmx.z + eps && bmn.z <= amx.z + eps;
}

// Separating-axis test of two convex point sets; touching counts as overlapping.
bool PiecesOverlap(const ConvexPiece& a, const ConvexPiece& b) {
    if (a.points.empty() || b.points.empty()) return false;
    // The tolerance follows the larger piece, with a floor so that tiny pieces do not end up with
    // none.
    const float scale = std::max({a.bounds.extents.magnitude(), b.bounds.extents.magnitude(), 1e-3f});
    const float eps = scale * 1e-5f;
    if (!BoundsTouch(a.bounds, b.bounds, eps)) return false;
    auto separated = [&](const Vector3& axis) {
        const float m = axis.magnitude();
        // Parallel edges have a zero cross product and give no axis, which must not count as a
        // separation.
        if (m < 1e-9f) return false;
        const Vector3 n = axis / m;
        float amn, amx, bmn, bmx;
        Project(a.points, n, amn, amx);
        Project(b.points, n, bmn, bmx);
        return amx < bmn - eps || bmx < amn - eps;
    };
    // One axis with a gap proves the pieces apart, so each loop can stop there. For two solids
    // with volume, the face normals and the edge cross products are enough to find such an axis if
    // there is one.
    for (const Vector3& n : a.normals)
        if (separated(n)) return false;
    for (const Vector3& n : b.normals)
        if (separated(n)) return false;
    for (const Vector3& ea : a.edges)
        for (const Vector3& eb : b.edges)
            if (separated(Vector3::Cross(ea, eb))) return false;
    // Flat pieces also need the directions inside their plane.
    if (a.normals.size() == 1)
        for (const Vector3& e : a.edges)
            if (separated(Vector3::Cross(a.normals[0], e))) return false;
    // Two triangles side by side in one plane share their normal, and their edge cross products
    // all point along it, so no earlier axis can part them. Crossing the normal with each edge
    // gives the axes within the plane.
    if (b.normals.size() == 1)
        for (const Vector3& e : b.edges)
            if (separated(Vector3::Cross(b.normals[0], e))) return false;
    // Degenerate pieces (segments, points): the edges against the coordinate axes.
    if (a.normals.empty() || b.normals.empty()) {
        // Without a normal the tests above may have had no usable axis, and the pieces would count
        // as touching as soon as their bounds do.
        static const Vector3 kAxes[3] = {Vector3::right, Vector3::up, Vector3::forward};
        for (const Vector3& ax : kAxes) {
            if (separated(ax)) return false;
            for (const Vector3& e : a.edges)
                if (separated(Vector3::Cross(e, ax))) return false;
            for (const Vector3& e : b.edges)
                if (separated(Vector3::Cross(e, ax))) return false;
        }
    }
    return true;
}

void Deliver(GameObject* go, Collider* other, bool enter) {
    if (!go || !go->activeInHierarchy()) return;
    // The handlers are collected before any is called, since a handler may add or remove
    // components on this object. Each Ref is read again just before its call to skip components
    // destroyed by an earlier one.
    std::vector<Ref<Component>> targets;
    for (std::size_t i = 0; i < go->componentCount(); ++i) {
        Component* c = go->componentAt(i);
        if (dynamic_cast<ITriggerHandler*>(c)) targets.emplace_back(c);
    }
    for (auto& r : targets) {
        Component* c = r.Get();
        if (!c) continue;
        auto* h = dynamic_cast<ITriggerHandler*>(c);
        try {
            if (enter) h->OnTriggerEnter(other);
            else h->OnTriggerExit(other);
        } catch (const std::exception& e) {
            // A std::exception from one handler is logged and the remaining handlers still run.
            Log::Exception(e);
        }
    }
}

void Send(Collider* self, Collider* other, bool enter) {
    GameObject* own = self->gameObject();
    Deliver(own, other, enter);
    if (Rigidbody* rb = self->attachedRigidbody()) {
        // The body's object is told as well, so a handler beside the Rigidbody hears about
        // colliders on child objects. The comparison prevents a second delivery when both sit on
        // the same object.
        if (rb->gameObject() != own) Deliver(rb->gameObject(), other, enter);
    }
}

// A collider that stops being eligible, for example by being disabled, drops out of the next set
// of pairs, so its contacts end at the following update.
bool Eligible(const Collider* c) {
    if (!c->isActiveAndEnabled() || c->shape().empty()) return false;
    if (const Rigidbody* rb = c->attachedRigidbody(); rb && !rb->detectCollisions()) return false;
    return true;
}

// A pair needs at least one trigger and at least one body, and two colliders of the same body
// never report each other.
bool PairCounts(const Collider* a, const Collider* b) {
    if (!a->isTrigger() && !b->isTrigger()) return false;
    const Rigidbody* ra = a->attachedRigidbody();
    const Rigidbody* rb = b->attachedRigidbody();
    if (!ra && !rb) return false;
    if (ra && ra == rb) return false;
    return true;
}

// The smaller ID comes first, so the pair gets one key whichever way round it is found: 12 and 7
// give (7, 12).
std::pair<int, int> KeyOf(const Collider* a, const Collider* b) {
    const int x = a->GetInstanceID(), y = b->GetInstanceID();
    return x < y ? std::make_pair(x, y) : std::make_pair(y, x);
}

}  // namespace

bool Physics::queriesHitTriggers() { return gHitTriggers; }
void Physics::SetQueriesHitTriggers(bool v) { gHitTriggers = v; }
bool Physics::queriesHitBackfaces() { return gHitBackfaces; }
void Physics::SetQueriesHitBackfaces(bool v) { gHitBackfaces = v; }

std::vector<RaycastHit> Physics::RaycastAll(const Ray& ray, float maxDistance, int layerMask, QueryTriggerInteraction triggers) {
    std::vector<RaycastHit> hits;
    const std::vector<Collider*> colliders = Collider::all();
    for (Collider* c : colliders) {
        if (!Accept(c, layerMask, triggers)) continue;
        RaycastHit h;
        if (c->Raycast(ray, h, maxDistance, gHitBackfaces)) hits.push_back(h);
    }
    // A stable sort leaves hits at equal distance in collider creation order.
    std::stable_sort(hits.begin(), hits.end(), [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
    return hits;
}

bool Physics::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int layerMask, QueryTriggerInteraction triggers) {
    bool found = false;
    for (Collider* c : Collider::all()) {
        if (!Accept(c, layerMask, triggers)) continue;
        RaycastHit h;
        // hit changes only when something is found, and the strict comparison keeps the
        // earlier-created collider on a tie.
        if (c->Raycast(ray, h, maxDistance, gHitBackfaces) && (!found || h.distance < hit.distance)) {
            hit = h;
            found = true;
        }
    }
    return found;
}

int Physics::RaycastNonAlloc(const Ray& ray, std::span<RaycastHit> results, float maxDistance, int layerMask,
                             QueryTriggerInteraction triggers) {
    // Keeps the nearest hits in `results`, sorted, without allocating.
    if (results.empty()) return 0;
    int n = 0;
    const int cap = static_cast<int>(results.size());
    for (Collider* c : Collider::all()) {
        if (!Accept(c, layerMask, triggers)) continue;
        RaycastHit h;
        if (!c->Raycast(ray, h, maxDistance, gHitBackfaces)) continue;
        // A full buffer accepts only hits nearer than its last. With two slots holding 3 and 7, a
        // hit at 9 is skipped, while one at 5 takes the place of 7 and leaves 3, 5.
        if (n == cap && h.distance >= results[static_cast<std::size_t>(n - 1)].distance) continue;
        int i = n < cap ? n++ : n - 1;
        while (i > 0 && results[static_cast<std::size_t>(i - 1)].distance > h.distance) {
            results[static_cast<std::size_t>(i)] = results[static_cast<std::size_t>(i - 1)];
            --i;
        }
        results[static_cast<std::size_t>(i)] = h;
    }
    return n;
}

bool Physics::ComputeOverlap(const Collider& a, const Collider& b) {
    const ColliderShape& sa = a.shape();
    const ColliderShape& sb = b.shape();
    if (sa.empty() || sb.empty()) return false;
    const float eps = std::max({sa.bounds.extents.magnitude(), sb.bounds.extents.magnitude(), 1e-3f}) * 1e-5f;
    if (!BoundsTouch(sa.bounds, sb.bounds, eps)) return false;
    for (const ConvexPiece& pa : sa.pieces) {
        // Testing each piece against the other shape's whole bounds first spares a large mesh the
        // inner loop for its distant triangles.
        if (!BoundsTouch(pa.bounds, sb.bounds, eps)) continue;
        for (const ConvexPiece& pb : sb.pieces)
            if (PiecesOverlap(pa, pb)) return true;
    }
    return false;
}

void Physics::UpdateContacts() {
    std::vector<Collider*> live;
    std::vector<Collider*> triggers;
    for (Collider* c : Collider::all()) {
        if (!Eligible(c)) continue;
        live.push_back(c);
        if (c->isTrigger()) triggers.push_back(c);
    }
    std::map<std::pair<int, int>, Contact> now;
    for (Collider* t : triggers) {
        for (Collider* c : live) {
            if (c == t) continue;
            // A pair of two triggers is looked at once.
            if (c->isTrigger() && c->GetInstanceID() < t->GetInstanceID()) continue;
            // This cheap check comes before the overlap test, which may have to rebuild shapes and
            // compare many pieces.
            if (!PairCounts(t, c)) continue;
            if (!ComputeOverlap(*t, *c)) continue;
            const auto key = KeyOf(t, c);
            Contact ct;
            ct.a = t->GetInstanceID() < c->GetInstanceID() ? t : c;
            ct.b = t->GetInstanceID() < c->GetInstanceID() ? c : t;
            now.emplace(key, ct);
        }
    }
    auto& before = Contacts();
    std::vector<Contact> ended, began;
    for (auto& [key, ct] : before)
        if (!now.count(key)) ended.push_back(ct);
    for (auto& [key, ct] : now)
        if (!before.count(key)) began.push_back(ct);
    // The new set is stored before any message goes out, so a handler that calls UpdateContacts or
    // ResetContacts works on current pairs while these loops run over their own copies.
    before = std::move(now);
    for (const Contact& ct : ended) {
        Collider* a = ct.a.Get();
        Collider* b = ct.b.Get();
        // If either collider has been destroyed, no exit message is sent to the survivor.
        if (!a || !b) continue;
        Send(a, b, false);
        // The first Send may have destroyed one of the two, so both are read again through their
        // Refs before the raw pointers are reused.
        if (ct.a.Get() && ct.b.Get()) Send(b, a, false);
    }
    for (const Contact& ct : began) {
        Collider* a = ct.a.Get();
        Collider* b = ct.b.Get();
        if (!a || !b) continue;
        Send(a, b, true);
        if (ct.a.Get() && ct.b.Get()) Send(b, a, true);
    }
}

// Forgets the pairs without sending exits; those still overlapping are reported as entered again
// at the next update.
void Physics::ResetContacts() { Contacts().clear(); }

}  // namespace Engine
