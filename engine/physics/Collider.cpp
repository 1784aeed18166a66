/*
 * Keeps the list of existing colliders and turns each one's local geometry into cached world-space
 * data. shape() does the main work: it asks the subclass for vertices and triangles, transforms
 * them, derives normals and splits the result into convex pieces for contact tests. Raycast and
 * bounds() both go through it, so the first query after a change pays for the rebuild. Static
 * initialisation also registers the physics system, which checks contacts ahead of each frame's
 * update.
 */
#include "engine/physics/Collider.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"

namespace Engine {
namespace {

// A function-local static is built on first use, so it exists even for a collider constructed
// during static initialisation elsewhere.
std::vector<Collider*>& Registry() {
    static std::vector<Collider*> r;
    return r;
}

// Adds v as a unit vector unless it is near zero or parallel to one already held. Opposite
// directions count as equal because a separating axis and its negative give the same test; the 12
// triangles of a box thus leave 3 normals.
void AddDirection(std::vector<Vector3>& list, const Vector3& v) {
    const float m = v.magnitude();
    if (m < 1e-12f) return;
    const Vector3 d = v / m;
    for (const Vector3& e : list)
        if (std::fabs(Vector3::Dot(e, d)) > 0.99999f) return;
    list.push_back(d);
}

Bounds BoundsOf(const std::vector<Vector3>& pts) {
    if (pts.empty()) return Bounds();
    Vector3 mn = pts[0], mx = pts[0];
    for (const Vector3& p : pts) {
        mn = Vector3::Min(mn, p);
        mx = Vector3::Max(mx, p);
    }
    Bounds b;
    b.SetMinMax(mn, mx);
    return b;
}

// Contacts are checked once per frame wherever colliders exist.
const bool kInstalled = [] {
    App::RegisterSystem("physics", [](App& app) {
        // Contacts live in a static map, so pairs left there are dropped before the per-frame hook
        // is added.
        Physics::ResetContacts();
        app.AddFrameHook(FramePhase::PreUpdate, [] { Physics::UpdateContacts(); }, 100);
    });
    return true;
}();

}  // namespace

Collider::Collider() {
    (void)kInstalled;
    Registry().push_back(this);
}

// The copy registers itself too and starts with unset cache versions, so it builds its own world
// shape instead of taking over the other's.
Collider::Collider(const Collider& other) : Behaviour(other), isTrigger_(other.isTrigger_) { Registry().push_back(this); }

Collider::~Collider() {
    auto& r = Registry();
    // std::remove keeps the remaining colliders in order, which the creation order of all()
    // depends on.
    r.erase(std::remove(r.begin(), r.end(), this), r.end());
}

// This is the live list, not a copy: creating or destroying a collider while looping over it
// invalidates the iteration.
const std::vector<Collider*>& Collider::all() { return Registry(); }

// The search starts at the collider's own object and climbs, so the nearest body wins when several
// ancestors have one.
Rigidbody* Collider::attachedRigidbody() const {
    for (Transform* t = transform(); t; t = t->parent())
        if (Rigidbody* rb = t->gameObject()->GetComponent<Rigidbody>()) return rb;
    return nullptr;
}

const ColliderShape& Collider::shape() const {
    const Transform* t = transform();
    const std::uint64_t tv = t ? t->version() : 0;
    const std::uint64_t sv = shapeVersion();
    // Both versions must match for the cached shape to be reused. The returned reference points at
    // world_, so a later rebuild changes what the caller sees through it.
    if (tv == cachedTransform_ && sv == cachedShape_) return world_;
    cachedTransform_ = tv;
    cachedShape_ = sv;

    ColliderShape local;
    BuildLocalShape(local);
    ColliderShape& w = world_;
    w = ColliderShape();
    w.solid = local.solid;
    w.triangles = std::move(local.triangles);
    const Matrix4x4 m = t ? t->localToWorldMatrix() : Matrix4x4::identity;
    w.vertices.reserve(local.vertices.size());
    for (const Vector3& v : local.vertices) w.vertices.push_back(m.MultiplyPoint3x4(v));
    // Drop triangles that point outside the vertices.
    {
        std::vector<std::uint32_t> ok;
        ok.reserve(w.triangles.size());
        // Later loops index the vertices without checks and rely on this pass. An incomplete
        // triple at the end is dropped as well.
        for (std::size_t i = 0; i + 2 < w.triangles.size(); i += 3) {
            const std::uint32_t a = w.triangles[i], b = w.triangles[i + 1], c = w.triangles[i + 2];
            if (a >= w.vertices.size() || b >= w.vertices.size() || c >= w.vertices.size()) continue;
            ok.insert(ok.end(), {a, b, c});
        }
        w.triangles = std::move(ok);
    }
    w.bounds = BoundsOf(w.vertices);
    if (w.vertices.empty()) w.bounds = Bounds(t ? t->position() : Vector3::zero, Vector3::zero);

    // The mean of the vertices lies within a convex shape, which makes it a reference point for
    // telling outward from inward normals.
    Vector3 centroid;
    for (const Vector3& v : w.vertices) centroid += v;
    if (!w.vertices.empty()) centroid /= static_cast<float>(w.vertices.size());

    const std::size_t triCount = w.triangles.size() / 3;
    w.faceNormals.resize(triCount);
    // A solid shape is flat when every vertex lies in the plane of its first real triangle.
    bool flat = w.solid;
    Vector3 planeN;
    Vector3 planeP;
    bool havePlane = false;
    for (std::size_t i = 0; i < triCount; ++i) {
        const Vector3& a = w.vertices[w.triangles[i * 3]];
        const Vector3& b = w.vertices[w.triangles[i * 3 + 1]];
        const Vector3& c = w.vertices[w.triangles[i * 3 + 2]];
        Vector3 n = Vector3::Cross(b - a, c - a);
        const float len = n.magnitude();
        // Triangles without area get a zero normal but keep their slot, so faceNormals stays
        // parallel to the triangle list.
        n = len > 1e-20f ? n / len : Vector3::zero;
        if (w.solid && len > 1e-20f) {
            // A normal pointing towards the centroid is flipped. For a unit box at the origin,
            // corners 1, 5, 7 of the +x face give (-1, 0, 0); the triangle's centre has x = 0.5,
            // the dot product is -0.5, and the normal becomes (1, 0, 0).
            if (Vector3::Dot(n, (a + b + c) / 3.0f - centroid) < 0.0f) n = -n;
            if (!havePlane) {
                planeN = n;
                planeP = a;
                havePlane = true;
            }
        }
        w.faceNormals[i] = n;
    }
    if (flat && havePlane) {
        // The tolerance grows with the shape, since rounding error does too: extents of length 10
        // allow a vertex to be 0.0001 off the plane.
        const float scale = std::max(w.bounds.extents.magnitude(), 1e-6f);
        for (const Vector3& v : w.vertices) {
            if (std::fabs(Vector3::Dot(v - planeP, planeN)) > scale * 1e-5f) {
                flat = false;
                break;
            }
        }
    }
    w.flat = flat && havePlane;

    if (w.solid) {
        // A solid is one piece holding all its points, with normals and edge directions gathered
        // from every triangle.
        ConvexPiece p;
        p.points = w.vertices;
        for (std::size_t i = 0; i < triCount; ++i) {
            AddDirection(p.normals, w.faceNormals[i]);
            const Vector3& a = w.vertices[w.triangles[i * 3]];
            const Vector3& b = w.vertices[w.triangles[i * 3 + 1]];
            const Vector3& c = w.vertices[w.triangles[i * 3 + 2]];
            AddDirection(p.edges, b - a);
            AddDirection(p.edges, c - b);
            AddDirection(p.edges, a - c);
        }
        p.bounds = w.bounds;
        if (!p.points.empty()) w.pieces.push_back(std::move(p));
    } else {
        // An open surface may be concave, which a convex test cannot handle as a whole, so each
        // triangle becomes its own piece.
        w.pieces.reserve(triCount);
        for (std::size_t i = 0; i < triCount; ++i) {
            ConvexPiece p;
            const Vector3& a = w.vertices[w.triangles[i * 3]];
            const Vector3& b = w.vertices[w.triangles[i * 3 + 1]];
            const Vector3& c = w.vertices[w.triangles[i * 3 + 2]];
            p.points = {a, b, c};
            AddDirection(p.normals, w.faceNormals[i]);
            AddDirection(p.edges, b - a);
            AddDirection(p.edges, c - b);
            AddDirection(p.edges, a - c);
            p.bounds = BoundsOf(p.points);
            w.pieces.push_back(std::move(p));
        }
    }
    return world_;
}

Bounds Collider::bounds() const { return shape().bounds; }

bool Collider::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, bool hitBackfaces) const {
    const ColliderShape& s = shape();
    // Written as a negated comparison so that a NaN distance is rejected too.
    if (s.empty() || !(maxDistance > 0.0f)) return false;
    const Vector3 o = ray.origin;
    const Vector3 d = ray.direction;
    // Quick reject by the bounds (slightly grown for flat shapes).
    Bounds grown = s.bounds;
    grown.Expand(1e-4f);
    const float bd = grown.IntersectRayDistance(o, d);
    if (bd < 0.0f || bd > maxDistance) return false;

    float best = std::numeric_limits<float>::infinity();
    int bestTri = -1;
    float bestU = 0, bestV = 0;
    Vector3 bestN;
    const std::size_t triCount = s.triangles.size() / 3;
    for (std::size_t i = 0; i < triCount; ++i) {
        const Vector3& a = s.vertices[s.triangles[i * 3]];
        const Vector3& b = s.vertices[s.triangles[i * 3 + 1]];
        const Vector3& c = s.vertices[s.triangles[i * 3 + 2]];
        const Vector3 e1 = b - a, e2 = c - a;
        const Vector3 p = Vector3::Cross(d, e2);
        const float det = Vector3::Dot(e1, p);
        // A determinant near zero means the ray runs parallel to the triangle. Its sign is not
        // used here, so both sides pass and the normal decides further down.
        if (std::fabs(det) < 1e-12f) continue;
        const float inv = 1.0f / det;
        const Vector3 tv = o - a;
        const float u = Vector3::Dot(tv, p) * inv;
        // The small margin on u and v keeps a ray aimed at a shared edge from slipping between two
        // triangles.
        if (u < -1e-6f || u > 1.0f + 1e-6f) continue;
        const Vector3 q = Vector3::Cross(tv, e1);
        const float v = Vector3::Dot(d, q) * inv;
        if (v < -1e-6f || u + v > 1.0f + 1e-6f) continue;
        const float t = Vector3::Dot(e2, q) * inv;
        if (t < 0.0f || t > maxDistance || t >= best) continue;
        Vector3 n = s.faceNormals[i];
        const float facing = Vector3::Dot(d, n);
        // Flat solids turn the normal towards the ray, so either side is hit. Other solids skip
        // faces the ray would leave through, whatever hitBackfaces says; that flag affects open
        // surfaces only.
        if (s.solid) {
            if (s.flat) {
                if (facing > 0.0f) n = -n;
            } else if (facing >= 0.0f) {
                continue;  // leaving the solid: the ray started inside or passed its front
            }
        } else if (facing >= 0.0f) {
            if (!hitBackfaces) continue;
            n = -n;
        }
        best = t;
        bestTri = static_cast<int>(i);
        bestU = u;
        bestV = v;
        bestN = n;
    }
    if (bestTri < 0) return false;
    if (s.solid && !s.flat) {
        // A ray that starts inside a solid does not hit it.
        bool inside = true;
        for (std::size_t i = 0; i < triCount && inside; ++i) {
            const Vector3& a = s.vertices[s.triangles[i * 3]];
            // The origin is inside when it lies in front of no face plane. For a unit box at the
            // origin, (0, 0, 2) is 1.5 in front of the +z face, which settles it as outside.
            if (Vector3::Dot(o - a, s.faceNormals[i]) > 0.0f) inside = false;
        }
        if (inside) return false;
    }
    // hit is written only from here on, so a miss leaves the caller's value untouched. The
    // distance is counted in lengths of ray.direction and equals world units only when that is a
    // unit vector.
    hit.collider = const_cast<Collider*>(this);
    hit.distance = best;
    hit.point = o + d * best;
    hit.normal = bestN;
    hit.triangleIndex = s.solid ? -1 : bestTri;
    // The weights belong to the triangle's corners in index order: u = 0.25 and v = 0.25 give
    // (0.5, 0.25, 0.25).
    hit.barycentricCoordinate = Vector3(1.0f - bestU - bestV, bestU, bestV);
    return true;
}

// Looked up when called, not stored at the cast, so it follows the collider's current state; a hit
// without a collider gives nullptr.
Transform* RaycastHit::transform() const {
    Collider* c = collider.Get();
    return c ? c->transform() : nullptr;
}

Rigidbody* RaycastHit::rigidbody() const {
    Collider* c = collider.Get();
    return c ? c->attachedRigidbody() : nullptr;
}

}  // namespace Engine
