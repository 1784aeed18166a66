/*
 * Keeps the table of resources by key, who listens to them and who holds them. Get resolves a key
 * to a file or bundle member and creates its entry; subscriptions and reference counts are then
 * tracked separately, so a listener alone does not keep content loaded. Release drops a reference
 * and unloads at zero, but puts the last one off while loads are running, and ProcessDeferred
 * finishes those later. An unloaded entry stays in the table with its subscribers, who are told
 * through Invoke, until Clear removes everything.
 */
#include "player/assets/ResourceCache.h"

#include <algorithm>
#include <exception>

#include "engine/core/Log.h"
#include "foundation/platform/OpusAudioClip.h"
#include "player/assets/AssetBundle.h"
#include "player/assets/BookIndex.h"
#include "player/tree/BookAudit.h"

namespace ZozuVeradi {

using Engine::Log;

namespace {

// Subscriber functions are outside code: one that throws must not stop the others.
void CallSafely(AssetCallback& cb) {
  try {
    cb.Invoke();
  } catch (const std::exception& e) {
    Log::Exception(e);
  } catch (...) {
    Log::Exception(std::current_exception(), "asset subscriber");
  }
}

bool Contains(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

}  // namespace

AssetResource::AssetResource() = default;
AssetResource::~AssetResource() = default;

void AssetResource::Invoke() {
  // A snapshot: subscribers may register or unregister while they are called.
  std::vector<AssetCallbackPtr> snapshot = callbacks;
  // CallbackRemoved nulls the handle's resource, so a subscriber unregistered by an earlier one in
  // this round is skipped. One that registers during the round is not in the snapshot and is not
  // called by it.
  for (const auto& cb : snapshot)
    if (cb->resource == this) CallSafely(*cb);
}

ResourceCache::ResourceCache() = default;
ResourceCache::~ResourceCache() = default;

AssetResource* ResourceCache::Find(const std::string& key) const {
  auto it = resources.find(key);
  return it == resources.end() ? nullptr : it->second.get();
}

AssetResource* ResourceCache::Get(const std::string& key, const BookIndex& index) {
  if (AssetResource* r = Find(key)) return r;
  auto r = std::make_unique<AssetResource>();
  r->key = key;
  // These name tests come before the index and take any key containing the word; a key with both
  // words counts as an atlas.
  if (Contains(key, "atlas")) {
    r->type = AssetKind::ExternalImage;
    r->filename = key + ".webp";
  } else if (Contains(key, "audio")) {
    r->type = AssetKind::ExternalAudio;
    r->filename = key + ".opus";
  } else {
    // The order of assetTypes decides when several extensions match, and for the same name a loose
    // file wins over a bundle member.
    for (const auto& at : index.assetTypes) {
      const std::string name = key + at.extension;
      if (index.files.count(name)) {
        r->type = at.type;
        r->filename = name;
        break;
      }
      if (auto b = index.bundleResources.find(name); b != index.bundleResources.end()) {
        r->type = at.type;
        r->filename = name;
        r->bundle = b->second;
        break;
      }
    }
  }
  // Nothing is stored for an unresolved key, so the next request searches again.
  if (r->type == AssetKind::Unknown) {
    if (BookData::Audit* audit = BookData::Audit::Active()) [[unlikely]]
      audit->MissingAsset(key);
    return nullptr;
  }
  // Checked after all branches so that it also covers atlas and audio names, which are built from
  // the key without consulting the index.
  if (!BookIndex::IsSafeFileName(r->filename)) {
    Log::Error("Refused asset key: " + key);
    return nullptr;
  }
  AssetResource* out = r.get();
  resources[key] = std::move(r);
  return out;
}

AssetResource* ResourceCache::AddBundle(AssetGroup& group, const std::string& filename) {
  auto res = std::make_unique<AssetResource>();
  res->key = group.key;
  res->type = AssetKind::Bundle;
  res->filename = filename;
  // The group gets a plain pointer; the table owns the entry.
  group.resource = res.get();
  AssetResource* out = res.get();
  resources[group.key] = std::move(res);
  return out;
}

// ---- subscriptions --------------------------------------------------------

void ResourceCache::CallbackRemoved(const AssetCallbackPtr& handle) {
  // Undoes the resource and scope sides of a subscription. The subscriber's own list is left to
  // the callers, since one removes a single handle and the other has already taken the whole list
  // out.
  AssetResource* r = handle->resource;
  if (!r) return;
  auto& list = r->callbacks;
  list.erase(std::remove(list.begin(), list.end(), handle), list.end());
  if (auto s = scopeDependencies.find(handle->scope); s != scopeDependencies.end()) {
    // Two subscriptions of one scope to a key count 2: the first removal leaves 1, the second
    // erases the key, and the scope too if it was the last. SubscribedKeys relies on no zero
    // counts staying behind.
    if (auto k = s->second.find(r->key); k != s->second.end() && --k->second <= 0) s->second.erase(k);
    if (s->second.empty()) scopeDependencies.erase(s);
  }
  // A null resource marks the handle as removed, which makes a second UnRegister do nothing.
  handle->resource = nullptr;
}

void ResourceCache::UnRegister(const AssetCallbackPtr& handle) {
  if (!handle || !handle->resource) return;
  CallbackRemoved(handle);
  if (auto it = componentDependencies.find(handle->subscriber); it != componentDependencies.end()) {
    auto& list = it->second;
    list.erase(std::remove(list.begin(), list.end(), handle), list.end());
    if (list.empty()) componentDependencies.erase(it);
  }
}

void ResourceCache::UnRegister(const void* subscriber) {
  auto it = componentDependencies.find(subscriber);
  if (it == componentDependencies.end()) return;
  std::vector<AssetCallbackPtr> handles = std::move(it->second);
  componentDependencies.erase(it);
  for (const auto& h : handles) CallbackRemoved(h);
}

std::vector<std::string> ResourceCache::SubscribedKeys(int32_t scope) const {
  std::vector<std::string> keys;
  if (auto s = scopeDependencies.find(scope); s != scopeDependencies.end())
    for (const auto& [key, count] : s->second) keys.push_back(key);
  return keys;
}

// ---- counts ---------------------------------------------------------------

void ResourceCache::AddReference(AssetResource& r, int32_t scope) {
  r.referenceCount += 1;
  // A negative scope adds a reference that no scope owns; ReleaseScope cannot give it back, so it
  // needs a direct Release.
  if (scope >= 0) scopeHolds_[scope][r.key] += 1;
}

int32_t ResourceCache::ScopeHoldCount(int32_t scope, const std::string& key) const {
  auto s = scopeHolds_.find(scope);
  if (s == scopeHolds_.end()) return 0;
  auto k = s->second.find(key);
  return k == s->second.end() ? 0 : k->second;
}

std::vector<std::string> ResourceCache::HeldKeys(int32_t scope) const {
  // The keys are copied, so a caller can go through them while ReleaseScope changes the map.
  std::vector<std::string> keys;
  if (auto s = scopeHolds_.find(scope); s != scopeHolds_.end())
    for (const auto& [key, count] : s->second) keys.push_back(key);
  return keys;
}

void ResourceCache::Release(AssetResource& r) {
  const bool anyLoading = busy && busy();
  // The count is left as it is when the release is deferred. With count 2 during a load, one
  // release makes it 1 and the next is queued at 1; if someone adds a reference before the queue
  // runs, the queued release goes from 2 to 1 and the content stays.
  if ((anyLoading || r.loading) && r.referenceCount <= 1) {
    deferredResourcesToUnload.push_back(&r);
    return;
  }
  if (r.referenceCount > 0) r.referenceCount -= 1;
  if (r.referenceCount > 0) return;
  if (dropped) dropped(r);
  if (r.bundle) {
    // Only a member that took its asset from the bundle holds one of the bundle's references.
    if (r.asset && r.bundle->resource) Release(*r.bundle->resource);
  } else if (r.asset && !r.opusLoader) {
    DestroyAsset(r.asset);
  } else if (r.assetBundle) {
    r.assetBundle->Unload(true);
    r.assetBundle.reset();
  }
  // The fields are emptied before Invoke, so subscribers that look at the resource find it
  // unloaded.
  r.objectData = Value();
  r.asset.reset();
  r.data.reset();
  r.loaded = false;
  r.loading = false;
  r.Invoke();
  // The opus loader goes last, after the subscribers have been told that the clip is gone.
  if (r.opusLoader) {
    r.opusLoader->Unload();
    r.opusLoader.reset();
  }
}

void ResourceCache::ReleaseScope(int32_t scope, const std::string& key) {
  auto s = scopeHolds_.find(scope);
  if (s == scopeHolds_.end()) return;
  auto k = s->second.find(key);
  if (k == s->second.end()) return;
  // The scope's hold ends at once, even if Release then defers the unload. A scope without a hold
  // on the key returned earlier, so it cannot use up another's reference.
  if (--k->second <= 0) s->second.erase(k);
  if (s->second.empty()) scopeHolds_.erase(s);
  if (AssetResource* r = Find(key)) Release(*r);
}

void ResourceCache::ProcessDeferred() {
  if ((busy && busy()) || deferredResourcesToUnload.empty()) return;
  std::vector<AssetResource*> list = std::move(deferredResourcesToUnload);
  deferredResourcesToUnload.clear();
  std::vector<AssetResource*> keep;
  // Runs from the newest entry to the oldest: of A, B, C with B still loading, C and A are
  // released and B is kept. The list was moved out first because Release may append to the member
  // while this loop runs.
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

void ResourceCache::Clear() {
  for (auto& [key, r] : resources) {
    // Subscribers may keep their handles longer than the resources live; with the pointer nulled,
    // a later UnRegister returns early. Counts are ignored and nobody is notified.
    for (auto& cb : r->callbacks) cb->resource = nullptr;
    if (r->opusLoader) r->opusLoader->Unload();
    if (r->assetBundle) r->assetBundle->Unload(true);
  }
  resources.clear();
  scopeDependencies.clear();
  componentDependencies.clear();
  scopeHolds_.clear();
  // These are plain pointers into the table just emptied, so they must not survive it.
  deferredResourcesToUnload.clear();
}

}  // namespace ZozuVeradi
