#include "player/assets/AssetsManager.h"

#include <algorithm>
#include <exception>
#include <span>

#include "engine/audio/AudioClip.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/io/PathCheck.h"
#include "engine/render/Texture2D.h"
#include "foundation/formats/BOR.h"
#include "foundation/formats/Lzf.h"
#include "player/tree/BaseAddon.h"
#include "player/tree/BaseBehaviour.h"
#include "player/Player.h"
#include "player/tree/Project.h"
#include "player/tree/Scene.h"

namespace ZozuVeradi {

using Engine::Log;

struct AssetsManager::LoadRun {
  struct Entry {
    Resource* res = nullptr;
    bool done = false;
  };
  std::vector<std::string> keys;
  Filter loadCallback;
  int32_t scope = -1;
  std::function<void()> onComplete;
  std::vector<Entry> loading;
  std::vector<Resource*> bundleMembers;
  // Resources another run is fetching: counted here once that run has them.
  std::vector<Entry> awaited;
  uint64_t startFrame = 0;
  bool finished = false;
};

namespace {

bool Contains(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

// Subscriber functions are outside code: one that throws must not stop the others.
void CallSafely(AssetsManager::BaseCallback& cb) {
  try {
    cb.Invoke();
  } catch (const std::exception& e) {
    Log::Exception(e);
  } catch (...) {
    Log::Exception(std::current_exception(), "asset subscriber");
  }
}

std::string EncodeFilePath(const std::string& path) {
  std::string out;
  out.reserve(path.size());
  for (char c : path) {
    if (c == '%') out += "%25";
    else if (c == '?') out += "%3F";
    else if (c == '#') out += "%23";
    else out += c;
  }
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------

void AssetsManager::Resource::Invoke() {
  // A snapshot: subscribers may register or unregister while they are called.
  std::vector<CallbackPtr> snapshot = callbacks;
  for (const auto& cb : snapshot)
    if (cb->resource == this) CallSafely(*cb);
}

AssetsManager::AssetsManager() = default;
AssetsManager::~AssetsManager() = default;

const std::map<AssetsManager::Platform, std::vector<AssetsManager::AssetType>>&
AssetsManager::platformAssetTypes() {
  static const std::map<Platform, std::vector<AssetType>> tables = [] {
    std::vector<AssetType> mobile = {
        {Type::Audio, ".mp3"},          {Type::Audio, ".wav"},
        {Type::Audio, ".ogg"},          {Type::Image, ".png"},
        {Type::Image, ".jpg"},          {Type::ExternalImage, ".webp"},
        {Type::ExternalAudio, ".opus"}, {Type::Binary, ".bor"},
        {Type::LZFCompressedData, ".borlzf"},
    };
    std::vector<AssetType> windows = {
        {Type::Audio, ".ogg"},          {Type::Audio, ".wav"},
        {Type::Image, ".png"},          {Type::Image, ".jpg"},
        {Type::ExternalImage, ".webp"}, {Type::ExternalAudio, ".opus"},
        {Type::Binary, ".bor"},         {Type::LZFCompressedData, ".borlzf"},
    };
    return std::map<Platform, std::vector<AssetType>>{
        {Platform::Android, mobile},
        {Platform::IPhonePlayer, mobile},
        {Platform::OSXEditor, mobile},
        {Platform::WindowsPlayer, windows},
    };
  }();
  return tables;
}

AssetsManager::Platform AssetsManager::RunningPlatform() {
#if defined(__ANDROID__)
  return Platform::Android;
#elif defined(_WIN32)
  return Platform::WindowsPlayer;
#elif defined(__APPLE__)
  return Platform::OSXEditor;
#else
  return Platform::Other;
#endif
}

void AssetsManager::Awake() {
  if (!imageLoader) {
    ImageLoader* loader = gameObject()->GetComponent<ImageLoader>();
    if (!loader) loader = gameObject()->AddComponent<ImageLoader>();
    imageLoader = loader;
  }
}

void AssetsManager::OnDestroy() { UnloadAll(); }

// ---- paths ----------------------------------------------------------------

std::string AssetsManager::ToUrl(const std::string& p) {
  if ((!p.empty() && p[0] == '/') || (p.size() > 1 && p[1] == ':')) return "file://" + EncodeFilePath(p);
  return p;
}

Engine::TextureFormat AssetsManager::GetTextureFormatByFileName(const std::string& key) {
  if (Contains(key, "-A8-")) return Engine::TextureFormat::Alpha8;
  if (Contains(key, "-RGBAh-")) return Engine::TextureFormat::RGBA4444;
  if (Contains(key, "-RGBh-")) return Engine::TextureFormat::RGB565;
  return Engine::TextureFormat::RGBA32;
}

bool AssetsManager::IsSafeFileName(const std::string& filename) const {
  auto normal = Engine::PathCheck::Normalize(filename);
  // Only plain relative names: no climbing out, no absolute paths, no backslash or colon tricks.
  return normal && filename.find('\\') == std::string::npos && filename.find(':') == std::string::npos;
}

std::string AssetsManager::FilePath(const std::string& filename) const {
  if (!IsSafeFileName(filename)) return {};
  if (localFolder_) {
    // Also refuses links inside the folder that point out of it.
    auto joined = Engine::PathCheck::Join(path, filename);
    return joined ? *joined : std::string();
  }
  return path + "/" + *Engine::PathCheck::Normalize(filename);
}

std::string AssetsManager::GetAssetPath(const std::string& key) const { return path + "/" + key; }

bool AssetsManager::HasFileName(const std::string& filename) const {
  return data && files.count(filename) > 0;
}

// ---- index ----------------------------------------------------------------

void AssetsManager::Initialize(const std::string& folder, std::function<void(const MapPtr&)> onComplete,
                               std::function<void()> onFail) {
  path = folder;
  const auto& tables = platformAssetTypes();
  auto it = tables.find(RunningPlatform());
  assetTypes = it != tables.end() ? it->second : tables.at(Platform::OSXEditor);
  localFolder_ = (!folder.empty() && folder[0] == '/') || (folder.size() > 1 && folder[1] == ':');
  indexLoading_ = true;
  data = nullptr;
  indexComplete_ = std::move(onComplete);
  indexFail_ = std::move(onFail);
  indexStage_ = 1;
  indexRequest_ = Engine::WebRequest::Get(ToUrl(path + "/out.data") + "lzf");
  indexRequest_->Send();
}

void AssetsManager::PollIndex() {
  if (!indexRequest_) return;
  if (!indexRequest_->isDone()) {
    if (player) player->SetLoadingProgress(indexRequest_->downloadProgress());
    return;
  }
  if (player) player->SetLoadingProgress(1.0f);
  auto request = std::move(indexRequest_);
  if (indexStage_ == 1) {
    if (request->isSuccess()) {
      std::vector<uint8_t> bytes;
      try {
        bytes = Lzf::Decompress(request->data(), maxDecompressedBytes);
      } catch (const LzfError& e) {
        // A present but broken compressed index is not retried as the plain one.
        Log::Error(std::string("Book index out.datalzf cannot be decompressed: ") + e.what());
        FinishIndex(nullptr);
        return;
      }
      FinishIndex(&bytes);
      return;
    }
    indexStage_ = 2;
    indexRequest_ = Engine::WebRequest::Get(ToUrl(path + "/out.data"));
    indexRequest_->Send();
    return;
  }
  std::vector<uint8_t> bytes = request->data();
  if (!request->isSuccess()) Log::Error("Book index cannot be read: " + request->error());
  FinishIndex(&bytes);
}

void AssetsManager::FinishIndex(std::vector<uint8_t>* bytes) {
  if (bytes && !bytes->empty()) {
    try {
      Value root = BOR::Decode(*bytes);
      if (root.IsMap()) ApplyIndex(root.AsMap());
      else Log::Error("Book index is not a table");
    } catch (const std::exception& e) {
      Log::Error(std::string("Book index cannot be decoded: ") + e.what());
      data = nullptr;
    }
  }
  indexLoading_ = false;
  indexStage_ = 0;
  auto complete = std::move(indexComplete_);
  auto fail = std::move(indexFail_);
  indexComplete_ = nullptr;
  indexFail_ = nullptr;
  if (data) {
    if (complete) complete(data);
  } else if (fail) {
    fail();
  }
}

void AssetsManager::ApplyIndex(const MapPtr& root) {
  files.clear();
  bundleResources.clear();
  const Value filesValue = root->Get("files");
  if (filesValue.IsList()) {
    for (const Value& f : *filesValue.AsList()) {
      if (!f.IsString()) continue;
      std::string name = f.ToStdString();
      if (!IsSafeFileName(name)) {
        Log::Error("Refused book file name: " + name);
        continue;
      }
      files.insert(std::move(name));
    }
  }
  const Value groups = root->Get("groups");
  if (groups.IsMap()) {
    for (const auto& [groupKey, groupFiles] : *groups.AsMap()) {
      if (!groupKey.IsString()) continue;
      const std::string group = groupKey.ToStdString();
      const std::string bundleFile = group + ".bundle";
      if (!IsSafeFileName(bundleFile)) {
        Log::Error("Refused book bundle name: " + bundleFile);
        continue;
      }
      auto bundle = std::make_unique<Bundle>();
      bundle->key = group;
      if (groupFiles.IsList())
        for (const Value& f : *groupFiles.AsList())
          if (f.IsString() && IsSafeFileName(f.ToStdString())) bundleResources[f.ToStdString()] = bundle.get();
      auto res = std::make_unique<Resource>();
      res->key = group;
      res->type = Type::Bundle;
      res->filename = bundleFile;
      bundle->resource = res.get();
      resources[group] = std::move(res);
      bundles.push_back(std::move(bundle));
    }
  }
  data = root;
}

bool AssetsManager::Loading() const { return indexLoading_ || !runs_.empty() || loadingOverride_; }

// ---- keys -----------------------------------------------------------------

AssetsManager::Resource* AssetsManager::GetResource(const std::string& key) {
  if (auto it = resources.find(key); it != resources.end()) return it->second.get();
  auto r = std::make_unique<Resource>();
  r->key = key;
  if (Contains(key, "atlas")) {
    r->type = Type::ExternalImage;
    r->filename = key + ".webp";
  } else if (Contains(key, "audio")) {
    r->type = Type::ExternalAudio;
    r->filename = key + ".opus";
  } else {
    for (const AssetType& at : assetTypes) {
      const std::string name = key + at.extension;
      if (files.count(name)) {
        r->type = at.type;
        r->filename = name;
        break;
      }
      if (auto b = bundleResources.find(name); b != bundleResources.end()) {
        r->type = at.type;
        r->filename = name;
        r->bundle = b->second;
        break;
      }
    }
  }
  if (r->type == Type::Unknown) return nullptr;
  if (!IsSafeFileName(r->filename)) {
    Log::Error("Refused asset key: " + key);
    return nullptr;
  }
  Resource* out = r.get();
  resources[key] = std::move(r);
  return out;
}

void AssetsManager::SetResourceTag(const std::string& key, const std::string& tag) {
  if (Resource* r = GetResource(key)) r->tag = tag;
}

bool AssetsManager::HasResource(const std::string& key) { return GetResource(key) != nullptr; }

// ---- subscriptions --------------------------------------------------------

AssetsManager::Subscriber AssetsManager::SubscriberOf(Engine::Object* subscriber) {
  Subscriber s;
  s.identity = subscriber;
  s.owner = subscriber;
  s.scope = GetScope(subscriber);
  return s;
}

int32_t AssetsManager::GetScope(Engine::Object* subscriber) {
  if (!subscriber) return -1;
  auto* behaviour = dynamic_cast<BaseBehaviour*>(subscriber);
  if (!behaviour) {
    // A page component sits on its node's object (a scene's own components on the scene's).
    auto* component = dynamic_cast<Engine::Component*>(subscriber);
    if (!component || !component->gameObject()) return -1;
    behaviour = component->gameObject()->GetComponent<BaseBehaviour>();
    if (!behaviour) return -1;
  }
  if (dynamic_cast<Scene*>(behaviour) || dynamic_cast<Project*>(behaviour)) return behaviour->id;
  Scene* scene = behaviour->scene.Get();
  return scene ? scene->id : -1;
}

void AssetsManager::CallbackRemoved(const CallbackPtr& handle) {
  Resource* r = handle->resource;
  if (!r) return;
  auto& list = r->callbacks;
  list.erase(std::remove(list.begin(), list.end(), handle), list.end());
  if (auto s = scopeDependencies.find(handle->scope); s != scopeDependencies.end()) {
    if (auto k = s->second.find(r->key); k != s->second.end() && --k->second <= 0) s->second.erase(k);
    if (s->second.empty()) scopeDependencies.erase(s);
  }
  handle->resource = nullptr;
}

void AssetsManager::UnRegister(const CallbackPtr& handle) {
  if (!handle || !handle->resource) return;
  CallbackRemoved(handle);
  if (auto it = componentDependencies.find(handle->subscriber); it != componentDependencies.end()) {
    auto& list = it->second;
    list.erase(std::remove(list.begin(), list.end(), handle), list.end());
    if (list.empty()) componentDependencies.erase(it);
  }
}

void AssetsManager::UnRegister(const void* subscriber) {
  auto it = componentDependencies.find(subscriber);
  if (it == componentDependencies.end()) return;
  std::vector<CallbackPtr> handles = std::move(it->second);
  componentDependencies.erase(it);
  for (const auto& h : handles) CallbackRemoved(h);
}

// ---- load runs ------------------------------------------------------------

void AssetsManager::AddReference(Resource& r, int32_t scope) {
  r.referenceCount += 1;
  if (scope >= 0) scopeHolds_[scope][r.key] += 1;
}

void AssetsManager::Credit(LoadRun& run, Resource& r) { AddReference(r, run.scope); }

int32_t AssetsManager::ScopeHoldCount(int32_t scope, const std::string& key) const {
  auto s = scopeHolds_.find(scope);
  if (s == scopeHolds_.end()) return 0;
  auto k = s->second.find(key);
  return k == s->second.end() ? 0 : k->second;
}

std::shared_ptr<AssetsManager::LoadRun> AssetsManager::StartRun(std::vector<std::string> keys, Filter loadCallback,
                                                                int32_t scope, std::function<void()> onComplete) {
  auto run = std::make_shared<LoadRun>();
  run->keys = std::move(keys);
  run->loadCallback = std::move(loadCallback);
  run->scope = scope;
  run->onComplete = std::move(onComplete);
  run->startFrame = Engine::Time::frameCount();
  runs_.push_back(run);
  FirstPass(*run);
  if (run->loading.empty() && run->awaited.empty()) FinishRun(run);
  return run;
}

void AssetsManager::StartRequest(Resource& r) {
  r.www = Engine::WebRequest::Get(r.path);
  r.www->Send();
}

void AssetsManager::FirstPass(LoadRun& run) {
  for (const std::string& key : run.keys) {
    auto found = resources.find(key);
    if (found == resources.end()) continue;
    Resource* r = found->second.get();
    if (r->loading) {
      run.awaited.push_back({r});
      continue;
    }
    if (run.loadCallback && !run.loadCallback(key, r->tag)) continue;
    if (r->referenceCount >= 1) {
      Credit(run, *r);
      r->Invoke();
      continue;
    }
    if (r->bundle) {
      run.bundleMembers.push_back(r);
      r = r->bundle->resource;
      if (!r) continue;
      if (r->loading) {
        if (std::none_of(run.awaited.begin(), run.awaited.end(),
                         [r](const LoadRun::Entry& e) { return e.res == r; }))
          run.awaited.push_back({r});
        continue;
      }
    }
    if (r->loading || r->loaded) continue;
    const std::string file = FilePath(r->filename);
    if (file.empty()) {
      Log::Error("Refused asset path: " + r->filename);
      continue;
    }
    switch (r->type) {
      case Type::ExternalImage:
        r->path = file;
        if (!imageLoader) {
          Log::Error("No image cache for " + key);
          continue;
        }
        r->textureLoader = imageLoader->Get(key, file, GetTextureFormatByFileName(key));
        r->textureLoader->Load();
        r->timeout = 0.0f;
        r->previousProgress = -1.0f;
        run.loading.push_back({r});
        break;
      case Type::ExternalAudio:
        r->path = file;
        r->opusLoader = std::make_unique<OpusAudioClip>(file);
        r->asset = r->opusLoader->audioClip();
        Credit(run, *r);
        r->Invoke();
        break;
      default:
        r->path = ToUrl(file);
        if (run.loading.size() <= 4) StartRequest(*r);
        run.loading.push_back({r});
        r->loaded = false;
        r->loading = true;
        r->triesCount = 0;
        r->timeout = 0.0f;
        r->previousProgress = -1.0f;
        break;
    }
  }
}

void AssetsManager::TakeContent(Resource& r) {
  const std::vector<uint8_t>& bytes = r.www->data();
  switch (r.type) {
    case Type::Binary:
      r.data = std::make_shared<std::vector<uint8_t>>(bytes);
      break;
    case Type::Image: {
      auto tex = Engine::Texture2D::Create(2, 2);
      if (tex->LoadImage(std::span<const uint8_t>(bytes), true)) {
        tex->SetName(r.key);
        r.asset = tex;
      } else {
        Log::Error("Cannot decode picture: " + r.path);
      }
      break;
    }
    case Type::Audio:
      if (auto clip = Engine::AudioClip::LoadFromMemory(std::span<const uint8_t>(bytes), r.key)) r.asset = clip;
      else Log::Error("Cannot decode sound: " + r.path);
      break;
    case Type::Bundle: {
      std::string error;
      r.assetBundle = AssetBundle::LoadFromMemory(bytes, &error);
      if (!r.assetBundle) Log::Error("Cannot open bundle " + r.path + ": " + error);
      break;
    }
    case Type::LZFCompressedData:
      try {
        r.objectData = BOR::Decode(Lzf::Decompress(bytes, maxDecompressedBytes));
      } catch (const std::exception& e) {
        Log::Error("Cannot decode " + r.path + ": " + e.what());
        r.objectData = Value();
      }
      break;
    default:
      break;
  }
}

bool AssetsManager::PollRun(LoadRun& run) {
  int running = 0;
  bool pending = false;
  const float dt = Engine::Time::deltaTime();
  for (auto& e : run.loading) {
    if (e.done) continue;
    Resource& r = *e.res;
    if (r.textureLoader) {
      if (r.textureLoader->IsReady()) {
        r.asset = r.textureLoader->GetTextureFromWebp();
        Credit(run, r);
        r.Invoke();
        r.loaded = true;
        r.loading = false;
        e.done = true;
      } else if (r.textureLoader->IsFailed()) {
        // A picture that cannot arrive fails this run instead of holding it for ever.
        Log::Error("Failed to load: " + r.path);
        r.textureLoader->Unload();
        r.textureLoader.reset();
        r.loaded = false;
        r.loading = false;
        e.done = true;
      } else {
        r.timeout += dt;
        const float progress = r.textureLoader->www ? r.textureLoader->www->downloadProgress() : 0.0f;
        if (r.timeout > TIMEOUT) {
          if (r.previousProgress != progress) {
            r.timeout = 0.0f;
            r.previousProgress = progress;
          } else {
            Log::Error("Failed to load: " + r.path);
            r.textureLoader->Unload();
            r.textureLoader.reset();
            r.loaded = false;
            r.loading = false;
            e.done = true;
            continue;
          }
        }
        pending = true;
      }
      continue;
    }
    if (!r.www) {
      if (running <= 4) {
        StartRequest(r);
      } else {
        pending = true;
        continue;
      }
    }
    if (!r.www->isDone()) {
      running += 1;
      r.timeout += dt;
      if (r.timeout > TIMEOUT) {
        const float progress = r.www->downloadProgress();
        if (r.previousProgress != progress) {
          r.timeout = 0.0f;
          r.previousProgress = progress;
        } else {
          r.www.reset();
          if (r.triesCount < kMaxRetries) {
            Log::Warning("Retry downloading: " + r.path);
            StartRequest(r);
            r.timeout = 0.0f;
            r.previousProgress = 0.0f;
            r.triesCount += 1;
          } else {
            Log::Error("Failed to load: " + r.path);
            r.loaded = true;
            r.loading = false;
            e.done = true;
          }
        }
      }
      pending = true;
      continue;
    }
    if (!r.www->isSuccess()) {
      const std::string error = r.www->error();
      r.www.reset();
      if (r.triesCount < kMaxRetries) {
        Log::Warning("Retry downloading: " + r.path);
        StartRequest(r);
        running += 1;
        r.triesCount += 1;
        pending = true;
      } else {
        Log::Error("Failed to load: " + r.path + (error.empty() ? std::string() : ": " + error));
        r.loaded = false;
        r.loading = false;
        e.done = true;
      }
      continue;
    }
    r.loaded = true;
    r.loading = false;
    TakeContent(r);
    r.www.reset();
    if (r.type != Type::Bundle && (r.asset || r.data || r.assetBundle || !r.objectData.IsNull())) Credit(run, r);
    r.Invoke();
    e.done = true;
  }
  for (auto& e : run.awaited) {
    if (e.done) continue;
    if (e.res->loading) {
      pending = true;
      continue;
    }
    e.done = true;
    Resource& r = *e.res;
    // Bundles count through their members; other resources once they hold content.
    if (r.type != Type::Bundle && r.referenceCount >= 1) Credit(run, r);
  }
  return pending;
}

void AssetsManager::FinishRun(const std::shared_ptr<LoadRun>& run) {
  for (Resource* m : run->bundleMembers) {
    m->loaded = true;
    m->loading = false;
    Resource* b = m->bundle ? m->bundle->resource : nullptr;
    if (!b || !b->loaded || !b->assetBundle) continue;
    m->asset = b->assetBundle->LoadAsset("assets/files/" + m->filename);
    // Data members also hand out their bytes (and tables) as files of the folder do.
    if (auto bin = std::dynamic_pointer_cast<BinaryAsset>(m->asset)) {
      if (m->type == Type::Binary) {
        m->data = std::make_shared<std::vector<uint8_t>>(bin->bytes());
      } else if (m->type == Type::LZFCompressedData) {
        try {
          m->objectData = BOR::Decode(Lzf::Decompress(bin->bytes(), maxDecompressedBytes));
        } catch (const std::exception& e) {
          Log::Error("Cannot decode " + m->filename + ": " + e.what());
        }
      }
    }
    if (m->asset) {
      b->referenceCount += 1;
      Credit(*run, *m);
    }
    m->Invoke();
  }
  run->loading.clear();
  run->bundleMembers.clear();
  run->awaited.clear();
  run->finished = true;
  runs_.erase(std::remove(runs_.begin(), runs_.end(), run), runs_.end());
  if (auto done = std::move(run->onComplete)) done();
}

void AssetsManager::Update() {
  if (indexRequest_) PollIndex();
  if (!runs_.empty()) {
    const uint64_t frame = Engine::Time::frameCount();
    std::vector<std::shared_ptr<LoadRun>> snapshot = runs_;
    for (const auto& run : snapshot) {
      if (run->finished || run->startFrame == frame) continue;
      if (!PollRun(*run)) FinishRun(run);
    }
  }
  ProcessDeferred();
}

// ---- releases -------------------------------------------------------------

void AssetsManager::Release(Resource& r) {
  if ((Loading() || r.loading) && r.referenceCount <= 1) {
    deferredResourcesToUnload.push_back(&r);
    return;
  }
  if (r.referenceCount > 0) r.referenceCount -= 1;
  if (r.referenceCount > 0) return;
  if (r.textureLoader) {
    r.textureLoader->Unload();
    r.textureLoader.reset();
  }
  if (r.bundle) {
    // Only a member that took its asset from the bundle holds one of the bundle's references.
    if (r.asset && r.bundle->resource) Release(*r.bundle->resource);
  } else if (r.asset && !r.opusLoader) {
    DestroyAsset(r.asset);
  } else if (r.assetBundle) {
    r.assetBundle->Unload(true);
    r.assetBundle.reset();
  }
  r.objectData = Value();
  r.asset.reset();
  r.data.reset();
  r.loaded = false;
  r.loading = false;
  r.Invoke();
  if (r.opusLoader) {
    r.opusLoader->Unload();
    r.opusLoader.reset();
  }
}

void AssetsManager::ReleaseScope(int32_t scope, const std::string& key) {
  auto s = scopeHolds_.find(scope);
  if (s == scopeHolds_.end()) return;
  auto k = s->second.find(key);
  if (k == s->second.end()) return;
  if (--k->second <= 0) s->second.erase(k);
  if (s->second.empty()) scopeHolds_.erase(s);
  if (auto r = resources.find(key); r != resources.end()) Release(*r->second);
}

void AssetsManager::ProcessDeferred() {
  if (Loading() || deferredResourcesToUnload.empty()) return;
  std::vector<Resource*> list = std::move(deferredResourcesToUnload);
  deferredResourcesToUnload.clear();
  std::vector<Resource*> keep;
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    if ((*it)->loading) {
      keep.push_back(*it);
      continue;
    }
    Release(**it);
  }
  // Entries still loading keep their place, ahead of anything deferred meanwhile.
  std::reverse(keep.begin(), keep.end());
  keep.insert(keep.end(), deferredResourcesToUnload.begin(), deferredResourcesToUnload.end());
  deferredResourcesToUnload = std::move(keep);
}

// ---- scopes ---------------------------------------------------------------

void AssetsManager::SwitchScene(Scene* oldScene, Scene* newScene, std::function<void()> onComplete,
                                Filter loadCallback, Filter unloadCallback) {
  std::vector<std::string> newKeys;
  const int32_t newScope = newScene ? GetScope(newScene) : -1;
  if (newScene && newScope >= 0) {
    if (auto s = scopeDependencies.find(newScope); s != scopeDependencies.end())
      for (const auto& [key, count] : s->second) newKeys.push_back(key);
  }
  std::vector<std::string> keep;
  const int32_t oldScope = oldScene ? GetScope(oldScene) : -1;
  if (oldScene && oldScope >= 0) {
    std::vector<std::string> held;
    if (auto s = scopeHolds_.find(oldScope); s != scopeHolds_.end())
      for (const auto& [key, count] : s->second) held.push_back(key);
    for (const std::string& key : held) {
      auto r = resources.find(key);
      if (r == resources.end()) continue;
      if (unloadCallback && !unloadCallback(key, r->second->tag)) continue;
      if (std::find(newKeys.begin(), newKeys.end(), key) != newKeys.end()) keep.push_back(key);
      else ReleaseScope(oldScope, key);
    }
  }
  LoadAddons(newScene);
  auto releaseKept = [this, keep, oldScope] {
    for (const std::string& key : keep) ReleaseScope(oldScope, key);
  };
  if (!newKeys.empty()) {
    StartRun(std::move(newKeys), std::move(loadCallback), newScope,
             [releaseKept, done = std::move(onComplete)] {
               releaseKept();
               if (done) done();
             });
  } else {
    releaseKept();
    if (onComplete) onComplete();
  }
}

void AssetsManager::Load(Scene* scene, std::function<void()> onComplete, Filter loadCallback,
                         Filter unloadCallback) {
  StopSoundShots();
  if (!scene) {
    if (onComplete) onComplete();
    return;
  }
  SwitchScene(nullptr, scene, std::move(onComplete), std::move(loadCallback), std::move(unloadCallback));
}

void AssetsManager::Unload(Scene* scene, std::function<void()> onComplete, Filter loadCallback,
                           Filter unloadCallback) {
  StopSoundShots();
  if (!scene) {
    if (onComplete) onComplete();
    return;
  }
  SwitchScene(scene, nullptr, std::move(onComplete), std::move(loadCallback), std::move(unloadCallback));
}

void AssetsManager::Load(Project* project, std::function<void()> onComplete) {
  std::vector<std::string> keys;
  const int32_t scope = project ? GetScope(project) : -1;
  if (project && scope >= 0) {
    if (auto s = scopeDependencies.find(scope); s != scopeDependencies.end())
      for (const auto& [key, count] : s->second) keys.push_back(key);
  }
  for (const std::string& key : keys) Log::Warning("Going to load:" + key);
  if (keys.empty()) {
    if (onComplete) onComplete();
    return;
  }
  StartRun(std::move(keys), {}, scope, std::move(onComplete));
}

void AssetsManager::Unload(Project* project, std::function<void()> onComplete) {
  const int32_t scope = project ? GetScope(project) : -1;
  if (project && scope >= 0) {
    std::vector<std::string> held;
    if (auto s = scopeHolds_.find(scope); s != scopeHolds_.end())
      for (const auto& [key, count] : s->second) held.push_back(key);
    for (const std::string& key : held) ReleaseScope(scope, key);
  }
  if (onComplete) onComplete();
}

void AssetsManager::Load(const std::vector<std::string>& keys, std::function<void()> onComplete) {
  StartRun(keys, {}, -1, std::move(onComplete));
}

void AssetsManager::Unload(const std::vector<std::string>& keys) {
  for (const std::string& key : keys)
    if (auto r = resources.find(key); r != resources.end()) Release(*r->second);
}

// ---- add-ons, sounds, teardown -------------------------------------------

void AssetsManager::LoadAddons(Scene* scene) {
  if (!scene) return;
  UnloadAllAddons();
  if (!scene->data) return;
  const Value addons = scene->data->Get("addons");
  if (!addons.IsList()) return;
  for (const Value& name : *addons.AsList())
    if (name.IsString()) Engine::SceneManager::LoadScene(name.ToStdString() + "-addon", Engine::LoadSceneMode::Additive);
}

void AssetsManager::UnloadAllAddons() {
  if (player) {
    for (BaseAddon* addon : player->TakeAddons())
      if (addon && addon->gameObject()) Engine::Destroy(addon->gameObject());
  }
  const std::string active = Engine::SceneManager::GetActiveScene().name();
  std::vector<std::string> names;
  for (int i = 0; i < Engine::SceneManager::sceneCount(); ++i) {
    Engine::EngineScene s = Engine::SceneManager::GetSceneAt(i);
    const std::string& name = s.name();
    if (name.size() >= 6 && name.compare(name.size() - 6, 6, "-addon") == 0 && name != active) names.push_back(name);
  }
  for (const std::string& name : names) Engine::SceneManager::UnloadScene(name);
}

void AssetsManager::StopSoundShots() {
  if (player && player->audioManager) player->audioManager->StopSoundShots();
}

void AssetsManager::MemoryCleanup() {
  // Our assets go as soon as nobody holds them; what stays behind are image-cache entries that
  // no resource uses any more.
  if (!imageLoader) return;
  std::unordered_set<const ImageLoader::Texture*> used;
  for (const auto& [key, r] : resources)
    if (r->textureLoader) used.insert(r->textureLoader.get());
  auto& textures = imageLoader->textures;
  for (auto it = textures.begin(); it != textures.end();) {
    if (!used.count(it->second.get()) && !it->second->IsBusy()) {
      it->second->Unload();
      it = textures.erase(it);
    } else {
      ++it;
    }
  }
}

void AssetsManager::UnloadAll() {
  StopAllRoutines();
  runs_.clear();
  indexRequest_.reset();
  indexLoading_ = false;
  indexStage_ = 0;
  indexComplete_ = nullptr;
  indexFail_ = nullptr;
  loadingOverride_ = false;
  UnloadAllAddons();
  for (auto& [key, r] : resources) {
    r->www.reset();
    r->loading = false;
  }
  deferredResourcesToUnload.clear();
  for (auto& [key, r] : resources) {
    if (r->referenceCount > 0) {
      r->referenceCount = 1;
      Release(*r);
    }
  }
  deferredResourcesToUnload.clear();
  if (imageLoader) imageLoader->ClearCache();
  for (auto& [key, r] : resources) {
    for (auto& cb : r->callbacks) cb->resource = nullptr;
    if (r->opusLoader) r->opusLoader->Unload();
    if (r->assetBundle) r->assetBundle->Unload(true);
  }
  resources.clear();
  scopeDependencies.clear();
  componentDependencies.clear();
  scopeHolds_.clear();
  bundles.clear();
  bundleResources.clear();
  files.clear();
  data = nullptr;
  path.clear();
  MemoryCleanup();
}

}  // namespace ZozuVeradi
