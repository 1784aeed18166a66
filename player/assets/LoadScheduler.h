#pragma once
// Load runs of the asset manager: which files a run fetches, at most kMaxParallelRequests
// requests at once, retries and stall time-outs, decode jobs on the thread pool, and the
// per-frame budget of uploads on the main thread. Nothing here waits: requests and jobs are
// looked at once a frame.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/io/ThreadPool.h"
#include "foundation/platform/ImageLoader.h"
#include "player/assets/AssetLoaders.h"
#include "player/assets/ResourceCache.h"

namespace Engine {
class WebRequest;
}

namespace ZozuVeradi {

class BookIndex;

// One resource's load in flight.
struct AssetLoad {
  std::string file;  // a file of a local book, read instead of requested
  // A bundle member: read from the archive's bytes; decoded by the member's own loader.
  std::string member;
  std::shared_ptr<const AssetLoader> loader;
  std::shared_ptr<Engine::WebRequest> www;
  std::shared_ptr<ImageLoader::Texture> textureLoader;
  Engine::CancelToken job;
  bool decoding = false;
  std::optional<DecodedAsset> decoded;  // back from the worker, waiting for its upload
  SharedBytes small;                    // to be decoded in a frame with budget left
  int32_t triesCount = 0;
  float timeout = 0.0f;
  float previousProgress = -1.0f;
};

class LoadScheduler {
 public:
  // Seconds without download progress after which a request counts as stalled.
  static constexpr float TIMEOUT = 10.0f;
  // Most requests a load run keeps going at once.
  static constexpr int kMaxParallelRequests = 5;
  // Tries of one file: the first request and up to four retries.
  static constexpr int kMaxRetries = 4;
  // Pixel bytes uploaded per frame; one upload always goes, so a bigger picture takes a frame
  // of its own.
  static constexpr size_t kUploadBytesPerFrame = size_t{8} << 20;
  // Decodes of small files done in one frame, by their loaders' cost (pixels for pictures);
  // the first always goes. What does not fit waits for the next frame: frame-stepped loads of
  // small books stay the same from run to run.
  static constexpr int64_t kInlineCostPerFrame = 512 * 512;
  // Files of a local book up to this size are read in the frame; bigger ones are read by the
  // decode job on the pool.
  static constexpr uintmax_t kReadInlineBytes = uintmax_t{1} << 20;

  using Filter = std::function<bool(const std::string& key, const std::string& tag)>;

  LoadScheduler(ResourceCache& cache, BookIndex& index);
  ~LoadScheduler();

  // Starts a run over keys (those the filter refuses are skipped); the scope gets a reference
  // on each key that arrives. onComplete runs when the run ends, inside the call when nothing
  // needs fetching.
  void Start(std::vector<std::string> keys, Filter filter, int32_t scope, std::function<void()> onComplete);
  // Once a frame.
  void Update();
  // Ends the scope's runs in flight: their fetches and decodes that no other run waits for are
  // dropped, and their completions run.
  void Cancel(int32_t scope);
  // Drops every run, fetch and decode without calling anything.
  void Clear();
  // The resource's content went: its fetch or decode is dropped.
  void Forget(AssetResource& r);

  size_t runs() const { return runs_.size(); }
  // Texture format of an atlas by the markers in its key.
  static Engine::TextureFormat TextureFormatByKey(const std::string& key);

  Engine::Ref<ImageLoader> imageLoader;

 private:
  struct Run;

  void FirstPass(Run& run);
  bool Poll(Run& run);  // true while the run still waits
  void Finish(const std::shared_ptr<Run>& run);
  void StartRequest(AssetResource& r);
  void StartDecode(AssetResource& r, SharedBytes bytes);
  // Reads and decodes a big local file on the pool.
  void StartReadAndDecode(AssetResource& r);
  // A local file that cannot be read now: retried like a failed request; true once given up.
  bool ReadFailed(AssetResource& r, const std::string& error);
  // Uploads a decoded result within the frame's budget and hands it out; false when it has
  // to wait for the next frame.
  bool Take(Run& run, AssetResource& r);
  // Shared with the decode jobs, which may outlive the scheduler.
  std::shared_ptr<const AssetLoader> LoaderFor(AssetKind kind) const;
  // The load's own loader (a bundle member's), else its kind's.
  std::shared_ptr<const AssetLoader> LoaderOf(const AssetResource& r) const;
  // Bundle members are decoded once their bundles are open; true while one is still coming.
  bool PollMembers(Run& run);
  // Reads a big member out of its archive and decodes it on the pool.
  void StartReadMemberAndDecode(AssetResource& r, AssetBundle::Bytes archive);
  // Uploads a decoded member within the frame's budget; false when it has to wait.
  bool TakeMember(AssetResource& r);
  // True when an upload of that many bytes fits in this frame.
  bool TakeUpload(size_t bytes);
  bool TakeInline(int64_t cost);
  // Decodes a small file now when the frame has room for it; true when it did.
  bool DecodeSmall(AssetResource& r);

  ResourceCache& cache_;
  BookIndex& index_;
  std::shared_ptr<const AssetLoader> images_;
  std::shared_ptr<const AssetLoader> sounds_;
  std::shared_ptr<const AssetLoader> binaries_;
  std::shared_ptr<const AssetLoader> bundles_;
  std::shared_ptr<const AssetLoader> opus_;
  std::vector<std::shared_ptr<Run>> runs_;
  size_t uploadedThisFrame_ = 0;
  bool uploadedAny_ = false;
  int64_t inlineThisFrame_ = 0;
  bool inlineAny_ = false;
};

}  // namespace ZozuVeradi
