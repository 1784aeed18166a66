#pragma once

#include <string>
#include <vector>

namespace Engine {

class GameObject;

// Value handle of a loaded engine scene (a group of root objects loaded and unloaded
// together). Copies name the same scene; a handle of an unloaded scene is no longer valid.
class EngineScene {
public:
    EngineScene() = default;
    explicit EngineScene(int handle) : handle_(handle) {}

    int handle() const { return handle_; }
    bool IsValid() const;
    bool isLoaded() const { return IsValid(); }
    // Empty for an invalid handle.
    std::string name() const;
    // -1 for scenes not made from the registry (the start scene and the keep-alive scene).
    int buildIndex() const;
    std::vector<GameObject*> GetRootGameObjects() const;
    int rootCount() const;

    bool operator==(const EngineScene& o) const { return handle_ == o.handle_; }
    bool operator!=(const EngineScene& o) const { return handle_ != o.handle_; }

private:
    int handle_ = 0;
};

}  // namespace Engine
