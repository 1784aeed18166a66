/*
 * Plays one clip for a node and keeps a clock of its own beside the audio source's position.
 * Prepare creates the source and subscribes for the clip, which arrives through OnClip. Play,
 * Stop, Pause and UnPause drive the source and the clock's flags together, Update advances the
 * clock while the source plays, and GetTime combines clock and source into one position.
 */
#include "player/components/AudioComponent.h"

#include <algorithm>
#include <functional>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "player/tree/BookData.h"
#include "player/tree/Node.h"
#include "player/tree/Scene.h"

namespace ZozuVeradi::Components {

AudioComponent::AudioComponent() = default;
AudioComponent::~AudioComponent() = default;

float AudioComponent::TagVolume() const {
    // Without an audio manager the tag leaves the volume as it is.
    IAudioManager* manager = context->audio.Get();
    return manager ? manager->VolumeByTag(gameObject()->tag()) : 1.0f;
}

AudioSettings AudioSettings::Read(const MapPtr& data, const BaseComponent& owner) {
    AudioSettings out;
    out.volume = BookData::Float(data, "volume", 1.0f);
    out.pitch = BookData::Float(data, "pitch", 1.0f);
    out.audioKey = BookData::String(data, "key");
    const std::string& locale = owner.context->locale;
    // A table for the locale wins even when it has no "key": the clip key is then empty and
    // "default" is not tried.
    if (MapPtr localized = BookData::Map(data, locale)) out.clipKey = BookData::String(localized, "key");
    else if (MapPtr fallback = BookData::Map(data, "default")) out.clipKey = BookData::String(fallback, "key");
    else out.clipKey = out.audioKey;
    return out;
}

void AudioComponent::Prepare() {
    auto* source = gameObject()->AddComponent<Engine::AudioSource>();
    source->SetPlayOnAwake(false);
    source->SetPitch(pitch);
    Node* n = node.Get();
    Scene* s = n ? n->scene.Get() : nullptr;
    source->SetOutputAudioMixerGroup(s && s->type == Scene::Type::Popup ? context->popupAudioGroup
                                                                        : context->sceneAudioGroup);
    // Set before the subscription, because OnClip puts the clip on this source.
    audioSource = source;

    AssetsManager* assets = context->assets.Get();
    if (!assets) return;
    assets_ = assets;
    // The callback holds a Ref and not this, so a clip that arrives after the component is gone is
    // dropped.
    Engine::Ref<AudioComponent> self(this);
    clipRegister_ = assets->Register<std::shared_ptr<Engine::AudioClip>>(
        static_cast<Engine::Object*>(this), clipKey,
        std::function<void(std::shared_ptr<Engine::AudioClip>)>([self](std::shared_ptr<Engine::AudioClip> clip) {
            if (AudioComponent* c = self.Get()) c->OnClip(clip);
        }));
}

void AudioComponent::OnClip(const std::shared_ptr<Engine::AudioClip>& clip) {
    // A null clip stops playback and zeroes the clock before the source loses its clip; a new clip
    // is only set, not started.
    if (!clip) Stop();
    if (Engine::AudioSource* source = audioSource.Get()) source->SetClip(clip);
}

void AudioComponent::Reset() {
    BaseComponent::Reset();
    if (Engine::AudioSource* source = audioSource.Get()) {
        source->Stop();
        source->SetVolume(volume * TagVolume());
        source->SetPitch(pitch);
    }
    time = 0.0f;
    pauseTime = 0.0f;
    isPlaying_ = false;
    isPaused_ = false;
}

void AudioComponent::Play(bool loop, float v) {
    if (Engine::AudioSource* source = audioSource.Get()) {
        source->Stop();
        source->SetLoop(loop);
        source->SetTime(0.0f);
        // v replaces the volume setting and does not multiply it: a tag volume of 0.5 and a v of
        // 0.8 give 0.4. The one-argument Play passes the setting itself.
        source->SetVolume(TagVolume() * v);
        source->Play();
    }
    time = 0.0f;
    pauseTime = 0.0f;
    isPlaying_ = true;
    isPaused_ = false;
}

void AudioComponent::Stop() {
    if (Engine::AudioSource* source = audioSource.Get()) source->Stop();
    time = 0.0f;
    pauseTime = 0.0f;
    isPlaying_ = false;
    isPaused_ = false;
}

void AudioComponent::Pause() {
    if (Engine::AudioSource* source = audioSource.Get()) source->Pause();
    // isPlaying_ stays as it was; isPaused_ alone makes Update leave the clock still.
    isPaused_ = true;
}

void AudioComponent::UnPause() {
    if (Engine::AudioSource* source = audioSource.Get()) source->UnPause();
    isPaused_ = false;
}

float AudioComponent::GetTime() const {
    const Engine::AudioSource* source = audioSource.Get();
    const float position = source ? source->time() : 0.0f;
    // With the clock at 3.0, a source at 2.8 reports 2.8, one at 3.2 is held to 3.0 and one at 1.0
    // is raised to 2.5.
    return std::max(time - kMaxLag, std::min(time, position));
}

void AudioComponent::Update() {
    Engine::AudioSource* source = audioSource.Get();
    if (isPaused_ || !isPlaying_ || !source) return;
    if (source->isPlaying()) {
        float dt = Engine::Time::unscaledDeltaTime();
        // The frame that resumes after an application pause carries the pause in its step.
        if (pauseTime > 0.0f && dt >= pauseTime) {
            // After a pause of 5 s, a frame step of 5.02 adds only 0.02. A step shorter than the
            // pause counts whole and leaves pauseTime waiting for a later frame.
            dt -= pauseTime;
            pauseTime = 0.0f;
        }
        // Pitch turns frame time into clip time: at pitch 2, a step of 0.02 s is 0.04 s of the
        // clip.
        time += dt * source->pitch();
    } else if (!source->isPaused()) {
        // The clip ended. A source paused from outside (the audio action pauses it directly
        // when its sound category is switched off) keeps the narration going once resumed.
        isPlaying_ = false;
    }
}

void AudioComponent::OnApplicationPause(bool paused) {
    if (paused) applicationPausedTime = Engine::Time::realtimeSinceStartup();
    else pauseTime = Engine::Time::realtimeSinceStartup() - applicationPausedTime;
}

void AudioComponent::OnDestroy() {
    if (AssetsManager* assets = assets_.Get(); assets && clipRegister_) assets->UnRegister(clipRegister_);
    clipRegister_ = nullptr;
    BaseComponent::OnDestroy();
}

}  // namespace ZozuVeradi::Components
