/*
 * Picks or adds an audio source for a one-shot sound, and resets the local transform of the copies
 * that CreateInstance in the header passes to Place.
 */
#include "foundation/extensions/BehaviourExtensions.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"

Engine::AudioSource* BehaviourExtensions::PlaySound(Engine::Behaviour* self,
                                                    std::shared_ptr<Engine::AudioClip> audioClip,
                                                    float volume) {
    if (!audioClip || !self || !self->gameObject()) return nullptr;
    Engine::GameObject* go = self->gameObject();
    Engine::AudioSource* source = nullptr;
    for (Engine::AudioSource* s : go->GetComponents<Engine::AudioSource>()) {
        if (!s->isPlaying()) {
            source = s;
            break;
        }
    }
    if (!source) {
        source = go->AddComponent<Engine::AudioSource>();
        source->SetPlayOnAwake(false);
    }
    // A reused source still holds the last sound's clip and volume, so both are set before Play.
    source->SetClip(std::move(audioClip));
    source->SetVolume(volume);
    source->Play();
    return source;
}

// Clears whatever local offset, turn and scale the copy has under its parent.
void BehaviourExtensions::Place(Engine::Transform* t) {
    t->SetLocalPosition(Engine::Vector3(0.0f, 0.0f, 0.0f));
    t->SetLocalEulerAngles(Engine::Vector3(0.0f, 0.0f, 0.0f));
    t->SetLocalScale(Engine::Vector3(1.0f, 1.0f, 1.0f));
}
