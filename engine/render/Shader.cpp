/*
 * Keeps a process-wide registry of shaders by name, integer ids for property names, and global
 * property values, with the Shader class as its front. A lookup that misses loads the search
 * folders not yet read, which parses and registers their shader files, and then looks once more.
 * Registering a known name swaps the source inside the existing object, so pointers to it stay
 * good while its compiled variants are dropped. Changes to globals raise a counter that a reader
 * can compare with the value it last saw.
 */
#include "engine/render/Shader.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unordered_map>

#include "engine/core/Log.h"
#include "engine/render/Texture.h"

namespace Engine {

namespace fs = std::filesystem;

// The is_transparent tag, together with std::equal_to<>, lets the maps be searched with a
// string_view without building a std::string first.
struct StringHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

class ShaderRegistry {
 public:
  static ShaderRegistry& Get() {
    static ShaderRegistry r;
    return r;
  }

  std::unordered_map<std::string, std::unique_ptr<Shader>, StringHash, std::equal_to<>> shaders;
  std::unordered_map<std::string, int, StringHash, std::equal_to<>> propertyIds;
  // Indexed by property id: entry i is the name whose id is i. It grows in step with propertyIds
  // and nothing is removed, so an id stays valid for the whole run.
  std::vector<std::string> propertyNames;
  std::unordered_map<int, PropertyValue> globals;
  std::uint64_t globalsVersion = 1;
  std::vector<std::string> searchPaths;
  std::vector<std::string> scanned;
  bool defaultsAdded = false;

  Shader* Lookup(std::string_view name) {
    auto it = shaders.find(name);
    return it == shaders.end() ? nullptr : it->second.get();
  }

  Shader* Add(ShaderSource src) {
    if (Shader* existing = Lookup(src.name)) {
      existing->Replace(std::move(src));
      return existing;
    }
    // Copied before src is moved into the new Shader, which would leave the name unusable as a
    // key.
    const std::string key = src.name;
    auto shader = std::make_unique<Shader>(std::move(src));
    Shader* raw = shader.get();
    shaders.emplace(key, std::move(shader));
    return raw;
  }

  void AddDefaultSearchPaths() {
    if (defaultsAdded) return;
    defaultsAdded = true;
    if (const char* env = std::getenv("PICTUREBOOK_RESOURCES"); env && *env)
      searchPaths.push_back((fs::path(env) / "shaders").string());
    std::error_code ec;
    fs::path dir = fs::read_symlink("/proc/self/exe", ec).parent_path();
    if (ec) return;
    // Tries the executable's own folder and up to five parents, stopping at the first match. For
    // /opt/x/bin/app the order is /opt/x/bin, /opt/x, /opt and then the root.
    for (int up = 0; !dir.empty() && up < 6; ++up) {
      for (const fs::path& candidate : {dir / "resources" / "shaders", dir / "share" / "picturebook" / "resources" / "shaders"}) {
        std::error_code probe;
        if (fs::is_directory(candidate, probe)) {
          searchPaths.push_back(candidate.string());
          return;
        }
      }
      // The root is its own parent, so the climb ends there.
      if (dir == dir.parent_path()) break;
      dir = dir.parent_path();
    }
  }

  // Loads the folders not loaded yet; true when something new was scanned.
  bool ScanPending() {
    AddDefaultSearchPaths();
    bool any = false;
    for (const std::string& p : searchPaths) {
      if (std::find(scanned.begin(), scanned.end(), p) != scanned.end()) continue;
      // Noted before loading, so a folder that is absent or holds bad files is not tried again on
      // each later miss.
      scanned.push_back(p);
      Shader::LoadDirectory(p);
      any = true;
    }
    return any;
  }

  int Id(std::string_view name) {
    auto it = propertyIds.find(name);
    if (it != propertyIds.end()) return it->second;
    const int id = static_cast<int>(propertyNames.size());
    propertyNames.emplace_back(name);
    propertyIds.emplace(std::string(name), id);
    return id;
  }
};

// The base class reads the name before the body moves the source away. Replace also raises the
// version, so a new shader starts at 2.
Shader::Shader(ShaderSource source) : Object(source.name) { Replace(std::move(source)); }

void Shader::Replace(ShaderSource source) {
  source_ = std::move(source);
  propertyIds_.clear();
  defaultIds_.clear();
  auto& r = ShaderRegistry::Get();
  // Ids are kept in the order of the source's lists, so index i in propertyIds_ or defaultIds_
  // matches entry i of uniforms or defaults. FindDefault relies on this.
  for (const auto& u : source_.uniforms) propertyIds_.push_back(r.Id(u.name));
  for (const auto& d : source_.defaults) defaultIds_.push_back(r.Id(d.name));
  // The variants belong to the old source. Clearing the map also ends the life of references
  // handed out by variant().
  variants_.clear();
  ++version_;
}

Shader* Shader::TryFind(std::string_view name) {
  auto& r = ShaderRegistry::Get();
  if (Shader* s = r.Lookup(name)) return s;
  if (r.ScanPending()) return r.Lookup(name);
  return nullptr;
}

Shader* Shader::Find(std::string_view name) {
  Shader* s = TryFind(name);
  if (!s) Log::Error("Shader.Find: no shader named '" + std::string(name) + "'");
  return s;
}

Shader* Shader::Register(std::string_view text, std::string* error) {
  std::string message;
  auto src = ShaderSource::Parse(text, &message);
  if (!src) {
    if (error) *error = message;
    return nullptr;
  }
  return ShaderRegistry::Get().Add(std::move(*src));
}

int Shader::LoadDirectory(const std::string& dir) {
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) {
    Log::Warning("Shader.LoadDirectory: not a folder: " + dir);
    return 0;
  }
  std::vector<fs::path> files;
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
    if (it->is_regular_file(ec) && it->path().extension() == ".shader") files.push_back(it->path());
  // Sorting makes the load order independent of the file system. If a.shader and b.shader declare
  // the same name, b.shader is registered last and its source stays.
  std::sort(files.begin(), files.end());
  int count = 0;
  for (const fs::path& f : files) {
    std::ifstream in(f, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::string error;
    if (Register(ss.str(), &error))
      ++count;
    else
      Log::Error("Shader file " + f.string() + ": " + error);
  }
  return count;
}

void Shader::AddSearchPath(const std::string& dir) {
  auto& r = ShaderRegistry::Get();
  // The folder is just noted here; its files are read at the next lookup that misses.
  if (std::find(r.searchPaths.begin(), r.searchPaths.end(), dir) == r.searchPaths.end()) r.searchPaths.push_back(dir);
}

int Shader::PropertyToID(std::string_view name) { return ShaderRegistry::Get().Id(name); }

const std::string& Shader::PropertyName(int id) {
  static const std::string kEmpty;
  const auto& names = ShaderRegistry::Get().propertyNames;
  return id >= 0 && id < static_cast<int>(names.size()) ? names[static_cast<std::size_t>(id)] : kEmpty;
}

namespace {

PropertyValue& Global(std::string_view name) {
  auto& r = ShaderRegistry::Get();
  // Raised for each write, even when the new value equals the old one. The setters then fill in
  // the entry through the returned reference.
  ++r.globalsVersion;
  return r.globals[r.Id(name)];
}

const PropertyValue* FindGlobal(std::string_view name) {
  auto& r = ShaderRegistry::Get();
  // Asking for an unknown name gives it an id but adds no global value.
  auto it = r.globals.find(r.Id(name));
  return it == r.globals.end() ? nullptr : &it->second;
}

}  // namespace

void Shader::SetGlobalFloat(std::string_view name, float value) {
  PropertyValue& v = Global(name);
  v.kind = PropertyValue::Kind::Float;
  v.vector = Vector4(value, 0, 0, 0);
}

void Shader::SetGlobalVector(std::string_view name, const Vector4& value) {
  PropertyValue& v = Global(name);
  v.kind = PropertyValue::Kind::Vector;
  v.vector = value;
}

void Shader::SetGlobalMatrix(std::string_view name, const Matrix4x4& value) {
  PropertyValue& v = Global(name);
  v.kind = PropertyValue::Kind::Matrix;
  v.matrix = value;
}

void Shader::SetGlobalTexture(std::string_view name, std::shared_ptr<Texture> value) {
  PropertyValue& v = Global(name);
  v.kind = PropertyValue::Kind::Texture;
  v.texture = std::move(value);
}

float Shader::GetGlobalFloat(std::string_view name) {
  const PropertyValue* v = FindGlobal(name);
  // The kind is not checked: after a vector (2, 3, 4, 5) is set under this name, the result is 2.
  return v ? v->vector.x : 0.0f;
}

Vector4 Shader::GetGlobalVector(std::string_view name) {
  const PropertyValue* v = FindGlobal(name);
  return v ? v->vector : Vector4();
}

Matrix4x4 Shader::GetGlobalMatrix(std::string_view name) {
  const PropertyValue* v = FindGlobal(name);
  return v ? v->matrix : Matrix4x4::identity;
}

std::shared_ptr<Texture> Shader::GetGlobalTexture(std::string_view name) {
  const PropertyValue* v = FindGlobal(name);
  return v ? v->texture : nullptr;
}

const PropertyValue* Shader::GlobalProperty(int id) {
  auto& g = ShaderRegistry::Get().globals;
  auto it = g.find(id);
  return it == g.end() ? nullptr : &it->second;
}

std::uint64_t Shader::globalsVersion() { return ShaderRegistry::Get().globalsVersion; }

void Shader::ClearGlobals() {
  auto& r = ShaderRegistry::Get();
  // Property ids are kept, so ids held elsewhere still name the same properties.
  r.globals.clear();
  ++r.globalsVersion;
}

bool Shader::HasProperty(int id) const {
  return std::find(propertyIds_.begin(), propertyIds_.end(), id) != propertyIds_.end();
}

const ShaderDefault* Shader::FindDefault(int id) const {
  for (std::size_t i = 0; i < defaultIds_.size(); ++i)
    if (defaultIds_[i] == id) return &source_.defaults[i];
  return nullptr;
}

// Keyword i of the source sets bit i. With keywords MASK and BRUSH, enabling BRUSH alone gives 2.
// Names the shader doesn't declare are ignored and the order of the enabled list has no effect, so
// such lists share one variant.
std::uint64_t Shader::VariantMask(const std::vector<std::string>& enabled) const {
  std::uint64_t mask = 0;
  for (std::size_t i = 0; i < source_.keywords.size(); ++i)
    if (std::find(enabled.begin(), enabled.end(), source_.keywords[i]) != enabled.end()) mask |= std::uint64_t{1} << i;
  return mask;
}

}  // namespace Engine
