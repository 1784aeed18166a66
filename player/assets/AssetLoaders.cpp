/*
 * Loaders that turn a file's bytes into an asset in two steps: Decode builds a plain value in a
 * DecodedAsset, and Finish moves that value into the AssetResource and logs what failed. Small and
 * InlineCost judge the work before decoding, while UploadBytes measures the result before Finish
 * empties it. A failed decode is carried as a missing part or as error text, so Finish has to look
 * before it uses a part. The member loader borrows the picture and table rules of the others and
 * gives its result to the open bundle.
 */
#include "player/assets/AssetLoaders.h"

#include <cctype>
#include <cstring>
#include <exception>
#include <span>

#include "engine/core/Log.h"
#include "engine/render/Texture2D.h"
#include "foundation/formats/BOR.h"
#include "foundation/formats/Lzf.h"
#include "player/assets/AssetBundle.h"

namespace ZozuVeradi {

using Engine::Log;

DecodedAsset::DecodedAsset() = default;
DecodedAsset::DecodedAsset(DecodedAsset&&) noexcept = default;
DecodedAsset& DecodedAsset::operator=(DecodedAsset&&) noexcept = default;
DecodedAsset::~DecodedAsset() = default;

// ---- pictures ---------------------------------------------------------------

bool ImageAssetLoader::Small(const SharedBytes& bytes) const {
  // A small file can still hold a big flat picture: the header decides.
  auto size = Engine::ImageCodec::ProbeSize(std::span<const uint8_t>(*bytes));
  // The cast comes before the product, as 65536 x 65536 would overflow 32 bits. A 512 x 512
  // picture (262144 pixels) still counts as small, 513 x 512 does not, and neither does a picture
  // whose header gives no size.
  return size && int64_t(size->width) * size->height <= kInlineDecodePixels;
}

int64_t ImageAssetLoader::InlineCost(const SharedBytes& bytes) const {
  auto size = Engine::ImageCodec::ProbeSize(std::span<const uint8_t>(*bytes));
  // An unknown size is charged as the largest small picture, not as free.
  return size ? int64_t(size->width) * size->height : kInlineDecodePixels;
}

DecodedAsset ImageAssetLoader::Decode(const SharedBytes& bytes) const {
  DecodedAsset out;
  // Every picture becomes RGBA32, as a texture loading the file itself would.
  out.image = Engine::ImageCodec::DecodeForTexture(std::span<const uint8_t>(*bytes), &out.error);
  // Finish always has a reason to log, even when the codec gave none.
  if (!out.image && out.error.empty()) out.error = "not a picture";
  return out;
}

// Ask before Finish, which empties the pixels: a 512 x 256 RGBA picture counts 524288 bytes, and a
// failed one 0.
size_t ImageAssetLoader::UploadBytes(const DecodedAsset& decoded) const {
  return decoded.image ? decoded.image->pixels.size() : 0;
}

void ImageAssetLoader::Finish(AssetResource& r, DecodedAsset& decoded) const {
  if (!decoded.image) {
    Log::Error("Cannot decode picture: " + r.path + (decoded.error.empty() ? "" : ": " + decoded.error));
    return;
  }
  Engine::Image& image = *decoded.image;
  auto tex = Engine::Texture2D::Create(image.width, image.height, Engine::TextureFormat::RGBA32, false);
  if (!tex->LoadRawTextureData(image.pixels)) {
    Log::Error("Cannot decode picture: " + r.path);
    return;
  }
  image.pixels = {};
  tex->Apply(true, true);
  tex->SetName(r.key);
  // Set last, so a picture that fails on the way leaves the resource's asset as it was.
  r.asset = tex;
}

// ---- sounds -----------------------------------------------------------------

bool AudioAssetLoader::Small(const SharedBytes& bytes) const {
  const std::vector<uint8_t>& b = *bytes;
  // The length test comes first because the tags are read from bytes 0-3 and 8-11; the four bytes
  // between them are not compared. A 1 MB WAV is therefore small, while a 1 MB Ogg falls under the
  // general 64 KB limit.
  const bool wav = b.size() >= 12 && std::memcmp(b.data(), "RIFF", 4) == 0 && std::memcmp(b.data() + 8, "WAVE", 4) == 0;
  return AssetLoader::Small(bytes) || (wav && b.size() <= kInlineWavBytes);
}

DecodedAsset AudioAssetLoader::Decode(const SharedBytes& bytes) const {
  DecodedAsset out;
  out.sound = Engine::AudioClip::Decode(std::span<const uint8_t>(*bytes), "sound");
  return out;
}

// A sound that did not decode and a clip that could not be made both end with a null clip, and so
// in the same log line.
void AudioAssetLoader::Finish(AssetResource& r, DecodedAsset& decoded) const {
  std::shared_ptr<Engine::AudioClip> clip;
  if (decoded.sound) clip = Engine::AudioClip::FromDecoded(r.key, std::move(*decoded.sound));
  if (clip) r.asset = clip;
  else Log::Error("Cannot decode sound: " + r.path);
}

// ---- data -------------------------------------------------------------------

Value DataAssetLoader::DecodeTable(const std::vector<uint8_t>& bytes, size_t maxDecompressedBytes) {
  // The size cap applies while decompressing, before the table is parsed. Errors of both steps
  // reach the caller as exceptions.
  return BOR::Decode(Lzf::Decompress(bytes, maxDecompressedBytes));
}

DecodedAsset DataAssetLoader::Decode(const SharedBytes& bytes) const {
  DecodedAsset out;
  if (!compressed_) {
    // The resource gets its own copy, apart from the shared input buffer.
    out.bytes = std::make_shared<std::vector<uint8_t>>(*bytes);
    return out;
  }
  // Bad input throws here; it is turned into error text so that Finish can report it on the main
  // thread.
  try {
    out.tree = DecodeTable(*bytes, maxDecompressedBytes_);
  } catch (const std::exception& e) {
    out.error = e.what();
    out.tree = Value();
  }
  return out;
}

void DataAssetLoader::Finish(AssetResource& r, DecodedAsset& decoded) const {
  if (!compressed_) {
    r.data = std::move(decoded.bytes);
    return;
  }
  if (!decoded.error.empty()) Log::Error("Cannot decode " + r.path + ": " + decoded.error);
  // After a failure this stores an empty value, replacing any table the resource had.
  r.objectData = std::move(decoded.tree);
}

// ---- bundles ----------------------------------------------------------------

DecodedAsset BundleAssetLoader::Decode(const SharedBytes& bytes) const {
  DecodedAsset out;
  // The bundle takes a copy of the bytes, because it keeps the archive for as long as it is open.
  out.bundle = AssetBundle::LoadFromMemory(*bytes, &out.error);
  return out;
}

void BundleAssetLoader::Finish(AssetResource& r, DecodedAsset& decoded) const {
  r.assetBundle = std::move(decoded.bundle);
  if (!r.assetBundle) Log::Error("Cannot open bundle " + r.path + ": " + decoded.error);
}

// ---- external sounds ------------------------------------------------------------

DecodedAsset OpusAssetLoader::Decode(const SharedBytes& bytes) const {
  DecodedAsset out;
  out.opus = OpusAudioClip::Open(bytes);
  // The opened value stays in place beside the error, so Finish goes past its first check and
  // reports the failure when no clip comes out.
  if (out.opus->error != 0) out.error = "not an Opus sound (" + std::to_string(out.opus->error) + ")";
  return out;
}

void OpusAssetLoader::Finish(AssetResource& r, DecodedAsset& decoded) const {
  if (!decoded.opus) {
    Log::Error("Cannot open sound: " + r.path + (decoded.error.empty() ? "" : ": " + decoded.error));
    return;
  }
  // The opener moves into the resource before the clip is taken from it, so the two stay together
  // there.
  r.opusLoader = std::make_unique<OpusAudioClip>(std::move(*decoded.opus));
  r.asset = r.opusLoader->audioClip();
  if (!r.asset) Log::Error("Cannot open sound: " + r.path + (decoded.error.empty() ? "" : ": " + decoded.error));
}

// ---- bundle members -----------------------------------------------------------------

bool MemberAssetLoader::Picture() const {
  auto lower = [](std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  const std::string n = lower(name_);
  for (const char* ext : {".png", ".jpg", ".jpeg", ".webp"})
    if (n.size() > std::strlen(ext) && n.compare(n.size() - std::strlen(ext), std::string::npos, ext) == 0) return true;
  return false;
}

// Sounds in a bundle follow the general 64 KB limit, without the larger WAV allowance of
// AudioAssetLoader.
bool MemberAssetLoader::Small(const SharedBytes& bytes) const {
  return Picture() ? ImageAssetLoader().Small(bytes) : AssetLoader::Small(bytes);
}

int64_t MemberAssetLoader::InlineCost(const SharedBytes& bytes) const {
  return Picture() ? ImageAssetLoader().InlineCost(bytes) : 0;
}

DecodedAsset MemberAssetLoader::Decode(const SharedBytes& bytes) const {
  DecodedAsset out;
  // A bad table does not stop the member itself from being decoded. The table's error goes in
  // out.error, the member's own error stays inside out.member.
  if (table_) {
    try {
      out.tree = DataAssetLoader::DecodeTable(*bytes, maxDecompressedBytes_);
    } catch (const std::exception& e) {
      out.error = e.what();
    }
  }
  out.member = AssetBundle::DecodeMember(name_, *bytes);
  return out;
}

size_t MemberAssetLoader::UploadBytes(const DecodedAsset& decoded) const {
  return decoded.member && decoded.member->image ? decoded.member->image->pixels.size() : 0;
}

void MemberAssetLoader::Finish(AssetResource& r, DecodedAsset& decoded) const {
  AssetResource* b = r.bundle ? r.bundle->resource : nullptr;
  AssetBundle* bundle = b ? b->assetBundle.get() : nullptr;
  // The bundle may be gone by the time the decode ends; the result is then dropped and the
  // resource left untouched.
  if (!bundle || !decoded.member) return;
  // Adopt returns the asset taken earlier if there is one, so repeated loads of a member share one
  // object.
  r.asset = bundle->Adopt(name_, std::move(*decoded.member));
  if (table_) {
    // Unlike DataAssetLoader, a failed table leaves the resource's objectData as it was.
    if (!decoded.error.empty()) Log::Error("Cannot decode " + r.filename + ": " + decoded.error);
    else r.objectData = std::move(decoded.tree);
  }
}

}  // namespace ZozuVeradi
