/*
 * Front of the asset system: it ties the file index, the resource cache and the load scheduler
 * together and drives them once per frame from Update. Subscribers are grouped by scope, the id of
 * their scene or project, and loading a scene means starting a run over the keys its scope
 * subscribed to. Changing scenes releases what the old scope held, but holds shared keys until the
 * new run ends. Teardown stops the scheduler and the index reading first, so that no running load
 * works on resources being released.
 */
#include "player/assets/AssetsManager.h"

#include <unordered_set>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "player/Player.h"
#include "player/assets/LoadScheduler.h"
#include "player/tree/BaseAddon.h"
#include "player/tree/BaseBehaviour.h"
#include "player/tree/Project.h"
#include "player/tree/Scene.h"

namespace ZozuVeradi {

using Engine::Log;

// The reference members are bound to fields of the index and the cache, so a change through either
// name is seen by both.
AssetsManager::AssetsManager()
    : scheduler_(std::make_unique<LoadScheduler>(cache_, index_)),
      path(index_.path),
      data(index_.data),
      files(index_.files),
      bundleResources(index_.bundleResources),
      bundles(index_.bundles),
      scopeDependencies(cache_.scopeDependencies),
      resources(cache_.resources),
      componentDependencies(cache_.componentDependencies),
      assetTypes(index_.assetTypes),
      deferredResourcesToUnload(cache_.deferredResourcesToUnload),
      maxDecompressedBytes(index_.maxDecompressedBytes) {
  // The cache calls back through these two hooks: one asks whether loading is going on, the other
  // makes the scheduler forget a resource that is dropped.
  cache_.busy = [this] { return Loading(); };
  cache_.dropped = [this](Resource& r) { scheduler_->Forget(r); };
}

AssetsManager::~AssetsManager() {
  // Runs are cleared while the hooks still work; the hooks are then removed because they capture
  // this object.
  scheduler_->Clear();
  cache_.busy = nullptr;
  cache_.dropped = nullptr;
}

void AssetsManager::Awake() {
  // An image loader set beforehand is kept; otherwise the one on this object is used, or added if
  // there is none.
  if (!scheduler_->imageLoader) {
    ImageLoader* loader = gameObject()->GetComponent<ImageLoader>();
    if (!loader) loader = gameObject()->AddComponent<ImageLoader>();
    scheduler_->imageLoader = loader;
  }
}

void AssetsManager::OnDestroy() { UnloadAll(); }

Engine::TextureFormat AssetsManager::GetTextureFormatByFileName(const std::string& key) {
  return LoadScheduler::TextureFormatByKey(key);
}

void AssetsManager::Initialize(const std::string& folder, std::function<void(const MapPtr&)> onComplete,
                               std::function<void()> onFail) {
  index_.Begin(folder, std::move(onComplete), std::move(onFail));
}

// True while the index loads, while any run is active, or while the override flag is set. The
// cache's busy hook gives this same answer.
bool AssetsManager::Loading() const { return index_.loading() || scheduler_->runs() > 0 || loadingOverride_; }

size_t AssetsManager::RunningLoads() const { return scheduler_->runs(); }

// The order matters: the index is polled first, then the runs advance, and deferred unloads come
// last, when runs that ended in this frame are no longer counted by Loading.
void AssetsManager::Update() {
  index_.Poll(cache_, [this](float progress) {
    if (player) player->SetLoadingProgress(progress);
  });
  scheduler_->Update();
  cache_.ProcessDeferred();
}

void AssetsManager::SetResourceTag(const std::string& key, const std::string& tag) {
  // An unknown key is ignored. The tag is what SwitchScene hands to its unload filter along with
  // the key.
  if (Resource* r = GetResource(key)) r->tag = tag;
}

// ---- subscribers ------------------------------------------------------------

AssetsManager::Subscriber AssetsManager::SubscriberOf(Engine::Object* subscriber) {
  // A null subscriber is accepted and gets scope -1.
  Subscriber s;
  s.identity = subscriber;
  s.owner = subscriber;
  s.scope = GetScope(subscriber);
  return s;
}

// Finds the id under which a subscriber's resources are counted; -1 means that it belongs to no
// scene or project. A plain component is judged by the BaseBehaviour on its own game object.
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
  // Scenes and projects are scopes themselves; anything else takes the id of the scene it is in,
  // so a node of scene 7 yields 7.
  if (dynamic_cast<Scene*>(behaviour) || dynamic_cast<Project*>(behaviour)) return behaviour->id;
  Scene* scene = behaviour->scene.Get();
  return scene ? scene->id : -1;
}

// ---- scopes -----------------------------------------------------------------

void AssetsManager::SwitchScene(Scene* oldScene, Scene* newScene, std::function<void()> onComplete,
                                Filter loadCallback, Filter unloadCallback) {
  // The new scene's keys are gathered before anything is released, since they decide what must be
  // kept. If the old scene holds A, B and C and the new one wants B and D, A and C are released
  // now, and B after the run for B and D completes.
  std::vector<std::string> newKeys;
  const int32_t newScope = newScene ? GetScope(newScene) : -1;
  if (newScene && newScope >= 0) newKeys = cache_.SubscribedKeys(newScope);
  std::vector<std::string> keep;
  const int32_t oldScope = oldScene ? GetScope(oldScene) : -1;
  if (oldScene && oldScope >= 0) {
    // A scene left before its files arrived: what only it was fetching or decoding stops.
    if (oldScope != newScope) scheduler_->Cancel(oldScope);
    for (const std::string& key : cache_.HeldKeys(oldScope)) {
      Resource* r = cache_.Find(key);
      if (!r) continue;
      // A key the filter refuses is neither released nor put in keep, so the old scope goes on
      // holding it.
      if (unloadCallback && !unloadCallback(key, r->tag)) continue;
      // Releasing a shared key here could drop a resource that the run below would have to load
      // again.
      if (std::find(newKeys.begin(), newKeys.end(), key) != newKeys.end()) keep.push_back(key);
      else cache_.ReleaseScope(oldScope, key);
    }
  }
  LoadAddons(newScene);
  // The list and the scope are captured by value because the run may complete after this method
  // has returned.
  auto releaseKept = [this, keep, oldScope] {
    for (const std::string& key : keep) cache_.ReleaseScope(oldScope, key);
  };
  if (!newKeys.empty()) {
    scheduler_->Start(std::move(newKeys), std::move(loadCallback), newScope,
                      [releaseKept, done = std::move(onComplete)] {
                        // The old holds go before the caller is told, so onComplete sees the
                        // switch finished.
                        releaseKept();
                        if (done) done();
                      });
  } else {
    // With nothing to load, the switch completes within this call.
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
  // With no old scene nothing is released; this only adds the new scene's resources.
  SwitchScene(nullptr, scene, std::move(onComplete), std::move(loadCallback), std::move(unloadCallback));
}

void AssetsManager::Unload(Scene* scene, std::function<void()> onComplete, Filter loadCallback,
                           Filter unloadCallback) {
  StopSoundShots();
  if (!scene) {
    if (onComplete) onComplete();
    return;
  }
  // With no new scene no key is shared, so whatever the filter allows is released at once. The
  // add-ons stay, as LoadAddons returns early for a null scene.
  SwitchScene(scene, nullptr, std::move(onComplete), std::move(loadCallback), std::move(unloadCallback));
}

void AssetsManager::Load(Project* project, std::function<void()> onComplete) {
  std::vector<std::string> keys;
  const int32_t scope = project ? GetScope(project) : -1;
  // A null project or one without a scope gives no keys and completes at once.
  if (project && scope >= 0) keys = cache_.SubscribedKeys(scope);
  for (const std::string& key : keys) Log::Warning("Going to load:" + key);
  if (keys.empty()) {
    if (onComplete) onComplete();
    return;
  }
  scheduler_->Start(std::move(keys), {}, scope, std::move(onComplete));
}

// Releases without a filter and without cancelling runs, then completes within the call.
void AssetsManager::Unload(Project* project, std::function<void()> onComplete) {
  const int32_t scope = project ? GetScope(project) : -1;
  if (project && scope >= 0)
    for (const std::string& key : cache_.HeldKeys(scope)) cache_.ReleaseScope(scope, key);
  if (onComplete) onComplete();
}

void AssetsManager::Load(const std::vector<std::string>& keys, std::function<void()> onComplete) {
  // Scope -1 ties the run to no scene, so leaving a scene does not cancel it by scope.
  scheduler_->Start(keys, {}, -1, std::move(onComplete));
}

// Gives up one hold per entry: a key listed twice is released twice, and one the cache does not
// know is skipped.
void AssetsManager::Unload(const std::vector<std::string>& keys) {
  for (const std::string& key : keys)
    if (Resource* r = cache_.Find(key)) cache_.Release(*r);
}

// ---- add-ons, sounds, teardown ---------------------------------------------

void AssetsManager::LoadAddons(Scene* scene) {
  if (!scene) return;
  // Done before the data is looked at, so a scene without add-ons still removes those of the scene
  // before it.
  UnloadAllAddons();
  if (!scene->data) return;
  const Value addons = scene->data->Get("addons");
  if (!addons.IsList()) return;
  // The name "quiz" loads the engine scene "quiz-addon" beside the current one. Entries that are
  // not strings are skipped.
  for (const Value& name : *addons.AsList())
    if (name.IsString()) Engine::SceneManager::LoadScene(name.ToStdString() + "-addon", Engine::LoadSceneMode::Additive);
}

void AssetsManager::UnloadAllAddons() {
  if (player) {
    // The player's list is taken over first, then the objects are destroyed.
    for (BaseAddon* addon : player->TakeAddons())
      if (addon && addon->gameObject()) Engine::Destroy(addon->gameObject());
  }
  const std::string active = Engine::SceneManager::GetActiveScene().name();
  // Names are collected before unloading, because unloading could shift the indexes this loop
  // walks. The active scene is left alone even if its name ends in "-addon".
  std::vector<std::string> names;
  for (int i = 0; i < Engine::SceneManager::sceneCount(); ++i) {
    Engine::EngineScene s = Engine::SceneManager::GetSceneAt(i);
    const std::string& name = s.name();
    if (name.size() >= 6 && name.compare(name.size() - 6, 6, "-addon") == 0 && name != active) names.push_back(name);
  }
  for (const std::string& name : names) Engine::SceneManager::UnloadScene(name);
}

void AssetsManager::StopSoundShots() {
  if (player && player->audioManager()) player->audioManager()->StopSoundShots();
}

void AssetsManager::MemoryCleanup() {
  // Our assets go as soon as nobody holds them; what stays behind are image-cache entries that
  // no resource uses any more.
  ImageLoader* loader = scheduler_->imageLoader.Get();
  if (!loader) return;
  // A texture counts as used when a resource's load still refers to it. Entries are compared by
  // address, not by key.
  std::unordered_set<const ImageLoader::Texture*> used;
  for (const auto& [key, r] : resources)
    if (r->load && r->load->textureLoader) used.insert(r->load->textureLoader.get());
  auto& textures = loader->textures;
  for (auto it = textures.begin(); it != textures.end();) {
    // A busy entry is left for a later cleanup even if nothing uses it.
    if (!used.count(it->second.get()) && !it->second->IsBusy()) {
      it->second->Unload();
      it = textures.erase(it);
    } else {
      ++it;
    }
  }
}

// Safe order for a full reset: routines, runs and index reading stop first, then resources are
// released, and the image cache, resource cache and index are emptied last.
void AssetsManager::UnloadAll() {
  StopAllRoutines();
  scheduler_->Clear();
  index_.StopReading();
  loadingOverride_ = false;
  UnloadAllAddons();
  // Everything is released below, so the postponed unloads have nothing left to do.
  deferredResourcesToUnload.clear();
  for (auto& [key, r] : resources) {
    if (r->referenceCount > 0) {
      // Forces the next Release to be that of the last holder: a count of 5 becomes 1 and one call
      // is enough. Resources already at 0 are skipped.
      r->referenceCount = 1;
      cache_.Release(*r);
    }
  }
  if (ImageLoader* loader = scheduler_->imageLoader.Get()) loader->ClearCache();
  cache_.Clear();
  index_.Reset();
  // Runs after the resource cache is cleared, so that old resources no longer mark image entries
  // as used.
  MemoryCleanup();
}

}  // namespace ZozuVeradi
