/*
 * Turns a few control points into a polyline and answers questions about positions and distances
 * along it. Prepare samples the curve once into `points` and measures the pieces into `length` and
 * `totalLength`; the queries read only these, so changed control points have no effect until
 * Prepare runs again. Queries work in the node's local space and convert to world space at the
 * edges, so lengths and distances ignore the node's scale. Position and arc length are different
 * measures: samples are evenly spaced in position but not in distance, and LengthToIndex and
 * IndexToLength convert between them.
 */
#include "player/components/SplineComponent.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/Transform.h"
#include "player/tree/BookData.h"

namespace ZozuVeradi::Components {

namespace {

// Non-negative remainder: control point indices wrap in both directions.
int Wrap(int i, int count) {
    // In C++ the remainder takes the sign of `i`: -1 % 4 is -1, which becomes 3.
    const int r = i % count;
    return r < 0 ? r + count : r;
}

float Clamp01(float v) {
    if (!(v > 0.0f)) return 0.0f;  // NaN too
    return v < 1.0f ? v : 1.0f;
}

// The sample a position falls on: floor(index x n), or -1 when that is no index at all.
int SampleOf(float p) {
    if (!std::isfinite(p)) return -1;
    const float f = std::floor(p);
    // The limit keeps the cast defined. The largest int itself rounds up to 2^31 as a float, which
    // no longer fits an int, while half of it does.
    if (f < 0.0f || f > static_cast<float>(std::numeric_limits<int>::max() / 2)) return -1;
    return static_cast<int>(f);
}

}  // namespace

SplineSettings SplineSettings::Read(const MapPtr& data, const BaseComponent&) {
    SplineSettings s;
    s.controlPoints = BookData::Vector3s(data, "points");
    s.smooth = std::clamp(BookData::Int(data, "smooth", 1), kMinSmooth, kMaxSmooth);
    s.closed = BookData::Bool(data, "closed", false);
    return s;
}

float SplineComponent::Interpolate(float p0, float p1, float p2, float p3, float t) {
    // The slope at each inner point is half the step between its two neighbours, so adjoining
    // segments share a slope and meet without a kink. For 0, 1, 2, 3 both slopes are 1, and t =
    // 0.5 gives 1.5.
    const float m1 = (p2 - p0) * 0.5f;
    const float m2 = (p3 - p1) * 0.5f;
    const float t2 = t * t;
    const float t3 = t2 * t;
    return p1 + m1 * t + (3.0f * p2 - 3.0f * p1 - 2.0f * m1 - m2) * t2 + (2.0f * p1 - 2.0f * p2 + m1 + m2) * t3;
}

Engine::Vector3 SplineComponent::GetInterpolatedPoint(const std::vector<Engine::Vector3>& points, float t,
                                                      bool closed) {
    const int count = static_cast<int>(points.size());
    if (count == 0 || !std::isfinite(t)) return Engine::Vector3::zero;
    // A closed curve has one segment more than an open one, the run back to the start. With 3 open
    // points, t = 0.75 gives s = 1.5: halfway through the segment from point 1 to point 2.
    const float s = closed ? t * static_cast<float>(count) : t * static_cast<float>(count - 1);
    const float whole = std::floor(s);
    const float u = s - whole;
    // Far outside 0..1 only the wrap matters; the index is kept in int range.
    const float limit = 1.0e8f;
    int a = static_cast<int>(std::fabs(whole) > limit ? std::fmod(whole, static_cast<float>(count)) : whole);

    int i0, i1, i2, i3;
    if (closed) {
        // Lifts zero and negative indices above 0 by whole turns, so the point meant stays the
        // same: with 4 points, 0 becomes 4 and -5 becomes 3. Wrap later brings the indices back
        // into the array.
        if (a <= 0) a += count * (std::abs(a) / count + 1);
        i1 = a;
        i2 = a + 1;
        i3 = a + 2;
        i0 = a + count - 1;
    } else {
        // At the ends of an open curve the missing neighbour is replaced by the end point itself.
        i1 = a;
        i2 = std::min(a + 1, count - 1);
        i3 = std::min(a + 2, count - 1);
        i0 = std::max(a - 1, 0);
    }
    const Engine::Vector3& p0 = points[static_cast<std::size_t>(Wrap(i0, count))];
    const Engine::Vector3& p1 = points[static_cast<std::size_t>(Wrap(i1, count))];
    const Engine::Vector3& p2 = points[static_cast<std::size_t>(Wrap(i2, count))];
    const Engine::Vector3& p3 = points[static_cast<std::size_t>(Wrap(i3, count))];
    return Engine::Vector3(Interpolate(p0.x, p1.x, p2.x, p3.x, u), Interpolate(p0.y, p1.y, p2.y, p3.y, u),
                           Interpolate(p0.z, p1.z, p2.z, p3.z, u));
}

void SplineComponent::Prepare() {
    points.clear();
    length.clear();
    totalLength = 0.0f;
    const int controls = static_cast<int>(controlPoints.size());
    if (controls == 0) return;

    // One extra sample is taken so that both t = 0 and t = 1 are included: 4 control points with
    // smooth 10 give 41 samples. On a closed curve the last sample therefore falls on the first.
    const int count = smooth * controls;
    points.reserve(static_cast<std::size_t>(count) + 1);
    for (int k = 0; k <= count; ++k)
        points.push_back(
            GetInterpolatedPoint(controlPoints, static_cast<float>(k) / static_cast<float>(count), closed));

    length.assign(points.size(), 0.0f);
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        length[i] = Engine::Vector3::Distance(points[i], points[i + 1]);
        totalLength += length[i];
    }
}

Engine::Vector3 SplineComponent::ToWorld(const Engine::Vector3& local) const {
    const Engine::Transform* t = transform();
    return t ? t->TransformPoint(local) : local;
}

Engine::Vector3 SplineComponent::GetPointAt(float index) const {
    const int n = SampleCount();
    if (n == 0) return Engine::Vector3::zero;
    // With 5 samples, 0.5 gives p = 2.5, midway between samples 2 and 3. From 0.8 upwards p is at
    // least 4, and the last sample is returned.
    const float p = Clamp01(index) * static_cast<float>(n);
    const int i = SampleOf(p);
    if (i < 0 || i >= n - 1) return ToWorld(points.back());
    const float fraction = p - static_cast<float>(i);
    return ToWorld(Engine::Vector3::LerpUnclamped(points[static_cast<std::size_t>(i)],
                                                  points[static_cast<std::size_t>(i) + 1], fraction));
}

Engine::Quaternion SplineComponent::GetRotationAt(float index, const Engine::Vector3& dir) const {
    const int n = SampleCount();
    if (n < 2) return Engine::Quaternion::identity;
    int i = SampleOf(Clamp01(index) * static_cast<float>(n));
    if (i < 0) i = 0;
    // The last sample has no piece of its own: it keeps the direction of the last piece.
    if (i >= n - 1) i = n - 2;
    const Engine::Vector3 along = points[static_cast<std::size_t>(i) + 1] - points[static_cast<std::size_t>(i)];
    return Engine::Quaternion::FromToRotation(dir, along);
}

Engine::Vector3 SplineComponent::GetClosestPoint(const Engine::Vector3& point, float& index, float& olength,
                                                 float& distance) const {
    const int n = SampleCount();
    const Engine::Transform* tr = transform();
    const Engine::Vector3 local = tr ? tr->InverseTransformPoint(point) : point;

    // The closing piece has a stored length of 0, so its only candidate is the last sample.
    const int pieces = n >= 2 ? (closed ? n : n - 1) : 0;
    if (pieces == 0) {
        index = n > 0 ? -1.0f / static_cast<float>(n) : -1.0f;
        olength = 0.0f;
        distance = std::numeric_limits<float>::max();
        return ToWorld(Engine::Vector3::zero);
    }

    int best = -1;
    float bestDistance = std::numeric_limits<float>::max();
    float bestT = 0.0f;
    Engine::Vector3 bestPoint;
    for (int i = 0; i < pieces; ++i) {
        const Engine::Vector3& a = points[static_cast<std::size_t>(i)];
        const Engine::Vector3& b = points[static_cast<std::size_t>((i + 1) % n)];
        const Engine::Vector3 d = (b - a).normalized();
        // Projects the point onto the piece's line and clamps to its ends; `t` is a distance along
        // the piece, not a share of it.
        const float t = std::clamp(Engine::Vector3::Dot(local - a, d), 0.0f, length[static_cast<std::size_t>(i)]);
        const Engine::Vector3 candidate = a + d * t;
        const float dist = Engine::Vector3::Distance(candidate, local);
        // Strictly nearer only: a tie keeps the earlier piece.
        if (best < 0 || dist < bestDistance) {
            best = i;
            bestDistance = dist;
            bestT = t;
            bestPoint = candidate;
        }
    }

    float before = 0.0f;
    for (int i = 0; i < best; ++i) before += length[static_cast<std::size_t>(i)];
    const float pieceLength = length[static_cast<std::size_t>(best)];
    const float fraction = pieceLength > 0.0f ? bestT / pieceLength : 0.0f;
    // The same scale GetPointAt reads: a quarter into piece 2 of 5 samples is 2.25 / 5 = 0.45.
    float at = (fraction + static_cast<float>(best)) / static_cast<float>(n);
    at = std::fmod(at, 1.0f);

    index = at;
    olength = before + bestT;
    distance = bestDistance;
    return ToWorld(bestPoint);
}

float SplineComponent::LengthToIndex(float len) const {
    const int n = SampleCount();
    if (n == 0) return 1.0f;
    // No arc lies before the start.
    if (!(len > 0.0f)) len = 0.0f;
    // Uses up `len` piece by piece. For lengths 2, 3, 0 and len 3.5, 1.5 is left after the first
    // piece, half of the second, giving (0.5 + 1) / 3 = 0.5. The full length 5 gives 2 / 3, where
    // the last sample begins.
    for (int i = 0; i < n; ++i) {
        const float piece = length[static_cast<std::size_t>(i)];
        if (len <= piece) {
            const float fraction = piece > 0.0f ? len / piece : 0.0f;
            return (fraction + static_cast<float>(i)) / static_cast<float>(n);
        }
        len -= piece;
    }
    return 1.0f;
}

float SplineComponent::IndexToLength(float index) const {
    const int n = SampleCount();
    // Reverses LengthToIndex: with lengths 2, 3, 0, position 0.5 gives p = 1.5 and 2 + 3 x 0.5 =
    // 3.5. Without samples the total, 0, is returned.
    const float p = index * static_cast<float>(n);
    const int i = SampleOf(p);
    if (i < 0 || i >= n) return totalLength;
    float sum = 0.0f;
    for (int k = 0; k < i; ++k) sum += length[static_cast<std::size_t>(k)];
    return sum + length[static_cast<std::size_t>(i)] * (p - static_cast<float>(i));
}

}  // namespace ZozuVeradi::Components
