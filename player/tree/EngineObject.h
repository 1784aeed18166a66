#pragma once

#include <cstdint>

#include "engine/core/Behaviour.h"

namespace ZozuVeradi {

// Marker on the root of an object that the engine-object component makes from a template;
// through SetRenderOrder the object takes its sorting orders and may advance the counter to
// claim further ones.
class EngineObject : public Engine::Behaviour {
public:
    ENGINE_CLONEABLE(EngineObject)

    virtual void SetRenderOrder(int32_t& renderOrder);
};

}  // namespace ZozuVeradi
