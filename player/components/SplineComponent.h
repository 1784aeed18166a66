#pragma once

#include <vector>

#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "player/components/BaseComponent.h"

namespace ZozuVeradi::Components {

// What a path reads from its table.
struct SplineSettings {
    // "points": the control points in the node's local space.
    std::vector<Engine::Vector3> controlPoints;
    // "smooth": samples per control point, 1..50.
    int smooth = 1;
    // "closed": the curve runs back to its first control point.
    bool closed = false;

    static constexpr int kMinSmooth = 1;
    static constexpr int kMaxSmooth = 50;

    static SplineSettings Read(const MapPtr& data, const BaseComponent& owner);
    bool operator==(const SplineSettings&) const = default;
};

// An invisible path that page objects follow or slide along: the control points sampled into
// a dense polyline on a Catmull-Rom curve. It lives in the local space of its node, so moving,
// turning or scaling the node carries the path along; points handed in and out are in world
// space.
//
// A position along the path is a number from 0 (start) to 1 (end) and stands for sample index
// position x n (n samples): the whole part picks a sample, the fraction the share of the piece
// to the next one. The last sample covers the positions from (n - 1) / n to 1, so a walk from 0
// to 1 reaches the end point well before 1.
class SplineComponent : public ComponentOf<SplineComponent, SplineSettings> {
public:
    // The world point at a position (clamped to 0..1), linear between samples; the zero vector
    // for a path without samples.
    Engine::Vector3 GetPointAt(float index) const;
    // The rotation that turns `dir` onto the path's direction at a position, both in the
    // path's local coordinates; the identity with fewer than two samples.
    Engine::Quaternion GetRotationAt(float index, const Engine::Vector3& dir) const;
    // The world point of the path nearest to `point`. Writes its position along the path
    // (negative when the path has no piece), its arc length from the start and its distance
    // in local units (the largest float when there is no piece). A closed path also tries
    // the piece from its last sample back to its first.
    Engine::Vector3 GetClosestPoint(const Engine::Vector3& point, float& index, float& olength,
                                    float& distance) const;
    // The position at an arc length from the start: 1 beyond the end and for an empty path,
    // 0 for a negative length.
    float LengthToIndex(float len) const;
    // The arc length at a position; totalLength past the last sample.
    float IndexToLength(float index) const;

    // The curve point at curve parameter t (0 the first control point, 1 the last, or the
    // first again for a closed curve); the zero vector without control points.
    static Engine::Vector3 GetInterpolatedPoint(const std::vector<Engine::Vector3>& points, float t, bool closed);
    // The curve formula for one coordinate: p1 at t 0, p2 at t 1.
    static float Interpolate(float p0, float p1, float p2, float p3, float t);

    // The samples, n = smooth x control points + 1 of them.
    std::vector<Engine::Vector3> points;
    // Entry i: the distance from sample i to sample i + 1; the last entry is 0.
    std::vector<float> length;
    float totalLength = 0.0f;

protected:
    void Prepare() override;

private:
    int SampleCount() const { return static_cast<int>(points.size()); }
    Engine::Vector3 ToWorld(const Engine::Vector3& local) const;
};

}  // namespace ZozuVeradi::Components
