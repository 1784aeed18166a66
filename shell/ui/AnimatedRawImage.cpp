/*
 * Builds the image's mesh as a square grid of vertices, adds up the weighted offsets of the shapes
 * at each vertex, then joins the vertices into two triangles per cell.
 */
#include "shell/ui/AnimatedRawImage.h"

#include "engine/math/Color32.h"
#include "engine/math/Rect.h"
#include "engine/ui/VertexHelper.h"

void AnimatedRawImage::OnPopulateMesh(Engine::VertexHelper& vh) {
  const Engine::Rect r = GetPixelAdjustedRect();
  const Engine::Color32 c(color());
  const Engine::Rect uv = uvRect();
  const int n = Cells();
  vh.Clear();
  for (int row = 0; row <= n; ++row) {
    for (int col = 0; col <= n; ++col) {
      const float fx = static_cast<float>(col) / static_cast<float>(n);
      const float fy = static_cast<float>(row) / static_cast<float>(n);
      float dx = 0.0f, dy = 0.0f;
      // Rows follow one another, n + 1 vertices each: with n = 4, row 2 and column 3 give 2 * 5 +
      // 3 = 13. Shape offsets use the same order.
      const std::size_t index = static_cast<std::size_t>(row * (n + 1) + col);
      for (const Shape& s : shapes) {
        if (index >= s.offsets.size()) continue;
        dx += s.offsets[index].x * s.value;
        dy += s.offsets[index].y * s.value;
      }
      const float x = r.x + (fx + dx) * r.width;
      const float y = r.y + (fy + dy) * r.height;
      // The picture stays pinned to the grid: only positions move.
      vh.AddVert(Engine::Vector3(x, y, 0.0f), c, Engine::Vector2(uv.x + fx * uv.width, uv.y + fy * uv.height));
    }
  }
  for (int row = 0; row < n; ++row) {
    for (int col = 0; col < n; ++col) {
      // a is a cell's first corner and b the same column one row on. With n = 4, row 1 and column
      // 2 give a = 7 and b = 12, so the triangles are 7, 12, 13 and 13, 8, 7.
      const int a = row * (n + 1) + col;
      const int b = a + n + 1;
      vh.AddTriangle(a, b, b + 1);
      vh.AddTriangle(b + 1, a + 1, a);
    }
  }
}
