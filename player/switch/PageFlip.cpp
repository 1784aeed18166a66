/*
 * Bends a flat grid of points around a cone-like roll and emits it as a two-sided mesh. The
 * setters store a value and mark the graphic dirty; OnPopulateMesh then derives the whole shape
 * from the current time and rectangle. It starts from the flat grid on each rebuild, so bends
 * never add up. The bent points stay in members, from which the quads are built and which the
 * accessors expose.
 */
#include "player/switch/PageFlip.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/math/Color32.h"
#include "engine/render/Texture.h"
#include "engine/render/Texture2D.h"
#include "engine/text/UIVertex.h"
#include "engine/ui/RectTransform.h"

namespace ZozuVeradi::UI {

using Engine::Vector3;

namespace {

constexpr int kCount = PageFlip::COLUMNS * PageFlip::ROWS;
constexpr float kRadToDeg = 57.29578f;

// The fold line turns from almost horizontal to steep as the page rolls away.
float FoldAngle(float t) { return std::lerp(-6.25f, -4.5f, t); }

float Length(const Vector3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

Vector3 Normalized(const Vector3& v) {
  const float len = Length(v);
  return len > 0.0f ? Vector3(v.x / len, v.y / len, v.z / len) : Vector3(0.0f, 0.0f, 0.0f);
}

}  // namespace

// The copy shares the texture object and refers to the same shadow. A member added later must be
// listed here too, or copies start with its default.
PageFlip::PageFlip(const PageFlip& other)
    : Graphic(other),
      shadowTransform(other.shadowTransform),
      vertices(other.vertices),
      normals(other.normals),
      m_Texture(other.m_Texture),
      m_UVRect(other.m_UVRect),
      time(other.time) {}

void PageFlip::SetTime(float value) {
  value = std::clamp(value, 0.0f, 1.0f);
  if (value == time) return;
  time = value;
  // Places the shadow from time alone; a mesh rebuild overwrites both values from the points that
  // really bent. At time 0.5 the position is (-350, -50, 1).
  if (Engine::Transform* shadow = shadowTransform.Get()) {
    shadow->SetLocalEulerAngles(Vector3(0.0f, 0.0f, FoldAngle(time) * kRadToDeg - 95.0f));
    shadow->SetLocalPosition(Vector3(std::lerp(1000.0f, -1700.0f, time), std::lerp(-1000.0f, 900.0f, time), 1.0f));
  }
  SetVerticesDirty();
}

void PageFlip::SetTexture(std::shared_ptr<Engine::Texture> value) {
  // Compares the pointers, so new pixels in the same texture object do not mark anything dirty.
  if (value == m_Texture) return;
  m_Texture = std::move(value);
  SetVerticesDirty();
  SetMaterialDirty();
}

void PageFlip::SetUvRect(const Engine::Rect& value) {
  if (value == m_UVRect) return;
  m_UVRect = value;
  SetVerticesDirty();
}

std::shared_ptr<Engine::Texture> PageFlip::mainTexture() const {
  if (m_Texture) return m_Texture;
  return Engine::Texture2D::whiteTexture();
}

void PageFlip::SetNativeSize() {
  const std::shared_ptr<Engine::Texture> t = mainTexture();
  Engine::RectTransform* rt = rectTransform();
  if (!t || !rt) return;
  const float w = std::round(m_UVRect.width * static_cast<float>(t->width()));
  const float h = std::round(m_UVRect.height * static_cast<float>(t->height()));
  // Bringing the anchors together makes the size delta the full size, not an addition to a
  // stretched span. Half the width of a 1024-pixel texture gives 512.
  rt->SetAnchorMax(rt->anchorMin());
  rt->SetSizeDelta(Engine::Vector2(w, h));
}

// Works in four steps: lay the grid flat, roll the points on one side of the fold line, put the
// shadow beside the fold, and emit each cell twice. The order matters, as the shadow uses sums
// from the rolling and the quads read the finished positions.
void PageFlip::OnPopulateMesh(Engine::VertexHelper& vh) {
  vh.Clear();
  if (vertices.size() != static_cast<std::size_t>(kCount)) {
    vertices.assign(kCount, Vector3());
    normals.assign(kCount, Vector3());
  }
  Engine::RectTransform* rt = rectTransform();
  const Engine::Rect r = rt ? rt->rect() : Engine::Rect(0.0f, 0.0f, 0.0f, 0.0f);
  const Engine::Vector2 pivot = rt ? rt->pivot() : Engine::Vector2(0.5f, 0.5f);
  const float W = r.width, H = r.height;
  const float t = time;
  // Grid position relative to the pivot. The 19 is COLUMNS - 1 and ROWS - 1, here and in the
  // texture coordinates, so it has to change together with the grid size.
  auto flat = [&](int row, int col) {
    return Vector3(-pivot.x * W + static_cast<float>(col) * W / 19.0f,
                   -pivot.y * H + static_cast<float>(row) * H / 19.0f, 0.0f);
  };

  for (int i = 0; i < ROWS; ++i)
    for (int j = 0; j < COLUMNS; ++j) {
      vertices[static_cast<std::size_t>(i * COLUMNS + j)] = flat(i, j);
      normals[static_cast<std::size_t>(i * COLUMNS + j)] = Vector3(0.0f, 0.0f, -1.0f);
    }

  const float theta = FoldAngle(t);
  const Vector3 u = Normalized(Vector3(std::cos(theta), std::sin(theta), 0.0f));
  // A point on the fold line, which runs along u. For a 1000 x 1400 sheet with a centred pivot it
  // moves from (-600, -1050) to (-1100, -1050). At time 0 the line is still near y = -1013 at the
  // right edge, below the sheet's bottom at -700, so nothing rolls.
  const Vector3 O(std::lerp(0.0f, -500.0f, t) - 0.6f * W, -0.75f * H, 0.0f);

  float sumX = 0.0f, sumY = 0.0f;
  int rolled = 0;
  for (int k = 0; k < kCount; ++k) {
    const Vector3 v = vertices[static_cast<std::size_t>(k)];
    const float s = u.x * (v.x - O.x) + u.y * (v.y - O.y) + u.z * (v.z - O.z);
    // P is the foot of the perpendicular from the point to the fold line, and d leads from the
    // point to it.
    const Vector3 P(O.x + s * u.x, O.y + s * u.y, O.z + s * u.z);
    const Vector3 d(P.x - v.x, P.y - v.y, P.z - v.z);
    // The sign of d.x tells the side only because the sine of the fold angle stays positive
    // between -6.25 and -4.5. Passing the test also means that dist is above 0, which the division
    // for n needs.
    if (!(d.x < 0.0f)) continue;  // on the fold line or on the side that stays flat
    const float m = Length(Vector3(P.x - O.x, P.y - O.y, P.z - O.z));
    // The roll widens with the distance from O, which makes it a cone; the added 10 keeps the
    // radius above 0 at O itself. At m = 500 the radius is 60.
    const float R = m / 10.0f + 10.0f;
    const float dist = Length(d);
    // The paper keeps its length: up to half a turn, pi * R, is wound on the roll, and the
    // remainder goes into rest. With R = 60 and dist = 300, a is about 188.5 and rest about 111.5.
    const float a = std::min(dist, std::numbers::pi_v<float> * R);
    const Vector3 n(d.x / dist, d.y / dist, d.z / dist);
    const float phi = -a / R;
    const float sinPhi = std::sin(phi), cosPhi = std::cos(phi);
    // Negative z is towards the viewer. After a quarter turn the point is R beside the line on its
    // old side and R up; after half a turn it is above the line at -2R.
    const Vector3 C(P.x + n.x * R * sinPhi, P.y + n.y * R * sinPhi, P.z + R * cosPhi - R);
    // Past half a turn the sheet lies flat again on the far side of the line.
    const float rest = dist - a;
    const Vector3 w(C.x + n.x * rest, C.y + n.y * rest, C.z + n.z * rest);
    // What rises towards the viewer grows a little, as seen through a lens.
    const float lift = R * cosPhi - R;
    // At the top of a roll with R = 60, lift is -120, so x and y grow by 120 / 3000, or 4 percent,
    // away from the pivot.
    vertices[static_cast<std::size_t>(k)] = Vector3(w.x - lift * w.x / 3000.0f, w.y - lift * w.y / 3000.0f, w.z);
    // With no turn this gives (0, 0, -1), the same as the flat points, so the shading has no seam
    // at the fold; after half a turn it has swung round to (0, 0, 1).
    const Vector3 nn = Normalized(Vector3(C.x - P.x, C.y - P.y, R * cosPhi));
    normals[static_cast<std::size_t>(k)] = Vector3(-nn.x, -nn.y, -nn.z);
    sumX += P.x;
    sumY += P.y;
    ++rolled;
  }

  if (Engine::Transform* shadow = shadowTransform.Get()) {
    const float ax = rolled ? sumX / static_cast<float>(rolled) : 0.0f;
    const float ay = rolled ? sumY / static_cast<float>(rolled) : 0.0f;
    shadow->SetLocalEulerAngles(Vector3(0.0f, 0.0f, theta * kRadToDeg - 97.0f));
    // Moves 200 units at right angles to the fold, towards the side the paper was lifted from. The
    // z of 1 keeps the shadow behind the sheet, whose points are at 0 or below.
    shadow->SetLocalPosition(Vector3(u.y * 200.0f + ax, ay - u.x * 200.0f, 1.0f));
  }

  const Engine::Color32 front(255, 255, 0, 255);
  const Engine::Color32 back(255, 255, 204, 51);
  auto corner = [&](int row, int col, const Engine::Color32& colour, bool flipNormal) {
    const std::size_t k = static_cast<std::size_t>(row * COLUMNS + col);
    Engine::UIVertex vert = Engine::UIVertex::simpleVert;
    vert.position = vertices[k];
    const Vector3 nrm = normals[k];
    vert.normal = flipNormal ? Vector3(-nrm.x, -nrm.y, -nrm.z) : nrm;
    vert.color = colour;
    // Texture coordinates follow the grid and not the bent position, so the picture stays fixed to
    // the paper as it rolls.
    vert.uv0 = Engine::Vector4(static_cast<float>(col) / 19.0f, static_cast<float>(row) / 19.0f, 0.0f, 0.0f);
    const Vector3 f = flat(row, col);
    vert.uv1 = Engine::Vector4(f.x, f.y, 0.0f, 0.0f);
    return vert;
  };
  // Rows run from the top down, so lower rows come later in the mesh and cover earlier ones where
  // no depth test decides. The 361 cells make 722 quads.
  for (int row = ROWS - 2; row >= 0; --row)
    for (int col = 0; col < COLUMNS - 1; ++col) {
      const Engine::UIVertex frontQuad[4] = {corner(row, col, front, false), corner(row + 1, col, front, false),
                                             corner(row + 1, col + 1, front, false), corner(row, col + 1, front, false)};
      vh.AddUIVertexQuad(frontQuad);
      const Engine::UIVertex backQuad[4] = {corner(row, col, back, true), corner(row, col + 1, back, true),
                                            corner(row + 1, col + 1, back, true), corner(row + 1, col, back, true)};
      vh.AddUIVertexQuad(backQuad);
    }
}

}  // namespace ZozuVeradi::UI
