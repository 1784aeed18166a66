/*
 * Brings resources into memory from local files, web requests and open bundles. Start makes a run
 * from a list of keys, and FirstPass sorts these into things to fetch, things another run is
 * fetching and members of bundles. Update then polls the runs, and Poll takes each fetched
 * resource through reading, decoding and handing over, with decoding either in the frame or on the
 * thread pool. Byte and cost budgets shared by the runs limit the main thread's work in a frame.
 * When nothing is pending, Finish hands out the bundle members and calls onComplete.
 */
#include "player/assets/LoadScheduler.h"

#include <algorithm>
#include <exception>
#include <filesystem>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/io/Files.h"
#include "engine/net/WebRequest.h"
#include "foundation/formats/BOR.h"
#include "foundation/platform/OpusAudioClip.h"
#include "player/assets/AssetBundle.h"
#include "player/assets/BookIndex.h"

namespace ZozuVeradi {

using Engine::Log;

// One Start call's work. The resource pointers are not owned: they point into the cache, which
// must keep the resources while the run is listed.
struct LoadScheduler::Run {
  struct Entry {
    AssetResource* res = nullptr;
    bool done = false;
  };
  std::vector<std::string> keys;
  Filter filter;
  int32_t scope = -1;
  std::function<void()> onComplete;
  std::vector<Entry> loading;
  // started: this run looked at the member once its bundle was open.
  struct Member {
    AssetResource* res = nullptr;
    bool started = false;
    bool done = false;
  };
  std::vector<Member> bundleMembers;
  // Resources another run is fetching: counted here once that run has them.
  std::vector<Entry> awaited;
  uint64_t startFrame = 0;
  bool finished = false;
};

namespace {

// A job that throws would never complete and hold its run for ever: it fails instead.
DecodedAsset DecodeSafely(const AssetLoader& loader, const SharedBytes& bytes) {
  try {
    return loader.Decode(bytes);
  } catch (const std::exception& e) {
    DecodedAsset out;
    out.error = e.what();
    return out;
  }
}

// The two flags change together, so a resource that has ended its load is not taken for one in
// flight.
void Settle(AssetResource& r, bool loaded) {
  r.loaded = loaded;
  r.loading = false;
}

// The main-thread end of a decode job: the result goes to the load if it is still wanted.
std::function<void(DecodedAsset)> DeliverTo(std::weak_ptr<AssetLoad> weak) {
  // The weak pointer lets a dropped load die while its job is still on a worker; the late result
  // then finds nothing to write to and is discarded.
  return [weak](DecodedAsset decoded) {
    if (auto l = weak.lock()) {
      l->decoded = std::move(decoded);
      l->decoding = false;
    }
  };
}

// Stores the failure as a decode result, so the polling code picks it up like any other and the
// run does not wait for a job that was never queued.
void FailUnqueued(AssetLoad& load) {
  load.decoding = false;
  load.decoded.emplace();
  load.decoded->error = "no worker threads";
}

}  // namespace

// The first marker found decides: a key containing -RGBh- gives RGB565, and one without a marker
// gives RGBA32.
Engine::TextureFormat LoadScheduler::TextureFormatByKey(const std::string& key) {
  if (key.find("-A8-") != std::string::npos) return Engine::TextureFormat::Alpha8;
  if (key.find("-RGBAh-") != std::string::npos) return Engine::TextureFormat::RGBA4444;
  if (key.find("-RGBh-") != std::string::npos) return Engine::TextureFormat::RGB565;
  return Engine::TextureFormat::RGBA32;
}

LoadScheduler::LoadScheduler(ResourceCache& cache, BookIndex& index)
    : cache_(cache),
      index_(index),
      images_(std::make_shared<ImageAssetLoader>()),
      sounds_(std::make_shared<AudioAssetLoader>()),
      binaries_(std::make_shared<DataAssetLoader>(false, 0)),
      bundles_(std::make_shared<BundleAssetLoader>()),
      opus_(std::make_shared<OpusAssetLoader>()) {}

// Clear walks the cache's resources, so the cache has to outlive the scheduler. AssetsManager
// declares its cache first and so destroys it later.
LoadScheduler::~LoadScheduler() { Clear(); }

std::shared_ptr<const AssetLoader> LoadScheduler::LoaderFor(AssetKind kind) const {
  switch (kind) {
    case AssetKind::Image: return images_;
    case AssetKind::Audio: return sounds_;
    case AssetKind::Binary: return binaries_;
    // Made anew for each call because the decompression cap is a public field that may change
    // between loads.
    case AssetKind::LZFCompressedData: return std::make_shared<DataAssetLoader>(true, index_.maxDecompressedBytes);
    case AssetKind::Bundle: return bundles_;
    case AssetKind::ExternalAudio: return opus_;
    default: return nullptr;
  }
}

// A loader stored in the load comes first. Bundle members depend on this, as theirs carries the
// member name and a table flag that the kind alone does not give.
std::shared_ptr<const AssetLoader> LoadScheduler::LoaderOf(const AssetResource& r) const {
  if (r.load && r.load->loader) return r.load->loader;
  return LoaderFor(r.type);
}

// The first upload of a frame passes whatever its size, or one larger than the whole budget would
// wait for ever. With a budget of 8, pieces of 5 and 4 give 5, which is taken, and then 9, which
// is refused until the next frame.
bool LoadScheduler::TakeUpload(size_t bytes) {
  if (uploadedAny_ && uploadedThisFrame_ + bytes > kUploadBytesPerFrame) return false;
  uploadedAny_ = true;
  uploadedThisFrame_ += bytes;
  return true;
}

// ---- runs -------------------------------------------------------------------

void LoadScheduler::Start(std::vector<std::string> keys, Filter filter, int32_t scope,
                          std::function<void()> onComplete) {
  auto run = std::make_shared<Run>();
  run->keys = std::move(keys);
  run->filter = std::move(filter);
  run->scope = scope;
  run->onComplete = std::move(onComplete);
  // Update skips a run in the frame it was started, so polling begins one frame later.
  run->startFrame = Engine::Time::frameCount();
  runs_.push_back(run);
  // If this leaves nothing to wait for, the run finishes at once and onComplete is called before
  // Start returns.
  FirstPass(*run);
  // Members of bundles open already may still need decoding.
  if (run->loading.empty() && run->awaited.empty() && !PollMembers(*run)) Finish(run);
}

void LoadScheduler::StartRequest(AssetResource& r) {
  r.load->www = Engine::WebRequest::Get(r.path);
  r.load->www->Send();
}

// Sorts the keys without waiting for anything. Keys unknown to the cache are skipped, and so are
// refused paths, after a log line; neither keeps the run from completing.
void LoadScheduler::FirstPass(Run& run) {
  for (const std::string& key : run.keys) {
    AssetResource* r = cache_.Find(key);
    if (!r) continue;
    // Already in flight, so it is awaited rather than fetched twice.
    if (r->loading) {
      run.awaited.push_back({r});
      continue;
    }
    if (run.filter && !run.filter(key, r->tag)) continue;
    // Something already held needs no fetch: this scope's reference is added and the subscribers
    // are told straight away.
    if (r->referenceCount >= 1) {
      cache_.AddReference(*r, run.scope);
      r->Invoke();
      continue;
    }
    if (r->bundle) {
      run.bundleMembers.push_back({r});
      // From here on r is the bundle's own resource, since that is what has to be fetched; the
      // member itself waits in bundleMembers. For three members of one unopened bundle, the first
      // queues the bundle, the second adds it to awaited and the third adds nothing.
      r = r->bundle->resource;
      if (!r) continue;
      if (r->loading) {
        if (std::none_of(run.awaited.begin(), run.awaited.end(), [r](const Run::Entry& e) { return e.res == r; }))
          run.awaited.push_back({r});
        continue;
      }
    }
    if (r->loading || r->loaded) continue;
    const std::string file = index_.FilePath(r->filename);
    if (file.empty()) {
      Log::Error("Refused asset path: " + r->filename);
      continue;
    }
    switch (r->type) {
      case AssetKind::ExternalImage: {
        r->path = file;
        ImageLoader* loader = imageLoader.Get();
        if (!loader) {
          Log::Error("No image cache for " + key);
          continue;
        }
        r->load = std::make_shared<AssetLoad>();
        r->load->textureLoader = loader->Get(key, file, TextureFormatByKey(key));
        r->load->textureLoader->Load();
        run.loading.push_back({r});
        break;
      }
      case AssetKind::ExternalAudio:
        // Opened from the bare path like any file of a local book: in the frame when small,
        // else on the pool.
        r->path = file;
        r->load = std::make_shared<AssetLoad>();
        r->load->file = file;
        run.loading.push_back({r});
        r->loaded = false;
        r->loading = true;
        break;
      default:
        r->path = BookIndex::ToUrl(file);
        r->load = std::make_shared<AssetLoad>();
        // A local file is only noted here and read by Poll. Requests beyond the limit keep www
        // null and are started by Poll as others end.
        if (index_.localFolder()) r->load->file = file;
        else if (run.loading.size() < kMaxParallelRequests) StartRequest(*r);
        run.loading.push_back({r});
        r->loaded = false;
        r->loading = true;
        break;
    }
  }
}

// Needs r.load to be set. On return the result is in decoded, or the bytes wait in small for a
// frame with budget left, or a job is on the pool. Callers therefore check decoded and otherwise
// keep the run pending.
void LoadScheduler::StartDecode(AssetResource& r, SharedBytes bytes) {
  std::shared_ptr<AssetLoad> load = r.load;
  auto loader = LoaderOf(r);
  load->decoding = true;
  if (!loader) {
    // Without a loader an empty result is stored, so that the load still comes to an end.
    load->decoding = false;
    load->decoded.emplace();
    return;
  }
  if (loader->Small(bytes)) {
    load->decoding = false;
    load->small = std::move(bytes);
    // The return value can be ignored: when the budget is spent the bytes stay in load->small, and
    // polling tries again.
    DecodeSmall(r);
    return;
  }
  std::weak_ptr<AssetLoad> weak = load;
  // The job works on its own copies of the loader and the bytes pointer, so the worker does not
  // touch the resource, which belongs to the main thread.
  const bool queued = Engine::ThreadPool::Shared().RunJob<DecodedAsset>(
      load->job, [loader, bytes] { return DecodeSafely(*loader, bytes); },
      DeliverTo(weak));
  if (!queued) FailUnqueued(*load);
}

// Returns true once the resource is given up. Otherwise load.file is left as it was, and the next
// poll reads it again. With a limit of 4 retries, the first four failures return false and the
// fifth returns true.
bool LoadScheduler::ReadFailed(AssetResource& r, const std::string& error) {
  AssetLoad& load = *r.load;
  if (load.triesCount < kMaxRetries) {
    Log::Warning("Retry downloading: " + r.path);
    load.triesCount += 1;
    return false;
  }
  Log::Error("Failed to load: " + r.path + (error.empty() ? std::string() : ": " + error));
  r.load.reset();
  Settle(r, false);
  return true;
}

// Reads on the worker as well as decoding there. A read that fails here comes back as a decode
// error and is not retried through ReadFailed.
void LoadScheduler::StartReadAndDecode(AssetResource& r) {
  std::shared_ptr<AssetLoad> load = r.load;
  auto loader = LoaderOf(r);
  const std::string file = std::move(load->file);
  // A moved-from string has no guaranteed content, and Poll takes a non-empty file as a read still
  // to be started.
  load->file.clear();
  load->decoding = true;
  std::weak_ptr<AssetLoad> weak = load;
  const bool queued = Engine::ThreadPool::Shared().RunJob<DecodedAsset>(
      load->job,
      [loader, file] {
        std::string error;
        auto bytes = Engine::Files::ReadAll(file, &error);
        if (!bytes || !loader) {
          DecodedAsset out;
          out.error = bytes ? "no loader" : "cannot read: " + error;
          return out;
        }
        return DecodeSafely(*loader, std::make_shared<const std::vector<uint8_t>>(std::move(*bytes)));
      },
      DeliverTo(weak));
  if (!queued) FailUnqueued(*load);
}

// The same rule as TakeUpload, applied to decoding cost: the first decode of a frame passes even
// if it alone exceeds the budget.
bool LoadScheduler::TakeInline(int64_t cost) {
  if (inlineAny_ && inlineThisFrame_ + cost > kInlineCostPerFrame) return false;
  inlineAny_ = true;
  inlineThisFrame_ += cost;
  return true;
}

// Needs load.small to be set, which StartDecode does only when there is a loader. False means that
// this frame's budget is spent and the bytes are kept for another try.
bool LoadScheduler::DecodeSmall(AssetResource& r) {
  AssetLoad& load = *r.load;
  const auto loader = LoaderOf(r);
  if (!TakeInline(loader->InlineCost(load.small))) return false;
  load.decoded = DecodeSafely(*loader, load.small);
  load.small.reset();
  return true;
}

// Hands a decoded resource over on the main thread. Needs load.decoded to be set; false leaves it
// there, to be taken in a later frame when the upload budget allows.
bool LoadScheduler::Take(Run& run, AssetResource& r) {
  AssetLoad& load = *r.load;
  const auto loader = LoaderOf(r);
  if (loader && !TakeUpload(loader->UploadBytes(*load.decoded))) return false;
  // Moved out before the load is dropped, as the reset would destroy it. The load goes before
  // Invoke so that subscribers see a resource no longer in flight.
  std::optional<DecodedAsset> decoded = std::move(load.decoded);
  r.load.reset();
  // External sounds count references but are never marked loaded.
  Settle(r, r.type != AssetKind::ExternalAudio);
  if (loader) loader->Finish(r, *decoded);
  // Bundles are left out because they are counted through the members that Finish hands out.
  if (r.type != AssetKind::Bundle && (r.HasContent() || r.assetBundle)) cache_.AddReference(r, run.scope);
  r.Invoke();
  return true;
}

// Advances the run by one step per resource where possible and returns true while something is
// still outstanding. The checks go from the latest stage back to the earliest: small bytes,
// decoded result, job on the pool, file, request.
bool LoadScheduler::Poll(Run& run) {
  // Counts the requests seen in flight so far in this pass, and so limits the starts within one
  // run, not across runs.
  int running = 0;
  bool pending = false;
  const float dt = Engine::Time::deltaTime();
  for (auto& e : run.loading) {
    if (e.done) continue;
    AssetResource& r = *e.res;
    if (!r.load) {  // dropped meanwhile
      e.done = true;
      continue;
    }
    AssetLoad& load = *r.load;
    if (load.textureLoader) {
      ImageLoader::Texture& tex = *load.textureLoader;
      if (tex.IsReady()) {
        if (!TakeUpload(tex.decodedBytes())) {
          pending = true;
          continue;
        }
        // The load stays attached after this, unlike in Take, so Forget can still reach the
        // picture loader and unload it.
        r.asset = tex.GetTextureFromWebp();
        cache_.AddReference(r, run.scope);
        r.Invoke();
        Settle(r, true);
        e.done = true;
      } else if (tex.IsFailed()) {
        // A picture that cannot arrive fails this run instead of holding it for ever.
        Log::Error("Failed to load: " + r.path);
        tex.Unload();
        r.load.reset();
        Settle(r, false);
        e.done = true;
      } else {
        load.timeout += dt;
        const float progress = tex.www ? tex.www->downloadProgress() : 0.0f;
        // A decode in progress is no stall.
        if (load.timeout > TIMEOUT && !tex.IsDecoding()) {
          // Progress is compared only when the time limit has passed. If it has moved since the
          // last comparison a new period begins; with a 10 second limit, a download found at 0.3
          // and then still at 0.3 a period later is given up.
          if (load.previousProgress != progress) {
            load.timeout = 0.0f;
            load.previousProgress = progress;
          } else {
            Log::Error("Failed to load: " + r.path);
            tex.Unload();
            r.load.reset();
            Settle(r, false);
            e.done = true;
            continue;
          }
        }
        pending = true;
      }
      continue;
    }
    if (load.small && !DecodeSmall(r)) {
      pending = true;
      continue;
    }
    if (load.decoded) {
      if (!Take(run, r)) pending = true;
      else e.done = true;
      continue;
    }
    if (load.decoding) {
      pending = true;
      continue;
    }
    if (!load.file.empty()) {
      std::error_code ec;
      const uintmax_t size = std::filesystem::file_size(load.file, ec);
      if (ec) {
        if (ReadFailed(r, ec.message())) e.done = true;
        else pending = true;
        continue;
      }
      // Files above this size are read on the pool too, so that a slow disk read does not hold up
      // the frame.
      if (size > kReadInlineBytes) {
        StartReadAndDecode(r);
        pending = true;
        continue;
      }
      std::string error;
      auto bytes = Engine::Files::ReadAll(load.file, &error);
      if (!bytes) {
        if (ReadFailed(r, error)) e.done = true;
        else pending = true;
        continue;
      }
      StartDecode(r, std::make_shared<const std::vector<uint8_t>>(std::move(*bytes)));
      // A successful Take drops r.load, so load must not be used after it.
      if (load.decoded && Take(run, r)) e.done = true;
      else pending = true;
      continue;
    }
    if (!load.www) {
      if (running < kMaxParallelRequests) {
        // A request started here falls through to the check below and is counted in running there.
        StartRequest(r);
      } else {
        pending = true;
        continue;
      }
    }
    if (!load.www->isDone()) {
      running += 1;
      load.timeout += dt;
      if (load.timeout > TIMEOUT) {
        const float progress = load.www->downloadProgress();
        // Any movement since the last comparison restarts the period, so a slow download that
        // still advances is not cut off.
        if (load.previousProgress != progress) {
          load.timeout = 0.0f;
          load.previousProgress = progress;
        } else {
          load.www.reset();
          if (load.triesCount < kMaxRetries) {
            Log::Warning("Retry downloading: " + r.path);
            StartRequest(r);
            load.timeout = 0.0f;
            load.previousProgress = 0.0f;
            load.triesCount += 1;
          } else {
            Log::Error("Failed to load: " + r.path);
            r.load.reset();
            Settle(r, true);
            e.done = true;
          }
        }
      }
      pending = true;
      continue;
    }
    if (!load.www->isSuccess()) {
      const std::string error = load.www->error();
      load.www.reset();
      if (load.triesCount < kMaxRetries) {
        Log::Warning("Retry downloading: " + r.path);
        // The new request is counted at once, because the continue below skips the place where
        // running is normally raised.
        StartRequest(r);
        running += 1;
        load.triesCount += 1;
        pending = true;
      } else {
        Log::Error("Failed to load: " + r.path + (error.empty() ? std::string() : ": " + error));
        r.load.reset();
        Settle(r, false);
        e.done = true;
      }
      continue;
    }
    // The bytes get a shared buffer of their own before the request is dropped, since a decode job
    // may need them for longer.
    auto bytes = std::make_shared<const std::vector<uint8_t>>(load.www->data());
    load.www.reset();
    StartDecode(r, std::move(bytes));
    // A small file is decoded already and taken in this frame.
    if (load.decoded && Take(run, r)) e.done = true;
    else pending = true;
  }
  for (auto& e : run.awaited) {
    if (e.done) continue;
    if (e.res->loading) {
      pending = true;
      continue;
    }
    e.done = true;
    // If the other run failed to load it, the count is still zero and no reference is taken.
    AssetResource& r = *e.res;
    // Bundles count through their members; other resources once they hold content.
    if (r.type != AssetKind::Bundle && r.referenceCount >= 1) cache_.AddReference(r, run.scope);
  }
  // Members as soon as their bundles are open; they are handed out when the run ends.
  if (PollMembers(run)) pending = true;
  return pending;
}

// ---- bundle members -----------------------------------------------------------------

void LoadScheduler::StartReadMemberAndDecode(AssetResource& r, AssetBundle::Bytes archive) {
  std::shared_ptr<AssetLoad> load = r.load;
  auto loader = LoaderOf(r);
  const std::string member = load->member;
  load->decoding = true;
  std::weak_ptr<AssetLoad> weak = load;
  const bool queued = Engine::ThreadPool::Shared().RunJob<DecodedAsset>(
      load->job,
      [loader, archive, member] {
        std::vector<uint8_t> bytes;
        std::string error;
        if (!AssetBundle::ReadMember(archive, member, bytes, &error)) {
          DecodedAsset out;
          out.error = error;
          return out;
        }
        return DecodeSafely(*loader, std::make_shared<const std::vector<uint8_t>>(std::move(bytes)));
      },
      DeliverTo(weak));
  if (!queued) FailUnqueued(*load);
}

// Stores a decoded member but leaves its flags, references and subscribers alone; Finish deals
// with those when the whole run is done. False means the upload budget is spent and the result is
// kept.
bool LoadScheduler::TakeMember(AssetResource& r) {
  AssetLoad& load = *r.load;
  // Fetched while r.load still exists, because a member's loader is stored there.
  const auto loader = LoaderOf(r);
  if (!TakeUpload(loader->UploadBytes(*load.decoded))) return false;
  std::optional<DecodedAsset> decoded = std::move(load.decoded);
  r.load.reset();
  if (!decoded->member && !decoded->error.empty())
    Log::Error("Cannot read " + r.filename + " from its bundle: " + decoded->error);
  loader->Finish(r, *decoded);
  return true;
}

// Reads and decodes members whose bundle is open, and returns true while one is outstanding.
// Several runs may share a member: whichever polls first creates m.load, either may advance it,
// and once it is taken the others find it loaded and mark their entry done.
bool LoadScheduler::PollMembers(Run& run) {
  bool pending = false;
  for (auto& e : run.bundleMembers) {
    if (e.done) continue;
    AssetResource& m = *e.res;
    AssetResource* b = m.bundle ? m.bundle->resource : nullptr;
    if (b && b->loading) {
      pending = true;
      continue;
    }
    AssetBundle* bundle = b && b->loaded ? b->assetBundle.get() : nullptr;
    // The bundle did not open, so there is nothing to read and the member must not hold up the
    // run.
    if (!bundle) {
      e.done = true;
      continue;
    }
    const std::string name = "assets/files/" + m.filename;
    const bool table = m.type == AssetKind::LZFCompressedData;
    if (!m.load) {
      // Taken meanwhile (by this run or another that shares it), or nothing to take.
      const bool wanted = !bundle->Loaded(name) || (table && m.objectData.IsNull());
      // The started flag stops a member that failed to decode from being tried again on every
      // poll: its load is gone and it is still not loaded.
      if (e.started || !wanted) {
        e.done = true;
        continue;
      }
      e.started = true;
      const std::optional<uint64_t> size = bundle->MemberSize(name);
      if (!size) {
        e.done = true;
        continue;
      }
      m.load = std::make_shared<AssetLoad>();
      m.load->member = name;
      m.load->loader = std::make_shared<MemberAssetLoader>(name, table, index_.maxDecompressedBytes);
      // The size comes from the bundle's listing, so large members go to the pool without being
      // read here first.
      if (*size > kReadInlineBytes) {
        StartReadMemberAndDecode(m, bundle->archive());
        pending = true;
        continue;
      }
      std::vector<uint8_t> bytes;
      std::string error;
      if (!bundle->ReadMember(name, bytes, &error)) {
        Log::Error("Cannot read " + m.filename + " from its bundle: " + error);
        m.load.reset();
        e.done = true;
        continue;
      }
      StartDecode(m, std::make_shared<const std::vector<uint8_t>>(std::move(bytes)));
    }
    AssetLoad& load = *m.load;
    if (load.small && !DecodeSmall(m)) {
      pending = true;
      continue;
    }
    if (load.decoded) {
      if (TakeMember(m)) e.done = true;
      else pending = true;
      continue;
    }
    pending = true;  // on the pool
  }
  return pending;
}

// Ends a run whose fetches are over. The argument must not refer to an element of runs_, since the
// erase below would shift or destroy it; callers pass a local pointer or one from Update's
// snapshot.
void LoadScheduler::Finish(const std::shared_ptr<Run>& run) {
  for (auto& e : run->bundleMembers) {
    AssetResource* m = e.res;
    m->loaded = true;
    m->loading = false;
    AssetResource* b = m->bundle ? m->bundle->resource : nullptr;
    if (!b || !b->loaded || !b->assetBundle) continue;
    // Decoded by PollMembers; a member that did not decode has no asset.
    m->asset = b->assetBundle->Loaded("assets/files/" + m->filename);
    // Data members also hand out their bytes (a table member got its table) as files of the
    // folder do.
    if (auto bin = std::dynamic_pointer_cast<BinaryAsset>(m->asset))
      if (m->type == AssetKind::Binary) m->data = std::make_shared<std::vector<uint8_t>>(bin->bytes());
    if (m->asset) {
      // The bundle gains one reference for each member handed out, so a run that takes three of
      // its members adds 3.
      b->referenceCount += 1;
      cache_.AddReference(*m, run->scope);
    }
    m->Invoke();
  }
  run->loading.clear();
  run->bundleMembers.clear();
  run->awaited.clear();
  run->finished = true;
  runs_.erase(std::remove(runs_.begin(), runs_.end(), run), runs_.end());
  // Called last, when the run is no longer listed, so the callback can start or cancel other runs
  // without meeting this one.
  if (auto done = std::move(run->onComplete)) done();
}

void LoadScheduler::Update() {
  // The budgets start afresh even when there are no runs, as Start may decode bundle members
  // between two updates.
  uploadedThisFrame_ = 0;
  uploadedAny_ = false;
  inlineThisFrame_ = 0;
  inlineAny_ = false;
  if (runs_.empty()) return;
  const uint64_t frame = Engine::Time::frameCount();
  // Callbacks may add or remove runs while this loop goes on, which would invalidate iteration
  // over runs_. The copied pointers also keep each run alive, and the finished flag skips one that
  // a callback has ended.
  std::vector<std::shared_ptr<Run>> snapshot = runs_;
  for (const auto& run : snapshot) {
    if (run->finished || run->startFrame == frame) continue;
    if (!Poll(*run)) Finish(run);
  }
}

// ---- dropping ---------------------------------------------------------------

void LoadScheduler::Forget(AssetResource& r) {
  if (!r.load) return;
  r.load->job.Cancel();
  if (r.load->textureLoader) r.load->textureLoader->Unload();
  r.load.reset();
}

// Ends the scope's unfinished runs early. A fetch nobody else waits for is dropped, while one that
// another run awaits keeps its load and moves into that run's loading list.
void LoadScheduler::Cancel(int32_t scope) {
  // Gathered first because the loop below erases from runs_.
  std::vector<std::shared_ptr<Run>> mine;
  for (const auto& run : runs_)
    if (run->scope == scope && !run->finished) mine.push_back(run);
  for (const auto& run : mine) {
    for (auto& e : run->loading) {
      if (e.done) continue;
      AssetResource& r = *e.res;
      const bool awaitedElsewhere = std::any_of(runs_.begin(), runs_.end(), [&](const std::shared_ptr<Run>& other) {
        return other != run && std::any_of(other->awaited.begin(), other->awaited.end(),
                                           [&](const Run::Entry& a) { return a.res == &r && !a.done; });
      });
      if (awaitedElsewhere) {
        // Another run waits for it: that run takes it over.
        continue;
      }
      Forget(r);
      Settle(r, false);
      e.done = true;
    }
    // What other runs wait for is handed to the first of them to fetch on.
    for (auto& e : run->loading) {
      if (e.done) continue;
      for (const auto& other : runs_) {
        if (other == run) continue;
        for (auto& a : other->awaited) {
          if (a.res == e.res && !a.done) {
            // Marked done so that the same resource is not also waited for as an awaited entry.
            a.done = true;
            other->loading.push_back({e.res});
            break;
          }
        }
      }
    }
    for (auto& e : run->bundleMembers) {
      // Without a load the member was not started or is already taken, so there is nothing to
      // drop.
      if (e.done || !e.res->load) continue;
      const bool sharedElsewhere = std::any_of(runs_.begin(), runs_.end(), [&](const std::shared_ptr<Run>& other) {
        return other != run && !other->finished &&
               std::any_of(other->bundleMembers.begin(), other->bundleMembers.end(),
                           [&](const Run::Member& o) { return o.res == e.res && !o.done; });
      });
      // Another run that takes the member decodes it on.
      if (!sharedElsewhere) Forget(*e.res);
    }
    run->bundleMembers.clear();
    run->loading.clear();
    run->awaited.clear();
    run->finished = true;
    runs_.erase(std::remove(runs_.begin(), runs_.end(), run), runs_.end());
    // A cancelled run still calls onComplete, so whoever started it is not left waiting.
    if (auto done = std::move(run->onComplete)) done();
  }
}

// Drops the loads and runs of every scope. Unlike Cancel it calls no onComplete.
void LoadScheduler::Clear() {
  for (auto& [key, r] : cache_.resources) {
    Forget(*r);
    r->loading = false;
  }
  runs_.clear();
}

}  // namespace ZozuVeradi
