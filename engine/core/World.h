#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/CloneMap.h"
#include "engine/core/EngineScene.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/core/Routines.h"
#include "engine/core/SceneManager.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"

namespace Engine {

class Behaviour;
class Component;
class GameObject;
class Transform;

// Everything that lives in one App: game objects, engine scenes, the behaviour life cycle,
// deferred destruction and routines. World::Current() is the App's world, or a fallback
// world when no App exists (tests should create an App).
class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    static World& Current();
    // Makes w the current world (null: the fallback world); returns the previous one.
    static World* SetCurrent(World* w);

    // Root objects of every scene, in order.
    const std::vector<GameObject*>& roots() const { return roots_; }
    std::size_t objectCount() const { return objects_.size(); }
    Routines& routines() { return routines_; }

    // Destroys every object now (OnDisable, OnDestroy) and stops every routine.
    void Clear();

    // Frame steps used by the App.
    void RunStarts();
    void RunUpdates();
    void RunLateUpdates();
    void ProcessDestroys();
    void BroadcastPause(bool paused);
    void BroadcastQuit();
    std::uint64_t frame() const { return frame_; }
    void SetFrame(std::uint64_t f) { frame_ = f; }

    // Calls fn inside a catch that logs an exception with the object's type.
    static void Guard(const Object* where, const char* what, const std::function<void()>& fn);
    // Calls `callback` on each component of go that still exists when its turn comes, inside
    // Guard. Behaviours that have not had Awake yet are left out.
    static void ForEachComponent(GameObject* go, void (Component::*callback)());

    // ---- used by GameObject, Component, Behaviour, Transform and SceneManager ----
    GameObject* Adopt(std::unique_ptr<GameObject> go, Transform* parent);
    void ComponentAdded(Component* c);
    void SetActive(GameObject* go, bool value);
    void SetEnabled(Behaviour* b, bool value);
    void ScheduleDestroy(Object* obj, float delay);
    void DestroyNow(Object* obj);
    void DontDestroyOnLoad(Object* obj);
    void RootChanged(GameObject* go, bool isRoot);
    void MoveToScene(GameObject* go, int sceneHandle);
    int RootSiblingIndex(const GameObject* go) const;
    void SetRootSiblingIndex(GameObject* go, int index);
    // Brings every behaviour below go (inclusive) in line with its active and enabled state.
    void RefreshSubtree(GameObject* go);
    void CollectSubtreePublic(GameObject* go, std::vector<GameObject*>& out) const { CollectSubtree(go, out); }
    // placement: world position and rotation for the copy (else as Instantiate describes).
    GameObject* Copy(const GameObject* original, Transform* parent, bool worldSpace, CloneMap* mapOut = nullptr,
                     const std::pair<Vector3, Quaternion>* placement = nullptr);

    // Engine scenes.
    struct SceneRecord {
        int handle;
        std::string name;
        int buildIndex;
    };
    struct SceneEntry {
        std::string name;
        int buildIndex;
        SceneManager::Builder build;
    };
    enum class PendingKind { Load, Unload };
    struct PendingScene {
        PendingKind kind;
        std::string name;
        int buildIndex;
        int handle;
        LoadSceneMode mode;
    };
    std::vector<SceneEntry> registry;
    std::vector<SceneRecord> scenes;  // loaded, in load order
    SceneRecord keepAlive{0, "DontDestroyOnLoad", -1};
    std::vector<PendingScene> pendingScenes;
    int activeScene = 0;
    int buildingScene = 0;  // scene that new objects go to while a build function runs
    int nextSceneHandle = 1;
    Event<EngineScene, LoadSceneMode> sceneLoaded;
    Event<EngineScene> sceneUnloaded;
    Event<EngineScene, EngineScene> activeSceneChanged;
    const SceneRecord* FindScene(int handle) const;
    void ProcessPendingScenes();
    int targetSceneForNewObjects() const { return buildingScene ? buildingScene : activeScene; }

private:
    // Guard for the calls made per component: no std::function to build.
    template <class F>
    static void Guarded(const Object* where, const char* what, F&& fn) {
        try {
            fn();
        } catch (...) {
            LogGuarded(where, what);
        }
    }
    static void LogGuarded(const Object* where, const char* what);
    void UpdateBehaviour(Behaviour* b);
    void Broadcast(const std::function<void(Behaviour*)>& fn);
    void CollectRunning(std::vector<Ref<Behaviour>>& out) const;
    void DestroyGameObject(GameObject* go);
    void DestroyComponent(Component* c);
    void CollectSubtree(GameObject* go, std::vector<GameObject*>& out) const;
    void UnloadSceneNow(int handle);
    void LoadSceneNow(const SceneEntry& entry, LoadSceneMode mode);

    // Owned objects; each knows its slot, so adoption and removal need no lookup.
    std::vector<std::unique_ptr<GameObject>> objects_;
    bool Owns(const GameObject* go) const;
    void Release(GameObject* go);
    std::vector<GameObject*> roots_;
    std::vector<Ref<Behaviour>> pendingStarts_;
    struct PendingDestroy {
        Ref<Object> target;
        double due;
        std::uint64_t frame;
    };
    std::vector<PendingDestroy> pendingDestroys_;
    std::vector<Ref<Behaviour>> running_;  // snapshot for this frame's Update and LateUpdate
    Routines routines_;
    std::uint64_t frame_ = 0;
    bool clearing_ = false;
};

}  // namespace Engine
