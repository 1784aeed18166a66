#pragma once
// A book's asset bundle: our own zip whose members are stored as "assets/files/<name>".
// The archive is untrusted; members are found by exact name only and their size is capped.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Object.h"
#include "engine/io/ImageCodec.h"

namespace ZozuVeradi {

// A bundle member that is neither a picture nor a sound: its bytes as they are stored.
class BinaryAsset : public Engine::Object {
 public:
  BinaryAsset(std::string name, std::vector<uint8_t> bytes);
  const std::vector<uint8_t>& bytes() const { return bytes_; }
  // Frees the bytes; Refs to the asset read null afterwards.
  void Release();

 private:
  std::vector<uint8_t> bytes_;
};

class AssetBundle {
 public:
  // Largest member read into memory.
  static constexpr uint64_t kMaxMemberBytes = uint64_t{256} << 20;

  using Bytes = std::shared_ptr<const std::vector<uint8_t>>;

  // A member decoded by its extension without engine objects (any thread); Adopt makes its
  // asset on the main thread.
  struct DecodedMember {
    DecodedMember();
    DecodedMember(DecodedMember&&) noexcept;
    DecodedMember& operator=(DecodedMember&&) noexcept;
    ~DecodedMember();

    std::optional<Engine::Image> image;  // RGBA rows bottom-up, ready for upload
    std::optional<Engine::AudioClip::Decoded> sound;
    std::vector<uint8_t> bytes;  // any other member, as stored
    bool decoded = false;
    std::string error;
  };
  static DecodedMember DecodeMember(const std::string& name, std::vector<uint8_t> bytes);
  // Any thread: reads a member from the archive's bytes through a handle of its own, so that
  // workers never share the bundle's.
  static bool ReadMember(const Bytes& archive, const std::string& name, std::vector<uint8_t>& out,
                         std::string* error = nullptr);

  // Opens an archive held in memory; null (error filled) when it is not a readable zip.
  static std::unique_ptr<AssetBundle> LoadFromMemory(std::vector<uint8_t> bytes,
                                                     std::string* error = nullptr);
  ~AssetBundle();
  AssetBundle(const AssetBundle&) = delete;
  AssetBundle& operator=(const AssetBundle&) = delete;

  bool Contains(const std::string& name) const;
  // The member decoded by its extension: ".png", ".jpg", ".jpeg", ".webp" give a texture,
  // ".wav", ".ogg", ".mp3" an audio clip, anything else a BinaryAsset. The same object is
  // returned while the bundle is open; null when the member is missing or cannot be decoded.
  std::shared_ptr<Engine::Object> LoadAsset(const std::string& name);
  // The raw bytes of a member; nothing when missing, too large or unreadable.
  bool ReadMember(const std::string& name, std::vector<uint8_t>& out, std::string* error = nullptr) const;
  // The stored size of a member; nothing when it is missing.
  std::optional<uint64_t> MemberSize(const std::string& name) const;
  // The archive's bytes, unchanged while anyone holds them (null once closed).
  const Bytes& archive() const { return bytes_; }
  // The member's asset when it was taken already; null otherwise.
  std::shared_ptr<Engine::Object> Loaded(const std::string& name) const;
  // Main thread: makes the member's asset from its decoded value (textures are uploaded here)
  // and keeps it; a member taken already keeps its first asset. Null when it did not decode.
  std::shared_ptr<Engine::Object> Adopt(const std::string& name, DecodedMember decoded);

  // Closes the archive; with unloadAllLoadedObjects the assets taken from it are destroyed too.
  void Unload(bool unloadAllLoadedObjects);
  bool isOpen() const { return archive_ != nullptr; }
  std::size_t loadedAssetCount() const { return loaded_.size(); }

 private:
  AssetBundle() = default;

  Bytes bytes_;                 // the archive; libzip reads from it while open
  void* archive_ = nullptr;     // zip_t*
  std::map<std::string, std::shared_ptr<Engine::Object>> loaded_;
};

// Destroys an engine asset in the way its kind needs (textures and clips free their memory).
void DestroyAsset(const std::shared_ptr<Engine::Object>& asset);

}  // namespace ZozuVeradi
