#pragma once

#include <memory>
#include <string>

#include "engine/core/Ref.h"
#include "player/assets/AssetsManager.h"
#include "player/audio/GlobalAudio.h"
#include "player/actions/BaseAction.h"

namespace Engine {
class AudioClip;
class AudioSource;
class GameObject;
}  // namespace Engine

namespace ZozuVeradi::Actions {

struct AudioSettings {
    bool loop = false;
    bool singleton = false;
    bool global = false;
    std::string tag;
    // In the book's language when the data has one for it.
    std::string audioKey;

    static AudioSettings Read(const MapPtr& data, const BaseAction& owner);
    bool operator==(const AudioSettings&) const = default;
};

// Plays a sound of the book: through the target node's audio component when it has one,
// else on a source of its own under the scene, or with "global" as the project's one track
// that goes on across pages. A sound whose tag is off plays paused until the tag comes on.
// Completes when the sound has played to its end.
class AudioAction : public ActionOf<AudioAction, AudioSettings> {
public:
    AudioAction();
    ~AudioAction() override;

    void StopPlaying() override;
    void Start() override;
    void Stop() override;
    void ResetAction() override;
    void Pause() override;
    void Unpause() override;
    void Update() override;

    float Volume() const { return volume; }
    void SetVolume(float value);
    void OnTagStateChange(const std::string& changedTag, bool value);
    void PauseAudio();
    void UnpauseAudio();
    // The project's global track holder, made under the project on first use.
    GlobalAudio* globalAudio();
    // The holder when the project has one already (never makes one).
    GlobalAudio* ExistingGlobalAudio() const;

    std::shared_ptr<Engine::AudioClip> audioClip;
    Engine::Ref<Engine::AudioSource> audioSource;
    bool playing = false;
    bool paused = false;
    bool hwPlaying = false;
    Engine::Ref<Node> audioNode;
    Engine::Ref<Engine::GameObject> audioGo;
    Engine::Ref<GlobalAudio::SubAudio> globalSubAudio;
    float volume = 1.0f;

protected:
    // Subscribes to the clip and, unless global, to the audio tags.
    void Subscribe() override;

private:
    IAudioManager* Manager() const { return context->audio.Get(); }
    bool TagOn() const;
    float TagVolume() const;
    // The target's audio-component source, else the own source (with a clip); null otherwise.
    Engine::AudioSource* PlayingSource() const;
    void OnClip(const std::shared_ptr<Engine::AudioClip>& clip);

    AssetsManager::CallbackPtr clipRegister_;
    Engine::Ref<AssetsManager> assets_;
};

}  // namespace ZozuVeradi::Actions
