#pragma once

#include "foundation/tween/Tween.h"

#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"

// Turns the local (or world) Euler angles of its target, in degrees, the short
// way round on each axis unless angle fixing is disabled.
class Tween::TweenRotate : public Tween::Vector3Fluent<Tween::TweenRotate> {
public:
    bool disableFixing = false;

    TweenRotate& DisableAngleFixing();

    void Init() override;
    void Apply() override;
    void Reset() override;

    // The short-way fix of one axis: shifts start or end by 360 degrees when
    // that brings them closer (ties keep both).
    static void FixAngles(float& s, float& e);

private:
    Engine::Vector3 written_;
    Engine::Quaternion writtenRotation_;
    bool hasWritten_ = false;
};
