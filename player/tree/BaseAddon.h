#pragma once

#include "engine/core/Behaviour.h"

namespace ZozuVeradi {

class Scene;

// Base of add-ons that book content brings in as additive engine scenes: while enabled it
// is registered with the player and told whenever a scene prepares to play.
class BaseAddon : public Engine::Behaviour {
public:
    virtual void SceneInitialize(Scene* scene);

    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace ZozuVeradi
