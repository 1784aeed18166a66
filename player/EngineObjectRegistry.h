#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {
class GameObject;
class Transform;
}  // namespace Engine

namespace ZozuVeradi {

// A ready-made object of the app: what its factory prepared once (meshes, materials) and how
// to build a copy of it from those.
class EngineObjectTemplate {
public:
    using Build = std::function<Engine::GameObject*(Engine::Transform* parent)>;

    EngineObjectTemplate(std::string path, Build build);

    const std::string& path() const { return path_; }
    // A new copy under `parent` (null: a root object); null when the build makes nothing.
    Engine::GameObject* Instantiate(Engine::Transform* parent) const;

private:
    std::string path_;
    Build build_;
};

// The app's engine-made object templates, by resource path ("ZozuVeradi/EngineObjects/" +
// name). The factories are code, registered at start-up for the whole process; a template is
// made by its factory when it is first loaded in an App and kept there until UnloadUnused finds
// that nobody else holds it.
class EngineObjectRegistry {
public:
    static constexpr std::string_view kFolder = "ZozuVeradi/EngineObjects/";

    using Factory = std::function<std::shared_ptr<EngineObjectTemplate>()>;

    // Replaces an earlier factory of the path. Templates already loaded stay as they are.
    static void Register(std::string path, Factory factory);
    static void Unregister(std::string_view path);
    static bool IsRegistered(std::string_view path);
    static std::vector<std::string> Paths();

    // The template at `path`, loaded in the current App; null for a path without factory, a
    // factory that makes nothing, or no App.
    static std::shared_ptr<const EngineObjectTemplate> Load(std::string_view path);
    // Forgets the loaded templates that nobody holds any more, so that what they prepared is
    // released; returns how many went.
    static int UnloadUnused();
    // Templates loaded in the current App.
    static int LoadedCount();
    static bool IsLoaded(std::string_view path);
};

}  // namespace ZozuVeradi
