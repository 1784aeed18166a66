/*
 * Keeps a material's property values as a flat list of id and value pairs, and its enabled
 * keywords as a sorted list without duplicates. The property setters go through Slot, which finds
 * or adds the entry and raises version_. The getters go through FindProperty and fall back to the
 * shader's default or a fixed value. variantMask turns the keywords into a shader variant and
 * caches it against version_, so code that changes the keywords must also call Touch.
 */
#include "engine/render/Material.h"

#include <algorithm>

#include "engine/core/BlockPool.h"
#include "engine/render/Texture.h"

namespace Engine {

namespace {
// Scale and offset live in the texture's own property entry, so the id is that of the plain
// texture name.
int StId(std::string_view textureName) { return Shader::PropertyToID(textureName); }
}  // namespace

// The name comes from the shader at construction, or is empty for a null shader. A later SetShader
// does not rename the material.
Material::Material(Shader* shader) : Object(shader ? shader->name() : std::string()), shader_(shader) {}

std::shared_ptr<Material> Material::Create(Shader* shader) {
  return detail::MakePooled<Material>(shader);
}

// version_ and the cached mask are left out, so a copy starts at version 1 and works out its own
// mask on first use.
Material::Material(const Material& other)
    : Object(other), shader_(other.shader_), props_(other.props_), keywords_(other.keywords_), renderQueue_(other.renderQueue_) {}

Material& Material::operator=(const Material& other) {
  if (this != &other) {
    SetName(other.name());
    shader_ = other.shader_;
    props_ = other.props_;
    keywords_ = other.keywords_;
    renderQueue_ = other.renderQueue_;
    // version_ counts on rather than taking other's value: an equal number could make the cached
    // mask pass as current for the new keywords.
    Touch();
  }
  return *this;
}

Material::~Material() = default;

void Material::SetShader(Shader* shader) {
  shader_ = shader;
  Touch();
}

// Linear search by id, adding a default value when there is none. The version rises before the
// caller writes, so call this only to change something. The reference holds until the next new
// property, which may move the list's storage.
PropertyValue& Material::Slot(int id) {
  Touch();
  for (auto& [pid, v] : props_)
    if (pid == id) return v;
  props_.emplace_back(id, PropertyValue());
  return props_.back().second;
}

const PropertyValue* Material::FindProperty(int id) const {
  for (const auto& [pid, v] : props_)
    if (pid == id) return &v;
  return nullptr;
}

// The number sits in x with the rest zero, so GetVector on the same id gives (value, 0, 0, 0).
void Material::SetFloat(int id, float value) {
  PropertyValue& v = Slot(id);
  v.kind = PropertyValue::Kind::Float;
  v.vector = Vector4(value, 0, 0, 0);
}

void Material::SetVector(int id, const Vector4& value) {
  PropertyValue& v = Slot(id);
  v.kind = PropertyValue::Kind::Vector;
  v.vector = value;
}

void Material::SetMatrix(int id, const Matrix4x4& value) {
  PropertyValue& v = Slot(id);
  v.kind = PropertyValue::Kind::Matrix;
  v.matrix = value;
}

void Material::SetTexture(int id, std::shared_ptr<Texture> value) {
  PropertyValue& v = Slot(id);
  v.kind = PropertyValue::Kind::Texture;
  v.texture = std::move(value);
}

// Writes only half of st: x and y are the scale, z and w the offset. Scale (2, 3) followed by
// offset (0.5, 0) gives st = (2, 3, 0.5, 0), in either order of calls.
void Material::SetTextureScale(std::string_view textureName, const Vector2& scale) {
  PropertyValue& v = Slot(StId(textureName));
  v.kind = PropertyValue::Kind::Texture;
  v.st.x = scale.x;
  v.st.y = scale.y;
}

void Material::SetTextureOffset(std::string_view textureName, const Vector2& offset) {
  PropertyValue& v = Slot(StId(textureName));
  v.kind = PropertyValue::Kind::Texture;
  v.st.z = offset.x;
  v.st.w = offset.y;
}

float Material::GetFloat(int id) const {
  if (const PropertyValue* v = FindProperty(id)) return v->vector.x;
  if (shader_)
    if (const ShaderDefault* d = shader_->FindDefault(id)) return d->value[0];
  return 0.0f;
}

Vector4 Material::GetVector(int id) const {
  if (const PropertyValue* v = FindProperty(id)) return v->vector;
  if (shader_)
    if (const ShaderDefault* d = shader_->FindDefault(id)) return Vector4(d->value[0], d->value[1], d->value[2], d->value[3]);
  return Vector4();
}

// Unlike the float and vector getters, this checks the kind and never asks the shader: an entry of
// another kind gives the identity.
Matrix4x4 Material::GetMatrix(std::string_view propertyName) const {
  if (const PropertyValue* v = FindProperty(Shader::PropertyToID(propertyName)))
    if (v->kind == PropertyValue::Kind::Matrix) return v->matrix;
  return Matrix4x4::identity;
}

std::shared_ptr<Texture> Material::GetTexture(int id) const {
  if (const PropertyValue* v = FindProperty(id)) return v->texture;
  return nullptr;
}

Vector2 Material::GetTextureScale(std::string_view textureName) const {
  if (const PropertyValue* v = FindProperty(StId(textureName))) return {v->st.x, v->st.y};
  return {1, 1};
}

Vector2 Material::GetTextureOffset(std::string_view textureName) const {
  if (const PropertyValue* v = FindProperty(StId(textureName))) return {v->st.z, v->st.w};
  return {0, 0};
}

std::shared_ptr<Texture> Material::mainTexture() const { return GetTexture("_MainTex"); }

void Material::SetMainTexture(std::shared_ptr<Texture> texture) { SetTexture("_MainTex", std::move(texture)); }

bool Material::HasProperty(std::string_view propertyName) const { return HasProperty(Shader::PropertyToID(propertyName)); }

bool Material::HasProperty(int id) const { return shader_ && shader_->HasProperty(id); }

void Material::EnableKeyword(std::string_view keyword) {
  if (IsKeywordEnabled(keyword)) return;
  keywords_.emplace_back(keyword);
  // Sorted order makes the list independent of the order in which keywords were enabled.
  std::sort(keywords_.begin(), keywords_.end());
  Touch();
}

void Material::DisableKeyword(std::string_view keyword) {
  auto it = std::find(keywords_.begin(), keywords_.end(), keyword);
  if (it == keywords_.end()) return;
  keywords_.erase(it);
  Touch();
}

bool Material::IsKeywordEnabled(std::string_view keyword) const {
  return std::find(keywords_.begin(), keywords_.end(), keyword) != keywords_.end();
}

void Material::SetShaderKeywords(std::vector<std::string> keywords) {
  std::sort(keywords.begin(), keywords.end());
  // unique removes only neighbouring duplicates, so the sort has to come first: B, A, B becomes A,
  // B, B and then A, B.
  keywords.erase(std::unique(keywords.begin(), keywords.end()), keywords.end());
  keywords_ = std::move(keywords);
  Touch();
}

// A negative value means not set, so 0 is a valid explicit queue. Without a shader the result is
// 2000.
int Material::renderQueue() const {
  if (renderQueue_ >= 0) return renderQueue_;
  return shader_ ? shader_->renderQueue() : 2000;
}

// The render queue is taken over as well, including its unset state.
void Material::CopyPropertiesFromMaterial(const Material& other) {
  if (this == &other) return;
  props_ = other.props_;
  keywords_ = other.keywords_;
  renderQueue_ = other.renderQueue_;
  Touch();
}

// maskVersion_ starts at 0 and version_ at 1, so the first call with a shader computes the mask.
// Since property writes raise version_ too, they also cause one recomputation, with the same
// result if the shader is unchanged.
std::uint64_t Material::variantMask() const {
  if (!shader_) return 0;
  if (maskVersion_ != version_ || maskShader_ != shader_ || maskShaderVersion_ != shader_->version()) {
    mask_ = shader_->VariantMask(keywords_);
    maskVersion_ = version_;
    maskShader_ = shader_;
    maskShaderVersion_ = shader_->version();
  }
  return mask_;
}

}  // namespace Engine
