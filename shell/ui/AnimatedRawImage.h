#pragma once
// A raw image drawn as a grid of quads that named shapes bend: each shape moves every grid
// vertex by its own offset times the shape's weight. After changing a weight, call
// SetVerticesDirty so the mesh is rebuilt.

#include <string>
#include <vector>

#include "engine/math/Vector2.h"
#include "engine/ui/RawImage.h"

class AnimatedRawImage : public Engine::RawImage {
 public:
  struct Shape {
    std::string name;
    float value = 0.0f;
    // One offset per grid vertex, row by row from the bottom left, in fractions of the
    // rectangle's width and height. Missing entries count as no offset.
    std::vector<Engine::Vector2> offsets;
  };

  AnimatedRawImage() = default;
  AnimatedRawImage(const AnimatedRawImage& other) = default;
  ENGINE_CLONEABLE(AnimatedRawImage)

  std::vector<Shape> shapes;
  // Quads per side of the grid (at least 1).
  int gridSize = 4;

  int VertexCount() const { return (Cells() + 1) * (Cells() + 1); }

 protected:
  void OnPopulateMesh(Engine::VertexHelper& vh) override;

 private:
  int Cells() const { return gridSize < 1 ? 1 : gridSize; }
};
