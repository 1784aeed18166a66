/*
 * Builds, combines, inverts and applies 4x4 transforms. Inverse, transpose, determinant and the
 * projections go through GLM by copying the 16 floats across and back, while products and point
 * transforms are computed directly on m. Since vectors are columns, the right-hand factor of a
 * product acts first. TRS, rotation and lossyScale share one layout: columns 0 to 2 hold the
 * scaled axes and column 3 the translation.
 */
#include "engine/math/Matrix4x4.h"

#include <cmath>
#include <cstring>
#include <ostream>

#include <glm/mat4x4.hpp>
#include <glm/matrix.hpp>
#include <glm/ext/matrix_clip_space.hpp>

#include "engine/math/Mathf.h"

namespace Engine {

namespace {

// A plain copy is enough because GLM also stores its matrices column by column as consecutive
// floats; a change to the layout of m would break both converters.
glm::mat4 ToGlm(const Matrix4x4& a) {
    glm::mat4 g;
    std::memcpy(&g[0][0], a.m, sizeof a.m);
    return g;
}

Matrix4x4 FromGlm(const glm::mat4& g) {
    Matrix4x4 a;
    std::memcpy(a.m, &g[0][0], sizeof a.m);
    return a;
}

}  // namespace

void Matrix4x4::SetColumn(int c, const Vector4& v) {
    m[c * 4] = v.x;
    m[c * 4 + 1] = v.y;
    m[c * 4 + 2] = v.z;
    m[c * 4 + 3] = v.w;
}

// The elements of a row lie 4 apart in m, so row 1 fills m[1], m[5], m[9] and m[13].
void Matrix4x4::SetRow(int r, const Vector4& v) {
    m[r] = v.x;
    m[4 + r] = v.y;
    m[8 + r] = v.z;
    m[12 + r] = v.w;
}

Matrix4x4 Matrix4x4::inverse() const {
    // A singular matrix has no inverse; returning zero avoids a division by zero inside GLM, and
    // callers can detect the case by comparing with zero.
    if (determinant() == 0.0f) return zero;
    return FromGlm(glm::inverse(ToGlm(*this)));
}

Matrix4x4 Matrix4x4::transpose() const { return FromGlm(glm::transpose(ToGlm(*this))); }

float Matrix4x4::determinant() const { return glm::determinant(ToGlm(*this)); }

// Compares exactly, unlike operator==, so a matrix with slight rounding error can equal identity
// and still return false here.
bool Matrix4x4::isIdentity() const {
    for (int i = 0; i < 16; ++i)
        if (m[i] != identity.m[i]) return false;
    return true;
}

Vector3 Matrix4x4::lossyScale() const {
    return {Vector3(m[0], m[1], m[2]).magnitude(), Vector3(m[4], m[5], m[6]).magnitude(),
            Vector3(m[8], m[9], m[10]).magnitude()};
}

Quaternion Matrix4x4::rotation() const {
    // Only the forward and up columns are read; LookRotation normalizes them and derives the right
    // axis itself, which is how the scale drops out.
    Vector3 f(m[8], m[9], m[10]);
    Vector3 u(m[4], m[5], m[6]);
    // A column scaled to nearly zero has no usable direction.
    if (f.sqrMagnitude() < 1e-20f || u.sqrMagnitude() < 1e-20f) return Quaternion::identity;
    // A mirroring matrix keeps its handedness in the scale.
    return Quaternion::LookRotation(f, u);
}

Matrix4x4 Matrix4x4::operator*(const Matrix4x4& o) const {
    Matrix4x4 r;
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            float s = 0.0f;
            for (int k = 0; k < 4; ++k) s += (*this)(row, k) * o(k, c);
            r(row, c) = s;
        }
    return r;
}

Vector4 Matrix4x4::operator*(const Vector4& v) const {
    return {m[0] * v.x + m[4] * v.y + m[8] * v.z + m[12] * v.w,
            m[1] * v.x + m[5] * v.y + m[9] * v.z + m[13] * v.w,
            m[2] * v.x + m[6] * v.y + m[10] * v.z + m[14] * v.w,
            m[3] * v.x + m[7] * v.y + m[11] * v.z + m[15] * v.w};
}

// The tolerance is an absolute 1e-5 per element, whatever the size of the values.
bool Matrix4x4::operator==(const Matrix4x4& o) const {
    for (int i = 0; i < 16; ++i)
        if (std::fabs(m[i] - o.m[i]) > 1e-5f) return false;
    return true;
}

Vector3 Matrix4x4::MultiplyPoint(const Vector3& p) const {
    Vector4 r = *this * Vector4(p, 1.0f);
    // With w at 0 there is nothing to divide by, so x, y and z are returned undivided.
    float w = r.w != 0.0f ? 1.0f / r.w : 1.0f;
    return {r.x * w, r.y * w, r.z * w};
}

Vector3 Matrix4x4::MultiplyPoint3x4(const Vector3& p) const {
    return {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12],
            m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
            m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
}

// Column 3 is left out, so translation has no effect; scale does, and the result may differ in
// length from v.
Vector3 Matrix4x4::MultiplyVector(const Vector3& v) const {
    return {m[0] * v.x + m[4] * v.y + m[8] * v.z,
            m[1] * v.x + m[5] * v.y + m[9] * v.z,
            m[2] * v.x + m[6] * v.y + m[10] * v.z};
}

Matrix4x4 Matrix4x4::Translate(const Vector3& t) {
    Matrix4x4 r = identity;
    r.m[12] = t.x;
    r.m[13] = t.y;
    r.m[14] = t.z;
    return r;
}

// Expects a unit quaternion: q is not normalized here, and another length would bring scale and
// skew into the matrix.
Matrix4x4 Matrix4x4::Rotate(const Quaternion& q) {
    float x = q.x, y = q.y, z = q.z, w = q.w;
    Matrix4x4 r = identity;
    r(0, 0) = 1 - 2 * (y * y + z * z);
    r(0, 1) = 2 * (x * y - w * z);
    r(0, 2) = 2 * (x * z + w * y);
    r(1, 0) = 2 * (x * y + w * z);
    r(1, 1) = 1 - 2 * (x * x + z * z);
    r(1, 2) = 2 * (y * z - w * x);
    r(2, 0) = 2 * (x * z - w * y);
    r(2, 1) = 2 * (y * z + w * x);
    r(2, 2) = 1 - 2 * (x * x + y * y);
    return r;
}

Matrix4x4 Matrix4x4::Scale(const Vector3& s) {
    Matrix4x4 r = identity;
    r.m[0] = s.x;
    r.m[5] = s.y;
    r.m[10] = s.z;
    return r;
}

Matrix4x4 Matrix4x4::TRS(const Vector3& t, const Quaternion& q, const Vector3& s) {
    Matrix4x4 r = Rotate(q);
    // Scaling the columns of the rotation equals Rotate(q) * Scale(s) without a full product.
    // Points are thus scaled, rotated, then moved: with no rotation, s = (2, 2, 2) and t = (1, 0,
    // 0), the point (1, 0, 0) lands on (3, 0, 0).
    for (int row = 0; row < 3; ++row) {
        r(row, 0) *= s.x;
        r(row, 1) *= s.y;
        r(row, 2) *= s.z;
    }
    r.m[12] = t.x;
    r.m[13] = t.y;
    r.m[14] = t.z;
    return r;
}

Matrix4x4 Matrix4x4::Ortho(float left, float right, float bottom, float top, float zNear, float zFar) {
    // The RH_NO variants fix handedness and depth range by name, so GLM's configuration macros
    // cannot change them.
    return FromGlm(glm::orthoRH_NO(left, right, bottom, top, zNear, zFar));
}

Matrix4x4 Matrix4x4::Perspective(float fovYDegrees, float aspect, float zNear, float zFar) {
    // GLM takes the vertical field of view in radians.
    return FromGlm(glm::perspectiveRH_NO(fovYDegrees * Mathf::Deg2Rad, aspect, zNear, zFar));
}

std::ostream& operator<<(std::ostream& os, const Matrix4x4& a) {
    for (int r = 0; r < 4; ++r) {
        os << (r == 0 ? "[" : " ");
        for (int c = 0; c < 4; ++c) os << a(r, c) << (c < 3 ? " " : "");
        os << (r == 3 ? "]" : "\n");
    }
    return os;
}

}  // namespace Engine
