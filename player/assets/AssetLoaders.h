#pragma once
// Per-kind loaders of the asset manager. Each turns a file's bytes into a CPU-side value on a
// worker thread (Decode: no engine objects, no GPU, nothing shared) and that value into the
// resource's content on the main thread (Finish: textures are made and uploaded there).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/io/ImageCodec.h"
#include "foundation/formats/Value.h"
#include "foundation/platform/OpusAudioClip.h"
#include "player/assets/AssetBundle.h"
#include "player/assets/ResourceCache.h"

namespace ZozuVeradi {

using SharedBytes = std::shared_ptr<const std::vector<uint8_t>>;

// What a decode job hands back; the loader of its kind knows which part it filled.
struct DecodedAsset {
  DecodedAsset();
  DecodedAsset(DecodedAsset&&) noexcept;
  DecodedAsset& operator=(DecodedAsset&&) noexcept;
  ~DecodedAsset();

  std::optional<Engine::Image> image;  // rows bottom-up, ready for upload
  std::optional<Engine::AudioClip::Decoded> sound;
  BytesPtr bytes;
  Value tree;
  std::unique_ptr<AssetBundle> bundle;
  std::optional<OpusAudioClip::Opened> opus;
  std::optional<AssetBundle::DecodedMember> member;
  std::string error;  // empty when decoded
};

class AssetLoader {
 public:
  // Encoded bytes below which a file is decoded in the frame its bytes arrive: far less work
  // than a frame holds, and frame-stepped loads of small files stay within one frame.
  static constexpr size_t kInlineDecodeBytes = size_t{64} << 10;

  virtual ~AssetLoader() = default;
  // True when decoding is too little work to hand to a worker.
  virtual bool Small(const SharedBytes& bytes) const { return bytes->size() <= kInlineDecodeBytes; }
  // Share of the frame's budget of decodes in the frame that a small file takes.
  virtual int64_t InlineCost(const SharedBytes&) const { return 0; }
  // Worker thread.
  virtual DecodedAsset Decode(const SharedBytes& bytes) const = 0;
  // Main thread: the bytes this result uploads, for the per-frame upload budget.
  virtual size_t UploadBytes(const DecodedAsset&) const { return 0; }
  // Main thread: moves the value into the resource (asset, data, objectData or bundle).
  virtual void Finish(AssetResource& r, DecodedAsset& decoded) const = 0;
};

// PNG and JPEG pictures: decoded to RGBA rows, uploaded as a mipmapped texture.
class ImageAssetLoader : public AssetLoader {
 public:
  // Pixels below which a picture is decoded in the frame (its header tells the size).
  static constexpr int64_t kInlineDecodePixels = 512 * 512;

  bool Small(const SharedBytes& bytes) const override;
  // The pixels.
  int64_t InlineCost(const SharedBytes& bytes) const override;
  DecodedAsset Decode(const SharedBytes& bytes) const override;
  size_t UploadBytes(const DecodedAsset& decoded) const override;
  void Finish(AssetResource& r, DecodedAsset& decoded) const override;
};

// WAV, Ogg and MP3 sounds decoded whole.
class AudioAssetLoader : public AssetLoader {
 public:
  // Uncompressed WAV up to this size is decoded in the frame: its decode is a sample copy.
  static constexpr size_t kInlineWavBytes = size_t{2} << 20;

  bool Small(const SharedBytes& bytes) const override;
  DecodedAsset Decode(const SharedBytes& bytes) const override;
  void Finish(AssetResource& r, DecodedAsset& decoded) const override;
};

// Binary files (handed out as bytes) and LZF-compressed data tables.
class DataAssetLoader : public AssetLoader {
 public:
  explicit DataAssetLoader(bool compressed, size_t maxDecompressedBytes)
      : compressed_(compressed), maxDecompressedBytes_(maxDecompressedBytes) {}
  DecodedAsset Decode(const SharedBytes& bytes) const override;
  void Finish(AssetResource& r, DecodedAsset& decoded) const override;
  // The table of an LZF-compressed data file; throws on bad input.
  static Value DecodeTable(const std::vector<uint8_t>& bytes, size_t maxDecompressedBytes);

 private:
  bool compressed_;
  size_t maxDecompressedBytes_;
};

// Bundles: the archive is opened on the worker; members are taken out by the load run.
class BundleAssetLoader : public AssetLoader {
 public:
  DecodedAsset Decode(const SharedBytes& bytes) const override;
  void Finish(AssetResource& r, DecodedAsset& decoded) const override;
};

// External Opus sounds: opened (and a short one decoded whole) on the worker; the clip, which
// streams a long one from the decoder, is made on the main thread.
class OpusAssetLoader : public AssetLoader {
 public:
  DecodedAsset Decode(const SharedBytes& bytes) const override;
  void Finish(AssetResource& r, DecodedAsset& decoded) const override;
};

// One member of an open bundle, decoded by its extension as the bundle would; the asset is
// made and kept by the bundle on the main thread. A data table member also gets its table.
class MemberAssetLoader : public AssetLoader {
 public:
  MemberAssetLoader(std::string name, bool table, size_t maxDecompressedBytes)
      : name_(std::move(name)), table_(table), maxDecompressedBytes_(maxDecompressedBytes) {}
  bool Small(const SharedBytes& bytes) const override;
  int64_t InlineCost(const SharedBytes& bytes) const override;
  DecodedAsset Decode(const SharedBytes& bytes) const override;
  size_t UploadBytes(const DecodedAsset& decoded) const override;
  // Sets the member's asset (and table); its count and subscribers are the load run's.
  void Finish(AssetResource& r, DecodedAsset& decoded) const override;

  const std::string& name() const { return name_; }

 private:
  bool Picture() const;
  std::string name_;  // "assets/files/" + the file name
  bool table_;
  size_t maxDecompressedBytes_;
};

}  // namespace ZozuVeradi
