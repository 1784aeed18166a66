/*
 * Serves the members of a zip archive held in memory as engine objects. LoadAsset reads a member,
 * decodes it and lets Adopt build the object and cache it by name in loaded_. Reading and decoding
 * also exist as static steps that touch no bundle state, so a worker can do them and leave only
 * Adopt to the bundle's owner. The open archive reads straight from bytes_, so it must be closed
 * before those bytes are let go.
 */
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

// Keeps the dot: "art/Cover.PNG" gives ".png". A dot in a folder name does not count, so
// "v1.2/readme" gives an empty string.
std::string LowerExtension(const std::string& name) {
  const size_t dot = name.find_last_of('.');
  const size_t slash = name.find_last_of('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  std::string ext = name.substr(dot);
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext;
}

// Drops the folders and the last extension only: "art/cover.large.png" gives "cover.large".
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
  // Clearing alone keeps the capacity; this asks for the memory back.
  bytes_.shrink_to_fit();
  Invalidate();
}

namespace {

// Opens a read-only archive over bytes that outlive it; null (error filled) when unreadable.
zip_t* OpenArchive(const std::vector<uint8_t>& bytes, int flags, std::string* error) {
  zip_error_t zerr;
  zip_error_init(&zerr);
  // The zero tells libzip not to free the buffer, which stays with the caller.
  zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &zerr);
  if (!src) {
    if (error) *error = zip_error_strerror(&zerr);
    zip_error_fini(&zerr);
    return nullptr;
  }
  zip_t* za = zip_open_from_source(src, flags, &zerr);
  if (!za) {
    if (error) *error = zip_error_strerror(&zerr);
    // A failed open leaves the source with us, so it is freed here; after a successful one the
    // archive owns it.
    zip_source_free(src);
    zip_error_fini(&zerr);
    return nullptr;
  }
  zip_error_fini(&zerr);
  return za;
}

bool ReadFrom(zip_t* za, const std::string& name, std::vector<uint8_t>& out, std::string* error) {
  // Raw matching compares the stored name bytes without converting their encoding.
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
  // Checked before the resize below, so that a huge declared size is refused without allocating
  // it.
  if (st.size > AssetBundle::kMaxMemberBytes) {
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
  // For a declared size of 10, a member of 7 bytes fails on the first count and one of 12 on the
  // extra byte. A read error gives -1 and is refused too. An empty member skips the first read but
  // must still have nothing more.
  if (got != static_cast<zip_int64_t>(out.size()) || more != 0) {
    out.clear();
    if (error) *error = "corrupt member " + name;
    return false;
  }
  return true;
}

bool IsPicture(const std::string& ext) { return ext == ".png" || ext == ".jpg" || ext == ".jpeg" || ext == ".webp"; }
bool IsSound(const std::string& ext) { return ext == ".wav" || ext == ".ogg" || ext == ".mp3"; }

}  // namespace

AssetBundle::DecodedMember::DecodedMember() = default;
AssetBundle::DecodedMember::DecodedMember(DecodedMember&&) noexcept = default;
AssetBundle::DecodedMember& AssetBundle::DecodedMember::operator=(DecodedMember&&) noexcept = default;
AssetBundle::DecodedMember::~DecodedMember() = default;

std::unique_ptr<AssetBundle> AssetBundle::LoadFromMemory(std::vector<uint8_t> bytes, std::string* error) {
  if (bytes.empty()) {
    if (error) *error = "empty bundle";
    return nullptr;
  }
  std::unique_ptr<AssetBundle> bundle(new AssetBundle());
  // Shared so that a worker can hold the bytes past an unload, and constant so that the buffer
  // under the archive never moves.
  bundle->bytes_ = std::make_shared<const std::vector<uint8_t>>(std::move(bytes));
  zip_t* za = OpenArchive(*bundle->bytes_, ZIP_RDONLY | ZIP_CHECKCONS, error);
  if (!za) return nullptr;
  bundle->archive_ = za;
  return bundle;
}

// Assets still held elsewhere stay usable after the bundle is gone.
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
  return ReadFrom(static_cast<zip_t*>(archive_), name, out, error);
}

// Opens an archive of its own over the shared bytes, because one libzip handle must not be used
// from two threads at once.
bool AssetBundle::ReadMember(const Bytes& archive, const std::string& name, std::vector<uint8_t>& out,
                             std::string* error) {
  out.clear();
  if (!archive || archive->empty()) {
    if (error) *error = "bundle is closed";
    return false;
  }
  // The bytes passed the consistency check when the bundle was opened.
  zip_t* za = OpenArchive(*archive, ZIP_RDONLY, error);
  if (!za) return false;
  const bool ok = ReadFrom(za, name, out, error);
  // Closes without trying to write anything back.
  zip_discard(za);
  return ok;
}

// This is the size the archive declares; only reading the member shows whether it is true.
std::optional<uint64_t> AssetBundle::MemberSize(const std::string& name) const {
  if (!archive_) return std::nullopt;
  zip_t* za = static_cast<zip_t*>(archive_);
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat(za, name.c_str(), ZIP_FL_ENC_RAW, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) return std::nullopt;
  return static_cast<uint64_t>(st.size);
}

// The extension alone picks the decoder, and other members pass through as raw bytes. The decoded
// flag is set last, so an early return leaves it false with an error text for Adopt to log.
AssetBundle::DecodedMember AssetBundle::DecodeMember(const std::string& name, std::vector<uint8_t> bytes) {
  DecodedMember out;
  const std::string ext = LowerExtension(name);
  if (IsPicture(ext)) {
    out.image = Engine::ImageCodec::DecodeForTexture(std::span<const uint8_t>(bytes), &out.error);
    if (!out.image) {
      if (out.error.empty()) out.error = "not a picture";
      return out;
    }
  } else if (IsSound(ext)) {
    out.sound = Engine::AudioClip::Decode(std::span<const uint8_t>(bytes), BaseName(name));
    if (!out.sound) {
      out.error = "not a sound";
      return out;
    }
  } else {
    out.bytes = std::move(bytes);
  }
  out.decoded = true;
  return out;
}

std::shared_ptr<Engine::Object> AssetBundle::Loaded(const std::string& name) const {
  auto it = loaded_.find(name);
  return it == loaded_.end() ? nullptr : it->second;
}

std::shared_ptr<Engine::Object> AssetBundle::Adopt(const std::string& name, DecodedMember decoded) {
  if (!archive_) return nullptr;
  // The first object adopted under a name wins. If two workers decode the same member, the second
  // result is dropped and both callers share one asset.
  if (auto it = loaded_.find(name); it != loaded_.end()) return it->second;
  if (!decoded.decoded) {
    Engine::Log::Error("AssetBundle: cannot decode " + name + (decoded.error.empty() ? "" : ": " + decoded.error));
    return nullptr;
  }
  std::shared_ptr<Engine::Object> asset;
  if (decoded.image) {
    Engine::Image& image = *decoded.image;
    auto tex = Engine::Texture2D::Create(image.width, image.height, Engine::TextureFormat::RGBA32, false);
    if (!tex->LoadRawTextureData(image.pixels)) {
      Engine::Log::Error("AssetBundle: cannot decode picture " + name);
      return nullptr;
    }
    // Frees the decoded pixels once the texture has taken them, to avoid holding both copies.
    image.pixels = {};
    tex->Apply(true, true);
    tex->SetName(BaseName(name));
    asset = tex;
  } else if (decoded.sound) {
    auto clip = Engine::AudioClip::FromDecoded(BaseName(name), std::move(*decoded.sound));
    if (!clip) return nullptr;
    asset = clip;
  } else {
    asset = std::make_shared<BinaryAsset>(BaseName(name), std::move(decoded.bytes));
  }
  // Only successes are cached, so a member that failed is tried again on the next request.
  loaded_.emplace(name, asset);
  return asset;
}

std::shared_ptr<Engine::Object> AssetBundle::LoadAsset(const std::string& name) {
  if (!archive_) return nullptr;
  // Adopt makes the same check, but doing it here saves reading and decoding the member again.
  if (auto it = loaded_.find(name); it != loaded_.end()) return it->second;
  std::vector<uint8_t> bytes;
  std::string error;
  if (!ReadMember(name, bytes, &error)) return nullptr;
  return Adopt(name, DecodeMember(name, std::move(bytes)));
}

// With true, assets are destroyed even for others who still hold them; with false, only the
// bundle's references go. A repeated call finds an empty cache and no archive, and does nothing
// more.
void AssetBundle::Unload(bool unloadAllLoadedObjects) {
  if (unloadAllLoadedObjects)
    for (auto& [name, asset] : loaded_) DestroyAsset(asset);
  loaded_.clear();
  if (archive_) {
    zip_discard(static_cast<zip_t*>(archive_));
    archive_ = nullptr;
  }
  // A worker reading a member keeps its own reference to the bytes.
  bytes_.reset();
}

// Acts on the object itself rather than on one reference, so everyone sharing the pointer is
// affected. Null and other object types are left alone.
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
