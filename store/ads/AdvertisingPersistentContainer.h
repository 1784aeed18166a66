#pragma once

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"

namespace NuvoraCore::Advertising {

// Keeps exactly one object of its kind alive across scene loads: a later copy destroys its
// own object.
class AdvertisingPersistentContainer : public Engine::Behaviour {
public:
    static Engine::Ref<AdvertisingPersistentContainer> _instance;

    void Awake() override;
};

} // namespace NuvoraCore::Advertising
