#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Object.h"
#include "engine/math/Color.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Vector4.h"
#include "engine/render/GpuData.h"
#include "engine/render/RenderState.h"
#include "engine/render/ShaderSource.h"

namespace Engine {

class Texture;

// A value of a material or global shader property.
struct PropertyValue {
  enum class Kind : std::uint8_t { None, Float, Vector, Matrix, Texture };
  Kind kind = Kind::None;
  Vector4 vector;  // Float uses x
  Matrix4x4 matrix = Matrix4x4::identity;
  std::shared_ptr<Texture> texture;
  Vector4 st{1, 1, 0, 0};  // texture scale (x, y) and offset (z, w)
};

// A GLSL ES 3.00 program by name, from a registry filled with shader files (see ShaderSource
// for the format) or sources registered in code. Variants are compiled per set of enabled
// keywords, once, when first drawn. Shaders live until the process ends; a name registered
// again keeps its Shader object and takes the new source.
class Shader : public Object {
 public:
  // nullptr and a logged error when the name is unknown. Searches the shader folders the first
  // time a name is missed (PICTUREBOOK_RESOURCES/shaders, AddSearchPath folders, and a
  // resources/shaders or share/picturebook/resources/shaders folder above the executable).
  static Shader* Find(std::string_view name);
  // Like Find, without the error line.
  static Shader* TryFind(std::string_view name);
  // Registers a shader from source text; nullptr and *error on a parse error.
  static Shader* Register(std::string_view source, std::string* error = nullptr);
  // Loads every *.shader file below dir; returns the number registered (errors are logged).
  static int LoadDirectory(const std::string& dir);
  static void AddSearchPath(const std::string& dir);

  static int PropertyToID(std::string_view name);
  static const std::string& PropertyName(int id);

  // Global properties, used by every material that does not set the property itself.
  static void SetGlobalFloat(std::string_view name, float value);
  static void SetGlobalInt(std::string_view name, int value) { SetGlobalFloat(name, static_cast<float>(value)); }
  static void SetGlobalVector(std::string_view name, const Vector4& value);
  static void SetGlobalColor(std::string_view name, const Color& value) { SetGlobalVector(name, value); }
  static void SetGlobalMatrix(std::string_view name, const Matrix4x4& value);
  static void SetGlobalTexture(std::string_view name, std::shared_ptr<Texture> value);
  static float GetGlobalFloat(std::string_view name);
  static int GetGlobalInt(std::string_view name) { return static_cast<int>(GetGlobalFloat(name)); }
  static Vector4 GetGlobalVector(std::string_view name);
  static Color GetGlobalColor(std::string_view name) { return Color(GetGlobalVector(name)); }
  static Matrix4x4 GetGlobalMatrix(std::string_view name);
  static std::shared_ptr<Texture> GetGlobalTexture(std::string_view name);
  static const PropertyValue* GlobalProperty(int id);
  static std::uint64_t globalsVersion();
  // Forgets every global property (tests).
  static void ClearGlobals();

  const RenderState& state() const { return source_.state; }
  int renderQueue() const { return source_.state.queue; }
  const ShaderSource& source() const { return source_; }
  // Uniform ids of the material properties the shader declares, in source order.
  const std::vector<int>& propertyIds() const { return propertyIds_; }
  bool HasProperty(int id) const;
  bool HasProperty(std::string_view name) const { return HasProperty(PropertyToID(name)); }
  // The @default of a property, or nullptr.
  const ShaderDefault* FindDefault(int id) const;
  // Bit mask over source().keywords of the given enabled keywords.
  std::uint64_t VariantMask(const std::vector<std::string>& enabledKeywords) const;
  std::uint64_t version() const { return version_; }

  // Backend program of a variant.
  GpuSlot& variant(std::uint64_t mask) const { return variants_[mask]; }

  explicit Shader(ShaderSource source);

 private:
  friend class ShaderRegistry;
  void Replace(ShaderSource source);

  ShaderSource source_;
  std::vector<int> propertyIds_;
  std::vector<int> defaultIds_;
  std::uint64_t version_ = 1;
  mutable std::map<std::uint64_t, GpuSlot> variants_;
};

}  // namespace Engine
