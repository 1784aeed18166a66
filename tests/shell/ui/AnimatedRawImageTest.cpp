// The grid mesh of the shape-driven image: weights move vertices, pictures stay pinned.

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/VertexHelper.h"
#include "shell/ui/AnimatedRawImage.h"

namespace {

// Builds an image with a grid of vertices, gives it two shapes and compares the mesh before and
// after their weights change. A shape holds one offset per vertex, as a fraction of the
// rectangle's size, and its value scales that offset. The vertices of the first Rebuild, with both
// weights at 0, are the baseline for every later comparison.
TEST(AnimatedRawImageTest, WeightsMoveGridVertices) {
  Engine::App app;
  Engine::GameObject* go = Engine::GameObject::Create<Engine::RectTransform>("image");
  auto* rt = static_cast<Engine::RectTransform*>(go->transform());
  rt->SetSizeDelta(Engine::Vector2(100.0f, 50.0f));
  auto* image = go->AddComponent<AnimatedRawImage>();
  // Two cells a side make 3 x 3 = 9 vertices, so index 4 is the middle one and each shape needs
  // nine offsets.
  image->gridSize = 2;
  ASSERT_EQ(image->VertexCount(), 9);
  std::vector<Engine::Vector2> lift(9);
  lift[4] = Engine::Vector2(0.0f, 0.5f);  // the middle vertex
  std::vector<Engine::Vector2> shear(9, Engine::Vector2(0.1f, 0.0f));
  image->shapes = {{"lift", 0.0f, lift}, {"shear", 0.0f, shear}};

  image->Rebuild();
  const Engine::VertexHelper& vh = image->populated();
  ASSERT_EQ(vh.currentVertCount(), 9);
  // Copied out before the weights change, since vh refers to the image's own mesh, which is
  // rebuilt below.
  const Engine::UIVertex rest = vh.PopulateUIVertex(4);
  const Engine::UIVertex corner = vh.PopulateUIVertex(0);

  image->shapes[0].value = 1.0f;
  image->SetVerticesDirty();
  image->Rebuild();
  // 0.5 of the height of 50 at full weight is 25, while vertex 0 has no lift and must stay put.
  EXPECT_NEAR(image->populated().PopulateUIVertex(4).position.y - rest.position.y, 25.0f, 1e-3f);
  EXPECT_NEAR(image->populated().PopulateUIVertex(0).position.y, corner.position.y, 1e-3f);
  // The picture coordinates do not move with the shape.
  EXPECT_NEAR(image->populated().PopulateUIVertex(4).uv0.y, rest.uv0.y, 1e-6f);

  image->shapes[0].value = 0.0f;
  image->shapes[1].value = -0.5f;
  image->SetVerticesDirty();
  image->Rebuild();
  // A negative weight pushes the other way: 0.1 x 100 wide x -0.5 = -5.
  EXPECT_NEAR(image->populated().PopulateUIVertex(0).position.x - corner.position.x, -5.0f, 1e-3f);
}

}  // namespace
