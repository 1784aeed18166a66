#pragma once

#include <iosfwd>

#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"
#include "engine/math/Vector4.h"

namespace Engine {

// 4x4 float matrix acting on column vectors (M * v). Stored column-major in `m`, the layout
// GL uniforms take; element (row, col) is m[col * 4 + row].
struct Matrix4x4 {
    float m[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

    static const Matrix4x4 identity;
    static const Matrix4x4 zero;

    float& operator()(int row, int col) { return m[col * 4 + row]; }
    float operator()(int row, int col) const { return m[col * 4 + row]; }
    const float* data() const { return m; }

    Vector4 GetColumn(int c) const { return {m[c * 4], m[c * 4 + 1], m[c * 4 + 2], m[c * 4 + 3]}; }
    Vector4 GetRow(int r) const { return {m[r], m[4 + r], m[8 + r], m[12 + r]}; }
    void SetColumn(int c, const Vector4& v);
    void SetRow(int r, const Vector4& v);

    Matrix4x4 inverse() const;
    Matrix4x4 transpose() const;
    float determinant() const;
    bool isIdentity() const;
    // Rotation part of a TRS matrix (scale removed).
    Quaternion rotation() const;
    // Column lengths of the upper 3x3 (the scale of a TRS matrix without shear).
    Vector3 lossyScale() const;

    Matrix4x4 operator*(const Matrix4x4& o) const;
    Vector4 operator*(const Vector4& v) const;
    bool operator==(const Matrix4x4& o) const;
    bool operator!=(const Matrix4x4& o) const { return !(*this == o); }

    // Full projective transform of a point (divides by w).
    Vector3 MultiplyPoint(const Vector3& p) const;
    // Affine transform of a point (ignores the last row).
    Vector3 MultiplyPoint3x4(const Vector3& p) const;
    // Transform of a direction (upper 3x3 only).
    Vector3 MultiplyVector(const Vector3& v) const;

    static Matrix4x4 TRS(const Vector3& t, const Quaternion& r, const Vector3& s);
    static Matrix4x4 Translate(const Vector3& t);
    static Matrix4x4 Rotate(const Quaternion& r);
    static Matrix4x4 Scale(const Vector3& s);
    static Matrix4x4 Inverse(const Matrix4x4& a) { return a.inverse(); }
    static Matrix4x4 Transpose(const Matrix4x4& a) { return a.transpose(); }
    // GL clip-space projections (view space looks down -z, depth to [-1, 1]).
    static Matrix4x4 Ortho(float left, float right, float bottom, float top, float zNear, float zFar);
    static Matrix4x4 Perspective(float fovYDegrees, float aspect, float zNear, float zFar);
};

std::ostream& operator<<(std::ostream& os, const Matrix4x4& m);

inline const Matrix4x4 Matrix4x4::identity{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
inline const Matrix4x4 Matrix4x4::zero{};

}  // namespace Engine
