/*
 * Looks its handle up in the current world on each query, so a scene that is not found gives an
 * empty name, index -1 and no roots.
 */
#include "engine/core/EngineScene.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace Engine {

bool EngineScene::IsValid() const { return World::Current().FindScene(handle_) != nullptr; }

std::string EngineScene::name() const {
    const auto* s = World::Current().FindScene(handle_);
    return s ? s->name : std::string();
}

int EngineScene::buildIndex() const {
    const auto* s = World::Current().FindScene(handle_);
    return s ? s->buildIndex : -1;
}

std::vector<GameObject*> EngineScene::GetRootGameObjects() const {
    std::vector<GameObject*> out;
    if (!IsValid()) return out;
    for (GameObject* g : World::Current().roots())
        if (g->scene().handle() == handle_) out.push_back(g);
    return out;
}

// Builds the whole list to count it, passing over the roots of every scene.
int EngineScene::rootCount() const { return static_cast<int>(GetRootGameObjects().size()); }

}  // namespace Engine
