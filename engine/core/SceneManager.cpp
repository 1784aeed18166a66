/*
 * Passes scene requests to the current World, which holds the registry, the queue, the loaded
 * scenes, the active handle and the events. Load and unload requests are checked here at once, so
 * an unknown scene gives false, but they only join pendingScenes; ProcessPending has the world
 * carry them out in order. A scene must therefore be registered before it is asked for, and the
 * lookups find it only once the queue has run.
 */
#include "engine/core/SceneManager.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace Engine {

void SceneManager::RegisterScene(std::string name, int buildIndex, Builder build) {
    auto& reg = World::Current().registry;
    // One registration can displace two entries: after ("A", 0) and ("B", 1), registering ("A", 1)
    // leaves just the new one. Names and indices so stay unique, which the lookups by either rely
    // on.
    std::erase_if(reg, [&](const World::SceneEntry& e) { return e.name == name || e.buildIndex == buildIndex; });
    reg.push_back({std::move(name), buildIndex, std::move(build)});
}

int SceneManager::sceneCountInBuildSettings() { return static_cast<int>(World::Current().registry.size()); }

bool SceneManager::LoadScene(std::string_view name, LoadSceneMode mode) {
    World& w = World::Current();
    auto it = std::find_if(w.registry.begin(), w.registry.end(), [&](const auto& e) { return e.name == name; });
    if (it == w.registry.end()) {
        Log::Error("Scene \"" + std::string(name) + "\" cannot be loaded: it is not registered");
        return false;
    }
    // The handle is 0 because a scene gets its handle when the load runs. Name and index are
    // copied, since the registry may change before then.
    w.pendingScenes.push_back({World::PendingKind::Load, it->name, it->buildIndex, 0, mode});
    return true;
}

bool SceneManager::LoadScene(int buildIndex, LoadSceneMode mode) {
    World& w = World::Current();
    auto it = std::find_if(w.registry.begin(), w.registry.end(), [&](const auto& e) { return e.buildIndex == buildIndex; });
    if (it == w.registry.end()) {
        Log::Error("Scene with build index " + std::to_string(buildIndex) + " cannot be loaded: it is not registered");
        return false;
    }
    w.pendingScenes.push_back({World::PendingKind::Load, it->name, it->buildIndex, 0, mode});
    return true;
}

bool SceneManager::UnloadScene(std::string_view name) {
    EngineScene s = GetSceneByName(name);
    if (!s.IsValid()) {
        Log::Error("UnloadScene: no loaded scene named \"" + std::string(name) + "\"");
        return false;
    }
    return UnloadScene(s);
}

bool SceneManager::UnloadScene(int buildIndex) {
    EngineScene s = GetSceneByBuildIndex(buildIndex);
    if (!s.IsValid()) {
        Log::Error("UnloadScene: no loaded scene with build index " + std::to_string(buildIndex));
        return false;
    }
    return UnloadScene(s);
}

bool SceneManager::UnloadScene(EngineScene scene) {
    World& w = World::Current();
    const auto* rec = w.FindScene(scene.handle());
    // FindScene also knows the keep-alive scene, which is not in the list of loaded scenes and can
    // be neither unloaded nor made active.
    if (!rec || rec == &w.keepAlive) {
        Log::Error("UnloadScene: the scene is not loaded");
        return false;
    }
    // The handle picks out one record even when the same scene was loaded twice additively. The
    // mode is not read for unloads.
    w.pendingScenes.push_back({World::PendingKind::Unload, rec->name, rec->buildIndex, rec->handle, LoadSceneMode::Single});
    return true;
}

void SceneManager::ProcessPending() { World::Current().ProcessPendingScenes(); }

EngineScene SceneManager::GetActiveScene() { return EngineScene(World::Current().activeScene); }

bool SceneManager::SetActiveScene(EngineScene scene) {
    World& w = World::Current();
    const auto* rec = w.FindScene(scene.handle());
    if (!rec || rec == &w.keepAlive) {
        Log::Error("SetActiveScene: the scene is not loaded");
        return false;
    }
    if (w.activeScene == scene.handle()) return true;
    EngineScene previous(w.activeScene);
    // Stored before the event is raised, so a handler that asks for the active scene already gets
    // the new one.
    w.activeScene = scene.handle();
    w.activeSceneChanged.Raise(previous, scene);
    return true;
}

int SceneManager::sceneCount() { return static_cast<int>(World::Current().scenes.size()); }

EngineScene SceneManager::GetSceneAt(int index) {
    const auto& scenes = World::Current().scenes;
    if (index < 0 || index >= static_cast<int>(scenes.size())) return EngineScene();
    return EngineScene(scenes[static_cast<std::size_t>(index)].handle);
}

// The earliest loaded match wins when several loaded scenes share a name.
EngineScene SceneManager::GetSceneByName(std::string_view name) {
    for (const auto& s : World::Current().scenes)
        if (s.name == name) return EngineScene(s.handle);
    return EngineScene();
}

EngineScene SceneManager::GetSceneByBuildIndex(int buildIndex) {
    for (const auto& s : World::Current().scenes)
        if (s.buildIndex == buildIndex) return EngineScene(s.handle);
    return EngineScene();
}

Event<EngineScene, LoadSceneMode>& SceneManager::sceneLoaded() { return World::Current().sceneLoaded; }
Event<EngineScene>& SceneManager::sceneUnloaded() { return World::Current().sceneUnloaded; }
Event<EngineScene, EngineScene>& SceneManager::activeSceneChanged() { return World::Current().activeSceneChanged; }

}  // namespace Engine
