#pragma once
// The book asset manager: reads a book folder's index, resolves asset keys to the folder's
// files, loads textures, sounds, data and bundles on demand and hands them to subscribers.
// Loading and releasing are counted per scope (a scene or the project id): a resource lives
// while some scope holds it and every subscriber is told with a null value when it goes.
// Main thread only; load runs are polled once a frame.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/net/WebRequest.h"
#include "foundation/formats/Value.h"
#include "foundation/platform/ImageLoader.h"
#include "foundation/platform/OpusAudioClip.h"
#include "player/assets/AssetBundle.h"

namespace ZozuVeradi {

class Player;
class Scene;
class Project;

class AssetsManager : public Engine::Behaviour {
 public:
  // Seconds without download progress after which a request counts as stalled.
  static constexpr float TIMEOUT = 10.0f;
  // Most requests a load run keeps going at once.
  static constexpr int kMaxParallelRequests = 5;
  // Tries of one file: the first request and up to four retries.
  static constexpr int kMaxRetries = 4;
  // Cap on the decompressed size of an LZF index or data file.
  static constexpr size_t kMaxDecompressedBytes = size_t{128} << 20;

  enum class Type : int32_t {
    Unknown = 0,
    Binary = 1,
    Image = 2,
    ExternalImage = 3,
    ExternalAudio = 4,
    Audio = 5,
    Bundle = 6,
    LZFCompressedData = 7,
  };

  enum class Platform { Android, IPhonePlayer, OSXEditor, WindowsPlayer, Other };

  struct AssetType {
    AssetType(Type type_, std::string extension_) : extension(std::move(extension_)), type(type_) {}
    std::string extension;
    Type type;
  };

  struct Resource;
  class BaseCallback;
  using CallbackPtr = std::shared_ptr<BaseCallback>;

  struct Bundle {
    std::string key;
    Resource* resource = nullptr;
  };

  struct Resource {
    Type type = Type::Unknown;
    Bundle* bundle = nullptr;
    std::shared_ptr<ImageLoader::Texture> textureLoader;
    std::unique_ptr<OpusAudioClip> opusLoader;
    std::string key;
    std::string tag;  // empty unless set by SetResourceTag
    std::string filename;
    int32_t referenceCount = 0;
    std::shared_ptr<Engine::Object> asset;
    BytesPtr data;
    Value objectData;
    std::unique_ptr<AssetBundle> assetBundle;
    std::vector<CallbackPtr> callbacks;
    std::shared_ptr<Engine::WebRequest> www;
    bool loaded = false;
    bool loading = false;
    std::string path;
    int32_t triesCount = 0;
    float timeout = 0.0f;
    float previousProgress = -1.0f;

    // Calls every subscription in list order (subscriptions added or removed meanwhile are
    // taken into account; dead subscribers are skipped).
    void Invoke();
  };

  // One subscription; returned by Register and accepted by UnRegister.
  class BaseCallback {
   public:
    virtual ~BaseCallback() = default;
    virtual void Invoke() = 0;

    int32_t scope = -1;
    Resource* resource = nullptr;  // null once unregistered or the book is gone
    // The subscriber; a destroyed one is never called.
    Engine::Ref<Engine::Object> owner;
    bool hasOwner = false;
    const void* subscriber = nullptr;

   protected:
    bool CanCall() const { return resource && !(hasOwner && !owner); }
  };

  // Delivers the resource's content as a T: std::shared_ptr of an engine asset class (or of
  // Engine::Object for any asset), BytesPtr for a binary file, MapPtr for a decoded table.
  template <class T>
  class Callback : public BaseCallback {
   public:
    explicit Callback(std::function<void(T)> fn) : callback(std::move(fn)) {}
    void Invoke() override;
    std::function<void(T)> callback;
  };

  // Who subscribes: an identity, a life (a destroyed owner is never called) and the scope.
  struct Subscriber {
    const void* identity = nullptr;
    Engine::Object* owner = nullptr;
    int32_t scope = -1;
  };

  using Filter = std::function<bool(const std::string& key, const std::string& tag)>;

  AssetsManager();
  ~AssetsManager() override;

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

  // ---- fields ----
  Player* player = nullptr;
  std::string path;
  MapPtr data;
  std::unordered_set<std::string> files;
  std::unordered_map<std::string, Bundle*> bundleResources;
  std::vector<std::unique_ptr<Bundle>> bundles;
  Engine::Ref<ImageLoader> imageLoader;
  std::map<int32_t, std::map<std::string, int32_t>> scopeDependencies;
  std::unordered_map<std::string, std::unique_ptr<Resource>> resources;
  std::unordered_map<const void*, std::vector<CallbackPtr>> componentDependencies;
  static const std::map<Platform, std::vector<AssetType>>& platformAssetTypes();
  std::vector<AssetType> assetTypes;
  std::vector<Resource*> deferredResourcesToUnload;
  // Cap on what one LZF stream (index or data file) may decompress to.
  size_t maxDecompressedBytes = kMaxDecompressedBytes;

  // ---- operations ----
  // Reads the index of the book folder; onComplete gets the root table, onFail runs when the
  // index cannot be read or decoded.
  void Initialize(const std::string& folder, std::function<void(const MapPtr&)> onComplete,
                  std::function<void()> onFail);

  // True while the index or any load run is in progress.
  bool Loading() const;
  void SetLoading(bool value) { loadingOverride_ = value; }

  Resource* GetResource(const std::string& key);
  void SetResourceTag(const std::string& key, const std::string& tag);
  bool HasFileName(const std::string& filename) const;
  bool HasResource(const std::string& key);
  std::string GetAssetPath(const std::string& key) const;

  template <class T>
  CallbackPtr Register(Engine::Object* subscriber, const std::string& key, std::function<void(T)> fn) {
    return Register<T>(SubscriberOf(subscriber), key, std::move(fn));
  }
  template <class T>
  CallbackPtr Register(const Subscriber& subscriber, const std::string& key, std::function<void(T)> fn);
  template <class T, class I>
  CallbackPtr Register(Engine::Object* subscriber, const std::string& key, std::function<void(T, I)> fn,
                       I user) {
    return Register<T>(subscriber, key, std::function<void(T)>([fn = std::move(fn), user](T v) { fn(v, user); }));
  }
  template <class T, class I>
  CallbackPtr Register(const Subscriber& subscriber, const std::string& key, std::function<void(T, I)> fn,
                       I user) {
    return Register<T>(subscriber, key, std::function<void(T)>([fn = std::move(fn), user](T v) { fn(v, user); }));
  }

  // Ends one subscription. The subscriber's scope keeps what its loads counted.
  void UnRegister(const CallbackPtr& handle);
  // Ends every subscription made by the object (or identity).
  void UnRegister(const void* subscriber);
  void UnRegister(Engine::Object* subscriber) { UnRegister(static_cast<const void*>(subscriber)); }

  void Load(Project* project, std::function<void()> onComplete);
  void Unload(Project* project, std::function<void()> onComplete);
  void Load(Scene* scene, std::function<void()> onComplete, Filter loadCallback = {},
            Filter unloadCallback = {});
  void Unload(Scene* scene, std::function<void()> onComplete, Filter loadCallback = {},
              Filter unloadCallback = {});
  void Load(const std::vector<std::string>& keys, std::function<void()> onComplete);
  void Unload(const std::vector<std::string>& keys);
  void SwitchScene(Scene* oldScene, Scene* newScene, std::function<void()> onComplete,
                   Filter loadCallback = {}, Filter unloadCallback = {});

  void MemoryCleanup();
  static int32_t GetScope(Engine::Object* subscriber);
  static Subscriber SubscriberOf(Engine::Object* subscriber);
  void UnloadAll();

  // Scope bookkeeping: how many references a scope's loads hold on each key.
  int32_t ScopeHoldCount(int32_t scope, const std::string& key) const;
  // Number of load runs in progress.
  size_t RunningLoads() const { return runs_.size(); }

  // The URL rule: "/path" and "C:..." become file URLs; anything else is used as it is.
  static std::string ToUrl(const std::string& path);
  // Texture format of an atlas by the markers in its key.
  static Engine::TextureFormat GetTextureFormatByFileName(const std::string& key);
  static Platform RunningPlatform();

 private:
  struct LoadRun;

  void ReadIndex();
  void PollIndex();
  void FinishIndex(std::vector<uint8_t>* bytes);
  void ApplyIndex(const MapPtr& root);

  // A file name from book data, joined to the folder; empty when it would leave the folder.
  std::string FilePath(const std::string& filename) const;
  bool IsSafeFileName(const std::string& filename) const;

  std::shared_ptr<LoadRun> StartRun(std::vector<std::string> keys, Filter loadCallback, int32_t scope,
                                    std::function<void()> onComplete);
  void FirstPass(LoadRun& run);
  bool PollRun(LoadRun& run);  // true while the run still waits
  void FinishRun(const std::shared_ptr<LoadRun>& run);
  void StartRequest(Resource& r);
  void TakeContent(Resource& r);
  void Credit(LoadRun& run, Resource& r);
  void AddReference(Resource& r, int32_t scope);

  // Releases one reference of a resource (deferred while loading).
  void Release(Resource& r);
  // Releases the scope's references on a key; nothing when the scope holds none.
  void ReleaseScope(int32_t scope, const std::string& key);
  void ProcessDeferred();

  void LoadAddons(Scene* scene);
  void UnloadAllAddons();
  void StopSoundShots();

  void CallbackRemoved(const CallbackPtr& handle);

  // Index reading state.
  bool indexLoading_ = false;
  int indexStage_ = 0;  // 1: "out.datalzf", 2: "out.data"
  std::shared_ptr<Engine::WebRequest> indexRequest_;
  std::function<void(const MapPtr&)> indexComplete_;
  std::function<void()> indexFail_;
  bool loadingOverride_ = false;

  std::vector<std::shared_ptr<LoadRun>> runs_;
  std::map<int32_t, std::map<std::string, int32_t>> scopeHolds_;
  bool localFolder_ = true;
  uint64_t generation_ = 0;  // bumped by UnloadAll: completions of older runs are dropped
};

// ---------------------------------------------------------------------------

namespace assets_detail {
template <class T>
struct IsSharedObject : std::false_type {};
template <class U>
struct IsSharedObject<std::shared_ptr<U>> : std::is_base_of<Engine::Object, U> {
  using element = U;
};
}  // namespace assets_detail

template <class T>
void AssetsManager::Callback<T>::Invoke() {
  if (!CanCall() || !callback) return;
  Resource& r = *resource;
  if (!r.asset && !r.data && r.objectData.IsNull()) {
    callback(T{});
    return;
  }
  if constexpr (assets_detail::IsSharedObject<T>::value) {
    using U = typename assets_detail::IsSharedObject<T>::element;
    if (auto a = std::dynamic_pointer_cast<U>(r.asset)) callback(a);
  } else if constexpr (std::is_same_v<T, BytesPtr>) {
    callback(r.data);
  } else if constexpr (std::is_same_v<T, MapPtr>) {
    callback(r.objectData.IsMap() ? r.objectData.AsMap() : MapPtr{});
  } else {
    static_assert(assets_detail::IsSharedObject<T>::value || std::is_same_v<T, BytesPtr> ||
                      std::is_same_v<T, MapPtr>,
                  "subscribe to a shared engine asset, BytesPtr or MapPtr");
  }
}

template <class T>
AssetsManager::CallbackPtr AssetsManager::Register(const Subscriber& subscriber, const std::string& key,
                                                   std::function<void(T)> fn) {
  if (key.empty()) return nullptr;
  if (subscriber.scope < 0) return nullptr;
  Resource* r = GetResource(key);
  if (!r) return nullptr;
  auto handle = std::make_shared<Callback<T>>(std::move(fn));
  handle->scope = subscriber.scope;
  handle->resource = r;
  handle->subscriber = subscriber.identity;
  if (subscriber.owner) {
    handle->owner = subscriber.owner;
    handle->hasOwner = true;
  }
  r->callbacks.push_back(handle);
  scopeDependencies[subscriber.scope][key] += 1;
  componentDependencies[subscriber.identity].push_back(handle);
  handle->Invoke();
  return handle;
}

}  // namespace ZozuVeradi
