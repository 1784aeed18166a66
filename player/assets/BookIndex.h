#pragma once
// The book folder's index ("out.datalzf", else "out.data"): its file table, its groups (the
// bundles) and the path rules that keep every name from book data inside the folder. The
// index is fetched by a polled request and decoded on the thread pool. Main thread only.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/io/CancelToken.h"
#include "foundation/formats/Value.h"
#include "player/assets/ResourceCache.h"

namespace Engine {
class WebRequest;
}

namespace ZozuVeradi {

class BookIndex {
 public:
  // Cap on the decompressed size of an LZF index or data file.
  static constexpr size_t kMaxDecompressedBytes = size_t{128} << 20;
  // An index up to this size is decoded in the frame it arrives; a bigger one on a worker.
  static constexpr size_t kInlineDecodeBytes = size_t{64} << 10;

  enum class Platform { Android, IPhonePlayer, OSXEditor, WindowsPlayer, Other };

  struct AssetType {
    AssetType(AssetKind type_, std::string extension_) : extension(std::move(extension_)), type(type_) {}
    std::string extension;
    AssetKind type;
  };

  BookIndex();
  ~BookIndex();

  // Starts reading the folder's index; Poll advances it. onComplete gets the root table,
  // onFail runs when the index cannot be read or decoded.
  void Begin(const std::string& folder, std::function<void(const MapPtr&)> onComplete,
             std::function<void()> onFail);
  // Once a frame: advances the request; bundles of a decoded index go into the cache.
  // progress gets the download's share done.
  void Poll(ResourceCache& cache, const std::function<void(float)>& progress);
  bool loading() const { return loading_; }
  // The book is a folder on this machine (its files are read, not requested).
  bool localFolder() const { return localFolder_; }
  // Drops a read in flight; neither callback runs.
  void StopReading();
  // Forgets the book (resources must no longer point at its groups) and drops a read in flight.
  void Reset();

  bool HasFileName(const std::string& filename) const { return data && files.count(filename) > 0; }
  // A file name from book data, joined to the folder; empty when it would leave the folder.
  std::string FilePath(const std::string& filename) const;
  // Only plain relative names: no climbing out, no absolute paths, no backslash or colon tricks.
  static bool IsSafeFileName(const std::string& filename);
  // The URL rule: "/path" and "C:..." become file URLs; anything else is used as it is.
  static std::string ToUrl(const std::string& path);
  static const std::map<Platform, std::vector<AssetType>>& platformAssetTypes();
  static Platform RunningPlatform();

  std::string path;
  MapPtr data;
  std::unordered_set<std::string> files;
  std::unordered_map<std::string, AssetGroup*> bundleResources;
  std::vector<std::unique_ptr<AssetGroup>> bundles;
  std::vector<AssetType> assetTypes;
  size_t maxDecompressedBytes = kMaxDecompressedBytes;

 private:
  struct Decoded;

  void Request(const std::string& url);
  void Decode(std::vector<uint8_t> bytes, bool compressed);
  void Finish(ResourceCache& cache, Decoded& decoded);
  // Finishes when the decode is back (at once for a small index).
  void FinishInline(ResourceCache& cache);
  void Apply(ResourceCache& cache, const MapPtr& root);

  bool loading_ = false;
  bool compressedStage_ = false;
  bool localFolder_ = true;
  std::shared_ptr<Engine::WebRequest> request_;
  // The decode job's result, once it is back on the main thread.
  std::shared_ptr<Decoded> decoded_;
  Engine::CancelToken job_;
  std::function<void(const MapPtr&)> complete_;
  std::function<void()> fail_;
};

}  // namespace ZozuVeradi
