/*
 * Wraps, eases and steps scalar values. The angle functions form a chain: Repeat wraps a
 * difference, DeltaAngle makes it the shortest signed turn, and LerpAngle and MoveTowardsAngle add
 * that turn to the starting angle, so their results are not wrapped again. SmoothDamp keeps its
 * state in the caller's velocity, which has to be passed back in on the next step.
 */
#include "engine/math/Mathf.h"

#include <cmath>

namespace Engine {

float Mathf::InverseLerp(float a, float b, float v) {
    if (a == b) return 0.0f;
    return Clamp01((v - a) / (b - a));
}

float Mathf::Repeat(float v, float length) {
    if (length == 0.0f) return 0.0f;
    // floor, unlike truncation, wraps negatives upwards: v -1 with length 5 gives -1 + 5 = 4.
    // Clamp catches rounding error at the ends.
    return Clamp(v - std::floor(v / length) * length, 0.0f, length);
}

float Mathf::PingPong(float v, float length) {
    v = Repeat(v, length * 2.0f);
    return length - std::fabs(v - length);
}

float Mathf::DeltaAngle(float current, float target) {
    // From 10 to 350 the wrapped difference is 340, which becomes -20 below.
    float d = Repeat(target - current, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    return d;
}

float Mathf::LerpAngle(float a, float b, float t) {
    return a + DeltaAngle(a, b) * Clamp01(t);
}

float Mathf::MoveTowards(float current, float target, float maxDelta) {
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + Sign(target - current) * maxDelta;
}

float Mathf::MoveTowardsAngle(float current, float target, float maxDelta) {
    float d = DeltaAngle(current, target);
    // Within reach, target is returned as given; otherwise 350 towards 10 by 5 aims at 370 and
    // gives 355.
    if (-maxDelta < d && d < maxDelta) return target;
    return MoveTowards(current, current + d, maxDelta);
}

float Mathf::SmoothStep(float from, float to, float t) {
    t = Clamp01(t);
    t = -2.0f * t * t * t + 3.0f * t * t;
    return to * t + from * (1.0f - t);
}

float Mathf::SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime,
                        float maxSpeed) {
    smoothTime = Max(0.0001f, smoothTime);
    float omega = 2.0f / smoothTime;
    float x = omega * deltaTime;
    // Polynomial approximation of exp(-x), the decay over this step.
    float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    float original = target;
    float maxChange = maxSpeed * smoothTime;
    change = Clamp(change, -maxChange, maxChange);
    // Limiting the distance moves the working target closer, which caps the speed; original keeps
    // the real one for the overshoot test.
    target = current - change;
    float temp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * temp) * e;
    float out = target + (change + temp) * e;
    // Never overshoot the target.
    if ((original - current > 0.0f) == (out > original)) {
        out = original;
        velocity = deltaTime > 0.0f ? (out - original) / deltaTime : 0.0f;
    }
    return out;
}

bool Mathf::Approximately(float a, float b) {
    return std::fabs(b - a) < Max(1e-6f * Max(std::fabs(a), std::fabs(b)), Epsilon * 8.0f);
}

int Mathf::NextPowerOfTwo(int v) {
    if (v <= 1) return 1;
    // Subtracting 1 keeps exact powers unchanged. The shifts then fill all bits below the top one:
    // 5 gives 4 (100), then 7 (111), and 8 is returned.
    unsigned u = static_cast<unsigned>(v - 1);
    u |= u >> 1; u |= u >> 2; u |= u >> 4; u |= u >> 8; u |= u >> 16;
    return static_cast<int>(u + 1);
}

int Mathf::ClosestPowerOfTwo(int v) {
    if (v <= 1) return 1;
    int next = NextPowerOfTwo(v);
    int prev = next >> 1;
    // Ties go up: 6 is 2 away from both 4 and 8 and gives 8.
    return (next - v) <= (v - prev) ? next : prev;
}

}  // namespace Engine
