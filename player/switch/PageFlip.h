#pragma once
// A canvas graphic that draws its texture as a sheet of paper rolling up: a 20 x 20 grid bent
// around a roll that widens along a fold line. Time 0 is flat, 1 rolled away. Every cell is drawn
// twice with opposite winding, the front in (1, 1, 0, 1) and the back in (1, 1, 0.8, 0.2), so that
// the page material can tell the printed side from the bare back; the second texture channel
// carries each vertex's flat position.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/Transform.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector3.h"
#include "engine/ui/Graphic.h"

namespace ZozuVeradi::UI {

class PageFlip : public Engine::Graphic {
 public:
  static constexpr int32_t COLUMNS = 20;
  static constexpr int32_t ROWS = 20;

  PageFlip() = default;
  PageFlip(const PageFlip& other);
  ENGINE_CLONEABLE(PageFlip)

  float Time() const { return time; }
  // Clamped to 0..1; the same value again changes nothing.
  void SetTime(float value);

  const std::shared_ptr<Engine::Texture>& texture() const { return m_Texture; }
  void SetTexture(std::shared_ptr<Engine::Texture> value);
  Engine::Rect uvRect() const { return m_UVRect; }
  void SetUvRect(const Engine::Rect& value);

  std::shared_ptr<Engine::Texture> mainTexture() const override;
  void SetNativeSize() override;

  // Bent positions and normals of the last rebuild, index = row * COLUMNS + column.
  const std::vector<Engine::Vector3>& bentVertices() const { return vertices; }
  const std::vector<Engine::Vector3>& bentNormals() const { return normals; }

  // Optional object laid along the fold as a shadow.
  Engine::Ref<Engine::Transform> shadowTransform;

 protected:
  void OnPopulateMesh(Engine::VertexHelper& vh) override;

 private:
  std::vector<Engine::Vector3> vertices;
  std::vector<Engine::Vector3> normals;
  std::shared_ptr<Engine::Texture> m_Texture;
  Engine::Rect m_UVRect{0.0f, 0.0f, 1.0f, 1.0f};
  float time = 0.0f;
};

}  // namespace ZozuVeradi::UI
