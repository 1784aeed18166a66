#pragma once
// The book asset manager: reads a book folder's index, resolves asset keys to the folder's
// files, loads textures, sounds, data and bundles on demand and hands them to subscribers.
// Loading and releasing are counted per scope (a scene or the project id): a resource lives
// while some scope holds it and every subscriber is told with a null value when it goes.
// A subscription to something not loaded yet is answered when it arrives.
// The work is done by its rooms: the book index (BookIndex), the resource cache with scopes,
// counts and subscribers (ResourceCache), the per-kind loaders (AssetLoaders) and the load
// scheduler (LoadScheduler), which decodes on the thread pool. Main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/Behaviour.h"
// Pictures are what most subscribers are handed.
#include "engine/render/Texture2D.h"
#include "foundation/formats/Value.h"
#include "player/assets/BookIndex.h"
#include "player/assets/ResourceCache.h"

namespace Engine {
class AudioClip;
}

namespace ZozuVeradi {

class LoadScheduler;
class Player;
class Scene;
class Project;

class AssetsManager : public Engine::Behaviour {
 private:
  // The rooms come first: the public fields below are views into them.
  BookIndex index_;
  ResourceCache cache_;
  std::unique_ptr<LoadScheduler> scheduler_;

 public:
  static constexpr float TIMEOUT = 10.0f;
  static constexpr int kMaxParallelRequests = 5;
  static constexpr int kMaxRetries = 4;
  static constexpr size_t kMaxDecompressedBytes = BookIndex::kMaxDecompressedBytes;

  using Type = AssetKind;
  using Platform = BookIndex::Platform;
  using AssetType = BookIndex::AssetType;
  using Resource = AssetResource;
  using Bundle = AssetGroup;
  using BaseCallback = AssetCallback;
  using CallbackPtr = AssetCallbackPtr;
  template <class T>
  using Callback = AssetCallbackOf<T>;
  using Subscriber = AssetSubscriber;
  using Filter = std::function<bool(const std::string& key, const std::string& tag)>;

  AssetsManager();
  ~AssetsManager() override;

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

  // ---- fields ----
  Player* player = nullptr;
  std::string& path;
  MapPtr& data;
  std::unordered_set<std::string>& files;
  std::unordered_map<std::string, Bundle*>& bundleResources;
  std::vector<std::unique_ptr<Bundle>>& bundles;
  std::map<int32_t, std::map<std::string, int32_t>>& scopeDependencies;
  std::unordered_map<std::string, std::unique_ptr<Resource>>& resources;
  std::unordered_map<const void*, std::vector<CallbackPtr>>& componentDependencies;
  static const std::map<Platform, std::vector<AssetType>>& platformAssetTypes() {
    return BookIndex::platformAssetTypes();
  }
  std::vector<AssetType>& assetTypes;
  std::vector<Resource*>& deferredResourcesToUnload;
  // Cap on what one LZF stream (index or data file) may decompress to.
  size_t& maxDecompressedBytes;

  // ---- operations ----
  // Reads the index of the book folder; onComplete gets the root table, onFail runs when the
  // index cannot be read or decoded.
  void Initialize(const std::string& folder, std::function<void(const MapPtr&)> onComplete,
                  std::function<void()> onFail);

  // True while the index or any load run is in progress.
  bool Loading() const;
  void SetLoading(bool value) { loadingOverride_ = value; }

  Resource* GetResource(const std::string& key) { return cache_.Get(key, index_); }
  void SetResourceTag(const std::string& key, const std::string& tag);
  bool HasFileName(const std::string& filename) const { return index_.HasFileName(filename); }
  bool HasResource(const std::string& key) { return GetResource(key) != nullptr; }
  std::string GetAssetPath(const std::string& key) const { return path + "/" + key; }

  template <class T>
  CallbackPtr Register(Engine::Object* subscriber, const std::string& key, std::function<void(T)> fn) {
    return Register<T>(SubscriberOf(subscriber), key, std::move(fn));
  }
  template <class T>
  CallbackPtr Register(const Subscriber& subscriber, const std::string& key, std::function<void(T)> fn) {
    if (key.empty() || subscriber.scope < 0) return nullptr;
    Resource* r = GetResource(key);
    if (!r) return nullptr;
    return cache_.Register<T>(subscriber, *r, std::move(fn));
  }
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
  void UnRegister(const CallbackPtr& handle) { cache_.UnRegister(handle); }
  // Ends every subscription made by the object (or identity).
  void UnRegister(const void* subscriber) { cache_.UnRegister(subscriber); }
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
  int32_t ScopeHoldCount(int32_t scope, const std::string& key) const { return cache_.ScopeHoldCount(scope, key); }
  // Number of load runs in progress.
  size_t RunningLoads() const;

  // The URL rule: "/path" and "C:..." become file URLs; anything else is used as it is.
  static std::string ToUrl(const std::string& path) { return BookIndex::ToUrl(path); }
  // Texture format of an atlas by the markers in its key.
  static Engine::TextureFormat GetTextureFormatByFileName(const std::string& key);
  static Platform RunningPlatform() { return BookIndex::RunningPlatform(); }

 private:
  void LoadAddons(Scene* scene);
  void UnloadAllAddons();
  void StopSoundShots();

  bool loadingOverride_ = false;
};

}  // namespace ZozuVeradi
