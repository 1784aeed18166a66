#pragma once

#include <algorithm>
#include <cmath>

#include "engine/math/Bounds.h"
#include "engine/math/Matrix4x4.h"

namespace Engine {

// A box seen through a clip-space matrix: its normalised-device rectangle and which clip
// planes it lies wholly outside of. Used for culling and for the batcher's overlap test, for
// every item every frame, so it works on the box's centre and axes instead of eight full
// matrix products.
struct ClipBox {
  bool reachesBehind = false;  // some corner has w <= 0: the rectangle is meaningless
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool outside = false;  // wholly outside one plane of the view volume

  static ClipBox Of(const Matrix4x4& clip, const Bounds& box) {
    const float* m = clip.m;
    const Vector3& c = box.center;
    const Vector3& e = box.extents;
    float cc[4], ax[4], ay[4], az[4];
    for (int r = 0; r < 4; ++r) {
      cc[r] = m[r] * c.x + m[4 + r] * c.y + m[8 + r] * c.z + m[12 + r];
      ax[r] = m[r] * e.x;
      ay[r] = m[4 + r] * e.y;
      az[r] = m[8 + r] * e.z;
    }
    ClipBox out;
    out.x0 = out.y0 = 1e30f;
    out.x1 = out.y1 = -1e30f;
    int planes[6] = {0, 0, 0, 0, 0, 0};
    for (int i = 0; i < 8; ++i) {
      const float sx = i & 1 ? 1.0f : -1.0f, sy = i & 2 ? 1.0f : -1.0f, sz = i & 4 ? 1.0f : -1.0f;
      float p[4];
      for (int r = 0; r < 4; ++r) p[r] = cc[r] + sx * ax[r] + sy * ay[r] + sz * az[r];
      planes[0] += p[0] < -p[3];
      planes[1] += p[0] > p[3];
      planes[2] += p[1] < -p[3];
      planes[3] += p[1] > p[3];
      planes[4] += p[2] < -p[3];
      planes[5] += p[2] > p[3];
      if (p[3] <= 1e-6f) {
        out.reachesBehind = true;
        continue;
      }
      const float x = p[0] / p[3], y = p[1] / p[3];
      out.x0 = std::min(out.x0, x);
      out.y0 = std::min(out.y0, y);
      out.x1 = std::max(out.x1, x);
      out.y1 = std::max(out.y1, y);
    }
    for (int n : planes)
      if (n == 8) out.outside = true;
    return out;
  }
};

// World-space box around a local box moved by a transform matrix.
inline Bounds TransformBounds(const Matrix4x4& m, const Bounds& b) {
  Bounds out;
  out.center = m.MultiplyPoint3x4(b.center);
  const Vector3& e = b.extents;
  for (int r = 0; r < 3; ++r)
    out.extents[r] = std::abs(m(r, 0)) * e.x + std::abs(m(r, 1)) * e.y + std::abs(m(r, 2)) * e.z;
  return out;
}

}  // namespace Engine
