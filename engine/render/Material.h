#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Object.h"
#include "engine/math/Color.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector4.h"
#include "engine/render/Shader.h"

namespace Engine {

class Texture;

// A shader with property values by name (floats, ints, vectors, colours, matrices, textures
// with scale and offset) and enabled keywords. A property the material does not set falls back
// to the global property of that name, then to the shader's default. Shared through
// std::shared_ptr; the copy constructor makes an independent copy.
class Material : public Object {
 public:
  explicit Material(Shader* shader);
  Material(const Material& other);
  Material& operator=(const Material& other);
  ~Material() override;

  // The object and its count come from one pooled block (pages make one per quad).
  static std::shared_ptr<Material> Create(Shader* shader);
  static std::shared_ptr<Material> Create(std::string_view shaderName) { return Create(Shader::Find(shaderName)); }

  Shader* shader() const { return shader_; }
  // Keeps the properties; the render queue follows the new shader unless set explicitly.
  void SetShader(Shader* shader);

  void SetFloat(std::string_view name, float value) { SetFloat(Shader::PropertyToID(name), value); }
  void SetFloat(int id, float value);
  void SetInt(std::string_view name, int value) { SetFloat(name, static_cast<float>(value)); }
  void SetInt(int id, int value) { SetFloat(id, static_cast<float>(value)); }
  void SetVector(std::string_view name, const Vector4& value) { SetVector(Shader::PropertyToID(name), value); }
  void SetVector(int id, const Vector4& value);
  void SetColor(std::string_view name, const Color& value) { SetVector(name, Vector4(value)); }
  void SetColor(int id, const Color& value) { SetVector(id, Vector4(value)); }
  void SetMatrix(std::string_view name, const Matrix4x4& value) { SetMatrix(Shader::PropertyToID(name), value); }
  void SetMatrix(int id, const Matrix4x4& value);
  void SetTexture(std::string_view name, std::shared_ptr<Texture> value) { SetTexture(Shader::PropertyToID(name), std::move(value)); }
  void SetTexture(int id, std::shared_ptr<Texture> value);
  void SetTextureScale(std::string_view name, const Vector2& scale);
  void SetTextureOffset(std::string_view name, const Vector2& offset);

  float GetFloat(std::string_view name) const { return GetFloat(Shader::PropertyToID(name)); }
  float GetFloat(int id) const;
  int GetInt(std::string_view name) const { return static_cast<int>(GetFloat(name)); }
  Vector4 GetVector(std::string_view name) const { return GetVector(Shader::PropertyToID(name)); }
  Vector4 GetVector(int id) const;
  Color GetColor(std::string_view name) const { return Color(GetVector(name)); }
  Matrix4x4 GetMatrix(std::string_view name) const;
  std::shared_ptr<Texture> GetTexture(std::string_view name) const { return GetTexture(Shader::PropertyToID(name)); }
  std::shared_ptr<Texture> GetTexture(int id) const;
  Vector2 GetTextureScale(std::string_view name) const;
  Vector2 GetTextureOffset(std::string_view name) const;

  // "_MainTex" and "_Color".
  std::shared_ptr<Texture> mainTexture() const;
  void SetMainTexture(std::shared_ptr<Texture> texture);
  Vector2 mainTextureScale() const { return GetTextureScale("_MainTex"); }
  void SetMainTextureScale(const Vector2& s) { SetTextureScale("_MainTex", s); }
  Vector2 mainTextureOffset() const { return GetTextureOffset("_MainTex"); }
  void SetMainTextureOffset(const Vector2& o) { SetTextureOffset("_MainTex", o); }
  Color color() const { return GetColor("_Color"); }
  void SetColor(const Color& c) { SetColor("_Color", c); }

  // True when the shader declares the property.
  bool HasProperty(std::string_view name) const;
  bool HasProperty(int id) const;

  void EnableKeyword(std::string_view keyword);
  void DisableKeyword(std::string_view keyword);
  bool IsKeywordEnabled(std::string_view keyword) const;
  const std::vector<std::string>& shaderKeywords() const { return keywords_; }
  void SetShaderKeywords(std::vector<std::string> keywords);

  // The shader's queue unless set; setting -1 returns to the shader's.
  int renderQueue() const;
  void SetRenderQueue(int queue) { renderQueue_ = queue; }

  // Takes every property value and keyword of other (the shader stays).
  void CopyPropertiesFromMaterial(const Material& other);

  // The value the material itself holds for id, or nullptr.
  const PropertyValue* FindProperty(int id) const;
  // Properties set on the material, by id.
  const std::vector<std::pair<int, PropertyValue>>& properties() const { return props_; }
  std::uint64_t version() const { return version_; }
  // Variant of the shader for the enabled keywords.
  std::uint64_t variantMask() const;

 private:
  PropertyValue& Slot(int id);
  void Touch() { ++version_; }

  Shader* shader_ = nullptr;
  std::vector<std::pair<int, PropertyValue>> props_;
  std::vector<std::string> keywords_;
  int renderQueue_ = -1;
  std::uint64_t version_ = 1;
  mutable std::uint64_t maskVersion_ = 0;
  mutable const Shader* maskShader_ = nullptr;
  mutable std::uint64_t maskShaderVersion_ = 0;
  mutable std::uint64_t mask_ = 0;
};

}  // namespace Engine
