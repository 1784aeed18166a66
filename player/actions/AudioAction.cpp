/*
 * Plays a sound by one of three routes: the project's shared GlobalAudio, the target node's
 * AudioComponent, or an AudioSource of the action's own, made at start for the clip that Subscribe
 * asked for. Start chooses the route. Local playback is polled by Update, which completes the
 * action when the source has ended; the global route completes through a callback instead. The
 * flags playing, paused and hwPlaying describe local playback only, and pausing, tag changes and
 * stopping all go through them.
 */
#include "player/actions/AudioAction.h"

#include <functional>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/math/Vector3.h"
#include "foundation/tween/Tween.h"
#include "player/tree/BookData.h"
#include "player/tree/Node.h"
#include "player/tree/Project.h"
#include "player/tree/Scene.h"
#include "player/components/AudioComponent.h"

namespace ZozuVeradi::Actions {

namespace {

Components::AudioComponent* AudioOf(Node* node) { return node ? node->Get<Components::AudioComponent>() : nullptr; }

}  // namespace

AudioAction::AudioAction() = default;

AudioAction::~AudioAction() {
    // The own source's object is a child of the scene's and goes with it.
    if (AssetsManager* assets = assets_.Get(); assets && clipRegister_) assets->UnRegister(clipRegister_);
}

// Without an audio manager a tag counts as switched on and, in TagVolume, as full volume, so
// sounds still play.
bool AudioAction::TagOn() const {
    IAudioManager* manager = Manager();
    return !manager || manager->Get(tag);
}

float AudioAction::TagVolume() const {
    IAudioManager* manager = Manager();
    return manager ? manager->VolumeByTag(tag) : 1.0f;
}

// The key for the current locale replaces the general one, but only when it is a string. With key
// "a" and an "fr" entry holding key "b", locale "fr" gives "b" and a locale without an entry keeps
// "a".
AudioSettings AudioSettings::Read(const MapPtr& data, const BaseAction& owner) {
    AudioSettings s;
    s.loop = BookData::Bool(data, "loop", false);
    s.singleton = BookData::Bool(data, "singleton", false);
    s.global = BookData::Bool(data, "global", false);
    s.tag = BookData::String(data, "tag");
    if (MapPtr audio = BookData::Map(data, "audio")) {
        s.audioKey = BookData::String(audio, "key");
        if (MapPtr locales = BookData::Map(audio, "locales"))
            if (MapPtr localized = BookData::Map(locales, owner.context->locale))
                if (BookData::IsString(localized, "key")) s.audioKey = BookData::String(localized, "key");
    }
    return s;
}

void AudioAction::Subscribe() {
    BaseAction::Subscribe();
    volume = 1.0f;

    Scene* s = scene.Get();
    AssetsManager* assets = context->assets.Get();
    if (assets && s && !audioKey.empty()) {
        assets_ = assets;
        // The callback holds the action weakly: a clip that arrives after the action has gone is
        // dropped, and the registration does not keep the action alive.
        std::weak_ptr<BaseAction> self = weak_from_this();
        AssetsManager::Subscriber subscriber;
        subscriber.identity = this;
        subscriber.owner = s;
        subscriber.scope = AssetsManager::GetScope(s);
        clipRegister_ = assets->Register<std::shared_ptr<Engine::AudioClip>>(
            subscriber, audioKey,
            std::function<void(std::shared_ptr<Engine::AudioClip>)>([self](std::shared_ptr<Engine::AudioClip> clip) {
                if (auto me = std::static_pointer_cast<AudioAction>(self.lock())) me->OnClip(clip);
            }));
    }

    // A global sound does not listen for its tag here; Start passes the tag to the holder instead.
    if (!global)
        if (auto* changed = Manager() ? Manager()->TagChanged() : nullptr) {
            std::weak_ptr<BaseAction> self = weak_from_this();
            changed->Add(life(), [self](const std::string& changedTag, bool value) {
                if (auto me = std::static_pointer_cast<AudioAction>(self.lock())) me->OnTagStateChange(changedTag, value);
            });
        }
}

// The clip may arrive at any time after Subscribe. Without a source it waits in audioClip for the
// next Start; a non-global Start before that, on a target without an AudioComponent, has nothing
// to play and completes at once.
void AudioAction::OnClip(const std::shared_ptr<Engine::AudioClip>& clip) {
    audioClip = clip;
    if (Engine::AudioSource* source = audioSource.Get()) source->SetClip(clip);
}

// Looks the holder up without creating it, so that Stop does not make one just to silence it.
GlobalAudio* AudioAction::ExistingGlobalAudio() const {
    Project* proj = project.Get();
    if (!proj) return nullptr;
    Engine::Transform* holder = proj->transform()->Find("GlobalAudio");
    return holder ? holder->gameObject()->GetComponent<GlobalAudio>() : nullptr;
}

// Creates the holder on first use as a child of the project. Later calls find it by the object
// name, so the name here must match the one in ExistingGlobalAudio.
GlobalAudio* AudioAction::globalAudio() {
    Project* proj = project.Get();
    if (!proj) return nullptr;
    if (GlobalAudio* existing = ExistingGlobalAudio()) return existing;
    Engine::GameObject* go = Engine::GameObject::Create("GlobalAudio", proj->transform());
    go->transform()->SetLocalPosition(Engine::Vector3::zero);
    go->transform()->SetLocalScale(Engine::Vector3::one);
    auto* holder = go->AddComponent<GlobalAudio>();
    holder->player = player;
    holder->Initialize();
    return holder;
}

// The value is kept even while nothing plays, and the next Start uses it. While playing, the
// sources get it times the tag's volume: 0.5 under a tag at 0.8 gives 0.4.
void AudioAction::SetVolume(float value) {
    if (value == volume) return;
    volume = value;
    const float level = value * TagVolume();
    if (playing) {
        if (Engine::AudioSource* own = audioSource.Get()) own->SetVolume(level);
        if (Components::AudioComponent* component = AudioOf(targetNode.Get()))
            if (Engine::AudioSource* source = component->audioSource.Get()) source->SetVolume(level);
    }
    if (GlobalAudio::SubAudio* track = globalSubAudio.Get(); track && track->IsPlaying()) track->SetVolume(level);
}

void AudioAction::Start() {
    Scene* s = scene.Get();
    // Singleton actions of a scene silence each other; actions without the flag play on.
    if (singleton && s) {
        // A copy: stopping fires relations that may change the scene's list.
        const std::vector<Scene::ActionPtr> others = s->allSceneActions;
        for (const Scene::ActionPtr& other : others) {
            auto* audio = dynamic_cast<AudioAction*>(other.get());
            if (audio && audio != this && audio->singleton) audio->Stop();
        }
    }

    Node* target = targetNode.Get();
    Components::AudioComponent* component = AudioOf(target);

    if (global) {
        std::string key = audioKey;
        float pitch = 1.0f;
        float componentVolume = 1.0f;
        // The component's key and pitch replace the action's own, while the volumes multiply: 0.5
        // on the component and 0.6 here give 0.3.
        if (component) {
            key = component->audioKey;
            pitch = component->pitch;
            componentVolume = component->volume;
        }
        if (!key.empty())
            if (GlobalAudio* holder = globalAudio()) {
                std::weak_ptr<BaseAction> self = weak_from_this();
                globalSubAudio = holder->Play(key, loop, componentVolume * volume, pitch, tag, [self] {
                    if (auto me = self.lock()) me->Complete();
                });
            }
        InvokeRelations("Start");
        // Leaves with playing still unset, so Update and the pause methods pass over a global
        // sound.
        return;
    }

    // A target with an AudioComponent takes precedence over the action's own clip. The node is
    // remembered because StopPlaying has to stop this one, even if the target changes later.
    if (component) {
        audioNode = target;
        component->Play(loop, volume);
        hwPlaying = false;
        playing = true;
    } else if (audioClip) {
        // A source left from an earlier start is used again and rewound; a new one is made only
        // when there is none.
        Engine::AudioSource* source = audioSource.Get();
        if (source) {
            source->Stop();
        } else if (s) {
            Engine::GameObject* go = Engine::GameObject::Create("audio", s->transform());
            source = go->AddComponent<Engine::AudioSource>();
            source->SetPlayOnAwake(false);
            source->SetOutputAudioMixerGroup(s->type == Scene::Type::Popup ? context->popupAudioGroup
                                                                           : context->sceneAudioGroup);
            audioGo = go;
            audioSource = source;
        }
        if (source) {
            source->SetClip(audioClip);
            source->SetLoop(loop);
            source->SetTime(0.0f);
            source->SetVolume(volume * TagVolume());
            source->Play();
            hwPlaying = false;
            playing = true;
        }
    }

    // Cleared before the checks below, since PauseAudio does nothing while the flag is set and a
    // leftover from an earlier run would let the new sound play on.
    paused = false;
    // With the tag off the sound is started and then held at once, so that it can go on when the
    // tag is switched on again.
    if (!TagOn()) OnTagStateChange(tag, false);
    else if (s && s->IsPaused()) PauseAudio();

    // Decided before "Start" fires: a relation that stops this action meanwhile must not
    // turn into a completion.
    const bool nothingToPlay = !playing;
    InvokeRelations("Start");
    if (nothingToPlay) Complete();
}

Engine::AudioSource* AudioAction::PlayingSource() const {
    if (Components::AudioComponent* component = AudioOf(targetNode.Get()))
        if (Engine::AudioSource* source = component->audioSource.Get()) return source;
    Engine::AudioSource* own = audioSource.Get();
    return (audioClip && own) ? own : nullptr;
}

void AudioAction::Update() {
    // A held source must not be taken for one that has ended.
    if (!playing || paused) return;
    Engine::AudioSource* source = PlayingSource();
    if (!source) return;
    const bool sourcePlaying = source->isPlaying();
    const float position = source->time();
    // Remembers that the source was once seen running past position 0, which tells a finished
    // sound from one that has not begun.
    if (sourcePlaying && position != 0.0f) hwPlaying = true;
    const auto& clip = source->clip();
    // A 2 s clip that reports not playing at position 0 is still waited for. Once it has been seen
    // at, say, 0.3 s, the next report of not playing counts as its end. A missing or zero-length
    // clip is not waited for.
    const bool notStartedYet = clip && clip->length() > 0.0f && !hwPlaying && position == 0.0f;
    if (sourcePlaying || notStartedYet) return;
    // The flags are cleared before Complete, so that a start made from there is not undone
    // afterwards.
    hwPlaying = false;
    playing = false;
    Complete();
}

void AudioAction::OnTagStateChange(const std::string& changedTag, bool value) {
    Scene* s = scene.Get();
    // A paused scene comes first: whatever tag changed, and even if it went on, the sound stays
    // held.
    if (s && s->IsPaused()) {
        PauseAudio();
        return;
    }
    if (!playing || changedTag != tag) return;
    if (value) UnpauseAudio();
    else PauseAudio();
}

void AudioAction::PauseAudio() {
    if (!playing || paused) return;
    if (Components::AudioComponent* component = AudioOf(targetNode.Get())) {
        if (Engine::AudioSource* source = component->audioSource.Get()) source->Pause();
    } else if (Engine::AudioSource* own = audioSource.Get(); own && audioClip) {
        own->Pause();
    }
    paused = true;
}

void AudioAction::UnpauseAudio() {
    // Requires the tag to be on, so a sound held by its tag stays silent when the scene resumes.
    if (!playing || !paused || !TagOn()) return;
    if (Components::AudioComponent* component = AudioOf(targetNode.Get())) {
        if (Engine::AudioSource* source = component->audioSource.Get()) source->UnPause();
    } else if (Engine::AudioSource* own = audioSource.Get(); own && audioClip) {
        own->UnPause();
    }
    paused = false;
}

void AudioAction::Pause() {
    BaseAction::Pause();
    if (!global) PauseAudio();
}

void AudioAction::Unpause() {
    BaseAction::Unpause();
    if (!global) UnpauseAudio();
}

void AudioAction::Stop() {
    // Read before StopPlaying clears it; thus a second Stop in a row fires no "Stop" relations.
    const bool wasPlaying = playing;
    if (global)
        if (GlobalAudio* holder = ExistingGlobalAudio()) holder->Stop();
    StopPlaying();
    if (wasPlaying && !global) InvokeRelations("Stop");
}

void AudioAction::StopPlaying() {
    BaseAction::StopPlaying();
    hwPlaying = false;
    playing = false;
    paused = false;
    if (Node* n = audioNode.Get())
        if (Components::AudioComponent* component = AudioOf(n)) component->Stop();
    audioNode = nullptr;
    if (Engine::AudioSource* own = audioSource.Get()) {
        Tween::Stop(Tween::Key(own));
        // Destruction waits for the end of the frame; the sound must end now.
        own->Stop();
    }
    if (Engine::GameObject* go = audioGo.Get()) Engine::Destroy(go);
    // Both references are dropped now, so that a Start in the same frame makes a new source
    // instead of using the one about to be destroyed.
    audioGo = nullptr;
    audioSource = nullptr;
}

void AudioAction::ResetAction() {
    BaseAction::ResetAction();
    hwPlaying = false;
    playing = false;
    paused = false;
    // Assigned directly and not through SetVolume, so no source changes its level here.
    if (Components::AudioComponent* component = AudioOf(targetNode.Get())) volume = component->volume;
}

}  // namespace ZozuVeradi::Actions
