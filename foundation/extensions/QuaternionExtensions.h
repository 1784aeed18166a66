#pragma once

#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"

// Conversion of Euler angles authored for a right-handed, y-up scene with a chosen axis
// order (the book data's convention) into the engine's Euler angles.
class QuaternionExtensions {
public:
    enum class RotSeq { zyx = 0, zyz, zxy, zxz, yxz, yxy, yzx, yzy, xyz, xyx, xzy, xzx };

    // euler in degrees. The angles are applied in the order the letters name; the six
    // orders that repeat an axis give no rotation. Result: engine Euler angles in degrees.
    static Engine::Vector3 ThreeJsToEngineEuler(const Engine::Vector3& euler, RotSeq order);

private:
    // The rotation in the source convention, before the change of handedness.
    static Engine::Quaternion SourceQuaternion(const Engine::Vector3& euler, RotSeq order);
};
