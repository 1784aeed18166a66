#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/core/EngineScene.h"
#include "engine/core/Event.h"

namespace Engine {

enum class LoadSceneMode { Single, Additive };

// Engine scenes: a registry of scenes built by C++ functions, registered by name and build
// index. Loads and unloads are queued and carried out at the beginning of the next frame;
// the objects a build function creates belong to the scene being loaded. A single load
// destroys every root object that was not kept with DontDestroyOnLoad.
// Before any load there is one untitled start scene, which is the active scene.
class SceneManager {
public:
    using Builder = std::function<void()>;

    // Replaces an earlier registration of the same name or index.
    static void RegisterScene(std::string name, int buildIndex, Builder build);
    static int sceneCountInBuildSettings();

    // False (with a logged error) for unknown scenes.
    static bool LoadScene(std::string_view name, LoadSceneMode mode = LoadSceneMode::Single);
    static bool LoadScene(int buildIndex, LoadSceneMode mode = LoadSceneMode::Single);
    static bool UnloadScene(std::string_view name);
    static bool UnloadScene(int buildIndex);
    static bool UnloadScene(EngineScene scene);
    // Carries out queued loads and unloads now (the App does this at the start of a frame).
    static void ProcessPending();

    static EngineScene GetActiveScene();
    static bool SetActiveScene(EngineScene scene);
    static int sceneCount();
    static EngineScene GetSceneAt(int index);
    // A loaded scene by name, else an invalid handle.
    static EngineScene GetSceneByName(std::string_view name);
    static EngineScene GetSceneByBuildIndex(int buildIndex);

    static Event<EngineScene, LoadSceneMode>& sceneLoaded();
    static Event<EngineScene>& sceneUnloaded();
    static Event<EngineScene, EngineScene>& activeSceneChanged();
};

}  // namespace Engine
