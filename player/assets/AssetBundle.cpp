#include "player/assets/AssetBundle.h"

#include <zip.h>

#include <algorithm>
#include <cctype>
#include <span>

#include "engine/audio/AudioClip.h"
#include "engine/core/Log.h"
#include "engine/render/Texture2D.h"

namespace ZozuVeradi {

namespace {

std::string LowerExtension(const std::string& name) {
  const size_t dot = name.find_last_of('.');
  const size_t slash = name.find_last_of('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  std::string ext = name.substr(dot);
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext;
}

std::string BaseName(const std::string& name) {
  const size_t slash = name.find_last_of('/');
  std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  const size_t dot = base.find_last_of('.');
  return dot == std::string::npos ? base : base.substr(0, dot);
}

}  // namespace

BinaryAsset::BinaryAsset(std::string name, std::vector<uint8_t> bytes)
    : Engine::Object(std::move(name)), bytes_(std::move(bytes)) {}

void BinaryAsset::Release() {
  bytes_.clear();
  bytes_.shrink_to_fit();
  Invalidate();
}

std::unique_ptr<AssetBundle> AssetBundle::LoadFromMemory(std::vector<uint8_t> bytes, std::string* error) {
  if (bytes.empty()) {
    if (error) *error = "empty bundle";
    return nullptr;
  }
  std::unique_ptr<AssetBundle> bundle(new AssetBundle());
  bundle->bytes_ = std::move(bytes);
  zip_error_t zerr;
  zip_error_init(&zerr);
  zip_source_t* src = zip_source_buffer_create(bundle->bytes_.data(), bundle->bytes_.size(), 0, &zerr);
  if (!src) {
    if (error) *error = zip_error_strerror(&zerr);
    zip_error_fini(&zerr);
    return nullptr;
  }
  zip_t* za = zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &zerr);
  if (!za) {
    if (error) *error = zip_error_strerror(&zerr);
    zip_source_free(src);
    zip_error_fini(&zerr);
    return nullptr;
  }
  zip_error_fini(&zerr);
  bundle->archive_ = za;
  return bundle;
}

AssetBundle::~AssetBundle() { Unload(false); }

bool AssetBundle::Contains(const std::string& name) const {
  if (!archive_) return false;
  return zip_name_locate(static_cast<zip_t*>(archive_), name.c_str(), ZIP_FL_ENC_RAW) >= 0;
}

bool AssetBundle::ReadMember(const std::string& name, std::vector<uint8_t>& out, std::string* error) const {
  out.clear();
  if (!archive_) {
    if (error) *error = "bundle is closed";
    return false;
  }
  zip_t* za = static_cast<zip_t*>(archive_);
  const zip_int64_t index = zip_name_locate(za, name.c_str(), ZIP_FL_ENC_RAW);
  if (index < 0) {
    if (error) *error = "no member " + name;
    return false;
  }
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(za, static_cast<zip_uint64_t>(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) {
    if (error) *error = "cannot read member " + name;
    return false;
  }
  if (st.size > kMaxMemberBytes) {
    if (error) *error = "member too large: " + name;
    return false;
  }
  zip_file_t* f = zip_fopen_index(za, static_cast<zip_uint64_t>(index), 0);
  if (!f) {
    if (error) *error = "cannot open member " + name;
    return false;
  }
  out.resize(static_cast<size_t>(st.size));
  // One byte more than declared shows a member that lies about its size.
  uint8_t extra = 0;
  zip_int64_t got = out.empty() ? 0 : zip_fread(f, out.data(), out.size());
  const zip_int64_t more = zip_fread(f, &extra, 1);
  zip_fclose(f);
  if (got != static_cast<zip_int64_t>(out.size()) || more != 0) {
    out.clear();
    if (error) *error = "corrupt member " + name;
    return false;
  }
  return true;
}

std::shared_ptr<Engine::Object> AssetBundle::LoadAsset(const std::string& name) {
  if (!archive_) return nullptr;
  if (auto it = loaded_.find(name); it != loaded_.end()) return it->second;
  std::vector<uint8_t> bytes;
  std::string error;
  if (!ReadMember(name, bytes, &error)) return nullptr;

  std::shared_ptr<Engine::Object> asset;
  const std::string ext = LowerExtension(name);
  if (ext == ".png" || ext == ".jpg" || ext == ".jpeg" || ext == ".webp") {
    auto tex = Engine::Texture2D::Create(2, 2);
    if (!tex->LoadImage(std::span<const uint8_t>(bytes), true)) {
      Engine::Log::Error("AssetBundle: cannot decode picture " + name);
      return nullptr;
    }
    tex->SetName(BaseName(name));
    asset = tex;
  } else if (ext == ".wav" || ext == ".ogg" || ext == ".mp3") {
    auto clip = Engine::AudioClip::LoadFromMemory(std::span<const uint8_t>(bytes), BaseName(name));
    if (!clip) return nullptr;
    asset = clip;
  } else {
    asset = std::make_shared<BinaryAsset>(BaseName(name), std::move(bytes));
  }
  loaded_.emplace(name, asset);
  return asset;
}

void AssetBundle::Unload(bool unloadAllLoadedObjects) {
  if (unloadAllLoadedObjects)
    for (auto& [name, asset] : loaded_) DestroyAsset(asset);
  loaded_.clear();
  if (archive_) {
    zip_discard(static_cast<zip_t*>(archive_));
    archive_ = nullptr;
  }
  bytes_.clear();
  bytes_.shrink_to_fit();
}

void DestroyAsset(const std::shared_ptr<Engine::Object>& asset) {
  if (!asset) return;
  if (auto tex = std::dynamic_pointer_cast<Engine::Texture2D>(asset)) {
    tex->Destroy();
  } else if (auto clip = std::dynamic_pointer_cast<Engine::AudioClip>(asset)) {
    clip->Destroy();
  } else if (auto bin = std::dynamic_pointer_cast<BinaryAsset>(asset)) {
    bin->Release();
  }
}

}  // namespace ZozuVeradi
