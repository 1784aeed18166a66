#pragma once

#include <memory>
#include <type_traits>

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/math/Vector3.h"

namespace Engine {
class AudioClip;
class AudioSource;
}  // namespace Engine

// Helpers every behaviour can use: one-shot sounds on the behaviour's own object, and copies
// of object templates placed under it.
class BehaviourExtensions {
public:
    // Plays `audioClip` once at `volume` (0..1) on the first audio source of the behaviour's
    // object that is not playing, adding a source (not playing on awake) when all are busy
    // or there is none. Sources are kept for later sounds. Null for a null clip.
    static Engine::AudioSource* PlaySound(Engine::Behaviour* self,
                                          std::shared_ptr<Engine::AudioClip> audioClip,
                                          float volume);

    // A copy of the template's object under the behaviour's transform, at its origin with no
    // rotation and unit scale; returns the copy's matching component.
    template <class T>
        requires std::is_base_of_v<Engine::Component, T>
    static T* CreateInstance(Engine::Behaviour* self, const T* templ) {
        if (!self || !templ) return nullptr;
        T* copy = Engine::Instantiate(templ, self->transform());
        if (!copy) return nullptr;
        Place(copy->transform());
        return copy;
    }

private:
    static void Place(Engine::Transform* t);
};
