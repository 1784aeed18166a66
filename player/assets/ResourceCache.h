#pragma once
// The asset manager's resource cache: one resource per asset key, what each scope holds of
// it, and who subscribes to it. A resource lives while some scope holds it; when it goes,
// every subscriber is told with a null value. Main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Ref.h"
#include "foundation/formats/Value.h"

class OpusAudioClip;

namespace ZozuVeradi {

class AssetBundle;
class BookIndex;
struct AssetLoad;

enum class AssetKind : int32_t {
  Unknown = 0,
  Binary = 1,
  Image = 2,
  ExternalImage = 3,
  ExternalAudio = 4,
  Audio = 5,
  Bundle = 6,
  LZFCompressedData = 7,
};

struct AssetResource;
class AssetCallback;
using AssetCallbackPtr = std::shared_ptr<AssetCallback>;

// A group of the index: its files live in one bundle resource.
struct AssetGroup {
  std::string key;
  AssetResource* resource = nullptr;
};

struct AssetResource {
  AssetResource();
  ~AssetResource();

  AssetKind type = AssetKind::Unknown;
  AssetGroup* bundle = nullptr;
  std::string key;
  std::string tag;  // empty unless set by SetResourceTag
  std::string filename;
  int32_t referenceCount = 0;
  std::shared_ptr<Engine::Object> asset;
  BytesPtr data;
  Value objectData;
  std::unique_ptr<AssetBundle> assetBundle;
  // Streams an external sound's samples while its clip lives.
  std::unique_ptr<OpusAudioClip> opusLoader;
  std::vector<AssetCallbackPtr> callbacks;
  // The load in flight (request, decode job, upload); owned by the load scheduler.
  std::shared_ptr<AssetLoad> load;
  bool loaded = false;
  bool loading = false;
  std::string path;

  bool HasContent() const { return asset || data || !objectData.IsNull(); }
  // Calls every subscription in list order (subscriptions added or removed meanwhile are
  // taken into account; dead subscribers are skipped).
  void Invoke();
};

// One subscription; returned by Register and accepted by UnRegister.
class AssetCallback {
 public:
  virtual ~AssetCallback() = default;
  virtual void Invoke() = 0;

  int32_t scope = -1;
  AssetResource* resource = nullptr;  // null once unregistered or the book is gone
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
class AssetCallbackOf : public AssetCallback {
 public:
  explicit AssetCallbackOf(std::function<void(T)> fn) : callback(std::move(fn)) {}
  void Invoke() override;
  std::function<void(T)> callback;
};

// Who subscribes: an identity, a life (a destroyed owner is never called) and the scope.
struct AssetSubscriber {
  const void* identity = nullptr;
  Engine::Object* owner = nullptr;
  int32_t scope = -1;
};

class ResourceCache {
 public:
  ResourceCache();
  ~ResourceCache();

  // The key's resource, made on first use from the index's file table; null when the book
  // has no such file or the key is unsafe.
  AssetResource* Get(const std::string& key, const BookIndex& index);
  AssetResource* Find(const std::string& key) const;
  // A bundle's own resource, made when the index is applied.
  AssetResource* AddBundle(AssetGroup& group, const std::string& filename);

  template <class T>
  AssetCallbackPtr Register(const AssetSubscriber& subscriber, AssetResource& r, std::function<void(T)> fn);
  void UnRegister(const AssetCallbackPtr& handle);
  void UnRegister(const void* subscriber);

  void AddReference(AssetResource& r, int32_t scope);
  // Releases one reference (deferred while loading, see busy); the last one frees the content
  // and tells the subscribers.
  void Release(AssetResource& r);
  // Releases the scope's references on a key; nothing when the scope holds none.
  void ReleaseScope(int32_t scope, const std::string& key);
  // Releases what was deferred, once nothing loads.
  void ProcessDeferred();
  int32_t ScopeHoldCount(int32_t scope, const std::string& key) const;
  // Keys the scope holds references on.
  std::vector<std::string> HeldKeys(int32_t scope) const;
  // Keys the scope's subscribers asked for.
  std::vector<std::string> SubscribedKeys(int32_t scope) const;

  // Forgets every resource, subscription and count; subscribers are not told.
  void Clear();

  // True while anything loads (releases wait for it).
  std::function<bool()> busy;
  // Called when a resource's content goes, before subscribers are told (stops its load).
  std::function<void(AssetResource&)> dropped;

  std::unordered_map<std::string, std::unique_ptr<AssetResource>> resources;
  // What subscriptions each scope made, per key.
  std::map<int32_t, std::map<std::string, int32_t>> scopeDependencies;
  std::unordered_map<const void*, std::vector<AssetCallbackPtr>> componentDependencies;
  std::vector<AssetResource*> deferredResourcesToUnload;

 private:
  void CallbackRemoved(const AssetCallbackPtr& handle);

  // What each scope's loads hold, per key.
  std::map<int32_t, std::map<std::string, int32_t>> scopeHolds_;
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
void AssetCallbackOf<T>::Invoke() {
  if (!CanCall() || !callback) return;
  AssetResource& r = *resource;
  if (!r.HasContent()) {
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
AssetCallbackPtr ResourceCache::Register(const AssetSubscriber& subscriber, AssetResource& r,
                                         std::function<void(T)> fn) {
  auto handle = std::make_shared<AssetCallbackOf<T>>(std::move(fn));
  handle->scope = subscriber.scope;
  handle->resource = &r;
  handle->subscriber = subscriber.identity;
  if (subscriber.owner) {
    handle->owner = subscriber.owner;
    handle->hasOwner = true;
  }
  r.callbacks.push_back(handle);
  scopeDependencies[subscriber.scope][r.key] += 1;
  componentDependencies[subscriber.identity].push_back(handle);
  // Content not there yet arrives through the load; nothing is said before it.
  if (r.HasContent()) handle->Invoke();
  return handle;
}

}  // namespace ZozuVeradi
