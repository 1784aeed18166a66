/*
 * Keeps two tables: the factories by path, one for the whole process, and the templates they made,
 * one table for each App. Load joins the two: it answers from the current App's table and on a
 * miss runs the factory and stores the result. Registering needs no App, while loading and
 * unloading work on whichever App is current.
 */
#include "player/EngineObjectRegistry.h"

#include <algorithm>
#include <map>
#include <utility>

#include "engine/core/App.h"
#include "engine/core/Log.h"

namespace ZozuVeradi {

namespace {

// A function-local static is built on first use, so start-up code in other files can register
// before this file's own globals would exist. The transparent comparator lets a string_view be
// looked up without making a string.
std::map<std::string, EngineObjectRegistry::Factory, std::less<>>& Factories() {
    static std::map<std::string, EngineObjectRegistry::Factory, std::less<>> factories;
    return factories;
}

// Loaded templates belong to an App: what they prepared (meshes, materials) lives with the
// App's renderer.
struct LoadedTemplates {
    std::map<std::string, std::shared_ptr<const EngineObjectTemplate>, std::less<>> byPath;
};

}  // namespace

EngineObjectTemplate::EngineObjectTemplate(std::string path, Build build)
    : path_(std::move(path)), build_(std::move(build)) {}

Engine::GameObject* EngineObjectTemplate::Instantiate(Engine::Transform* parent) const {
    return build_ ? build_(parent) : nullptr;
}

void EngineObjectRegistry::Register(std::string path, Factory factory) {
    Factories()[std::move(path)] = std::move(factory);
}

void EngineObjectRegistry::Unregister(std::string_view path) {
    auto it = Factories().find(path);
    if (it != Factories().end()) Factories().erase(it);
}

bool EngineObjectRegistry::IsRegistered(std::string_view path) {
    auto it = Factories().find(path);
    return it != Factories().end() && it->second;
}

std::vector<std::string> EngineObjectRegistry::Paths() {
    std::vector<std::string> out;
    for (const auto& [path, factory] : Factories())
        if (factory) out.push_back(path);
    return out;
}

std::shared_ptr<const EngineObjectTemplate> EngineObjectRegistry::Load(std::string_view path) {
    Engine::App* app = Engine::App::Current();
    if (!app) return nullptr;
    LoadedTemplates& loaded = app->Get<LoadedTemplates>();
    // The loaded table is asked first, so a template already made is still served after its
    // factory was replaced or unregistered.
    if (auto it = loaded.byPath.find(path); it != loaded.byPath.end()) return it->second;
    auto factory = Factories().find(path);
    if (factory == Factories().end() || !factory->second) return nullptr;
    std::shared_ptr<EngineObjectTemplate> made;
    try {
        made = factory->second();
    } catch (const std::exception& e) {
        Engine::Log::Error("Engine object template " + std::string(path) + " failed: " + e.what());
        return nullptr;
    }
    // A failure is not remembered: nothing is stored for the path, and the next Load runs the
    // factory again.
    if (!made) return nullptr;
    loaded.byPath.emplace(std::string(path), made);
    return made;
}

int EngineObjectRegistry::UnloadUnused() {
    Engine::App* app = Engine::App::Current();
    LoadedTemplates* loaded = app ? app->Find<LoadedTemplates>() : nullptr;
    if (!loaded) return 0;
    // The table itself holds one reference, so a count of 1 means no other holder. A template also
    // kept by one caller counts 2 and stays.
    return static_cast<int>(std::erase_if(loaded->byPath, [](const auto& entry) { return entry.second.use_count() == 1; }));
}

int EngineObjectRegistry::LoadedCount() {
    Engine::App* app = Engine::App::Current();
    LoadedTemplates* loaded = app ? app->Find<LoadedTemplates>() : nullptr;
    return loaded ? static_cast<int>(loaded->byPath.size()) : 0;
}

bool EngineObjectRegistry::IsLoaded(std::string_view path) {
    Engine::App* app = Engine::App::Current();
    LoadedTemplates* loaded = app ? app->Find<LoadedTemplates>() : nullptr;
    return loaded && loaded->byPath.find(path) != loaded->byPath.end();
}

}  // namespace ZozuVeradi
