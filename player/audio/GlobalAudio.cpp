/*
 * Plays one global track at a time, each on a child object of its own. Play creates the track,
 * which registers for its clip and then asks for the load; OnClip starts the sound and the
 * fade-in. Stop fades out, and Finish then releases the clip and destroys the child. Because the
 * parent forgets a track as soon as it stops it, an old track can still be fading while the next
 * one loads. Tag switches reach the current track only.
 */
#include "player/audio/GlobalAudio.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/math/Vector3.h"
#include "foundation/tween/Tween.h"
#include "player/audio/AudioManager.h"
#include "player/Player.h"
#include "player/tree/Project.h"

namespace ZozuVeradi {

// ---- GlobalAudio ----

void GlobalAudio::Initialize() {
    AudioManager* manager = AudioManager::Of(player.Get());
    if (!manager) return;
    // Removing the earlier handler first keeps a repeated Initialize from handling each switch
    // twice. AudioManager::Initialize clears onChange, so it has to run before this method, or the
    // handler added here is lost.
    if (AudioManager* old = subscribedTo_.Get()) old->onChange.Remove(changeHandle_);
    changeHandle_ = manager->onChange.Add(this, &GlobalAudio::OnTagStateChange);
    subscribedTo_ = manager;
}

void GlobalAudio::OnDestroy() {
    if (AudioManager* manager = subscribedTo_.Get()) manager->onChange.Remove(changeHandle_);
    subscribedTo_ = nullptr;
    changeHandle_ = 0;
}

GlobalAudio::SubAudio* GlobalAudio::Play(const std::string& key, bool loop, float volume, float pitch,
                                         const std::string& tag, std::function<void()> onComplete) {
    // isPlaying becomes true only in OnClip, so asking again for a key whose clip is still awaited
    // replaces the waiting track. When the playing track is returned, the new volume, pitch and
    // onComplete are ignored.
    if (SubAudio* current = currentAudio.Get(); current && current->isPlaying && current->audioKey == key)
        return current;
    Stop();
    Engine::GameObject* go = Engine::GameObject::Create(key, transform());
    go->transform()->SetLocalPosition(Engine::Vector3::zero);
    go->transform()->SetLocalScale(Engine::Vector3::one);
    auto* track = go->AddComponent<SubAudio>();
    track->onComplete = std::move(onComplete);
    currentAudio = track;
    track->Play(player.Get(), key, loop, volume, pitch, tag);
    return track;
}

void GlobalAudio::Stop() {
    if (SubAudio* current = currentAudio.Get()) current->Stop();
    currentAudio = nullptr;
}

void GlobalAudio::OnTagStateChange(const std::string& tag, bool on) {
    SubAudio* current = currentAudio.Get();
    if (!current || current->audioTag != tag) return;
    // The flag is set even when no sound runs yet, because OnClip reads it to decide whether the
    // track starts paused.
    current->paused = !on;
    Engine::AudioSource* source = current->audioSource.Get();
    if (!source) return;
    if (on && !source->isPlaying()) source->UnPause();
    else if (!on && source->isPlaying()) source->Pause();
}

// ---- SubAudio ----

AssetsManager* GlobalAudio::SubAudio::Assets() const {
    Player* p = player.Get();
    return p ? p->assetsManager() : nullptr;
}

float GlobalAudio::SubAudio::Volume() const {
    Engine::AudioSource* source = audioSource.Get();
    return source ? source->volume() : 0.0f;
}

void GlobalAudio::SubAudio::SetVolume(float value) {
    if (Engine::AudioSource* source = audioSource.Get()) source->SetVolume(value);
}

void GlobalAudio::SubAudio::Play(Player* player_, const std::string& audioKey_, bool loop_, float volume,
                                 float pitch, const std::string& tag) {
    player = player_;
    audioKey = audioKey_;
    audioTag = tag;
    loop = loop_;
    // The tag picks the volume that scales the track: a volume of 0.5 under "music" with a music
    // volume of 0.8 gives a target of 0.4.
    AudioManager* manager = AudioManager::Of(player_);
    // Later volume changes do not reach a running track.
    targetVolume_ = volume * (manager ? manager->VolumeByTag(tag) : 1.0f);

    auto* source = gameObject()->AddComponent<Engine::AudioSource>();
    source->SetPlayOnAwake(false);
    // Silent at first, since the fade-in in OnClip starts from the source's volume at that moment.
    source->SetVolume(0.0f);
    source->SetLoop(loop);
    source->SetPitch(pitch);
    audioSource = source;
    paused = manager ? !manager->Get(tag) : false;

    AssetsManager* assets = Assets();
    Project* project = player_ ? player_->project() : nullptr;
    if (!assets || !project) return;
    // The project is the subscriber here, not this track, so the callback can outlive the track
    // and has to reach it through a ref. OnClip needs the source, the target volume and the paused
    // flag, which is why they are set above.
    Engine::Ref<SubAudio> self(this);
    assetRegister = assets->Register<std::shared_ptr<Engine::AudioClip>>(
        static_cast<Engine::Object*>(project), audioKey,
        std::function<void(std::shared_ptr<Engine::AudioClip>)>([self](std::shared_ptr<Engine::AudioClip> clip) {
            if (SubAudio* s = self.Get()) s->OnClip(clip);
        }));
    // Registering comes before loading, so the subscription is in place whenever the clip arrives.
    assets->Load(std::vector<std::string>{audioKey}, {});
}

void GlobalAudio::SubAudio::OnClip(const std::shared_ptr<Engine::AudioClip>& clip) {
    Engine::AudioSource* source = audioSource.Get();
    // A null clip means the content is gone, so the source lets go of it too.
    if (!clip) {
        if (source) source->SetClip(nullptr);
        return;
    }
    // A further delivery of the clip must not restart a track that is already playing.
    if (!source || isPlaying) return;
    isPlaying = true;
    source->SetClip(clip);
    source->Play();
    // Started and then paused, so that OnTagStateChange can resume it with UnPause once the tag is
    // on.
    if (paused) source->Pause();
    Engine::Ref<Engine::AudioSource> src(source);
    Tween::Value(kFadeTime)
        ->From(source->volume())
        .To(targetVolume_)
        .OnUpdate(std::function<void(float)>([src](float v) {
            if (Engine::AudioSource* s = src.Get()) s->SetVolume(v);
        }))
        .Target(this)
        .Start();
    if (!loop) {
        Engine::Ref<SubAudio> self(this);
        Tween::Delay(clip->length(),
                     [self] {
                         SubAudio* s = self.Get();
                         if (!s) return;
                         // Cleared before onComplete runs, so a callback that plays the same key
                         // again gets a new track instead of this finished one.
                         s->isPlaying = false;
                         if (s->onComplete) s->onComplete();
                         // onComplete may have destroyed this track, so the ref is read again
                         // before Stop.
                         if ((s = self.Get())) s->Stop();
                     })
            ->Target(this)
            .Start();
    }
}

void GlobalAudio::SubAudio::Stop() {
    // Ends the fade-in, which would work against the fade-out, and the end-of-clip delay, so a
    // track stopped early does not run onComplete.
    Tween::Stop(Tween::Key(this));
    Engine::AudioSource* source = audioSource.Get();
    Engine::Ref<Engine::AudioSource> src(source);
    Engine::Ref<SubAudio> self(this);
    // Starts from the volume reached so far: a track stopped at 0.3 during its fade-in goes from
    // 0.3 to 0 without a jump. Without a source it runs from 0 to 0, and Finish still follows.
    Tween::Value(kFadeTime)
        ->From(source ? source->volume() : 0.0f)
        .To(0.0f)
        .OnUpdate(std::function<void(float)>([src](float v) {
            if (Engine::AudioSource* s = src.Get()) s->SetVolume(v);
        }))
        .OnComplete([self] {
            if (SubAudio* s = self.Get()) s->Finish();
        })
        .Target(this)
        .Start();
}

void GlobalAudio::SubAudio::Finish() {
    isPlaying = false;
    if (Engine::AudioSource* source = audioSource.Get()) source->Stop();
    AssetsManager* assets = Assets();
    // The track's load run took one reference on its clip, and that is released here,
    // exactly once. Ending the subscription afterwards only stops the deliveries: releasing
    // again there would take a reference that belongs to another holder of the same clip
    // (a page or the project), destroying it under them.
    if (!audioKey.empty()) {
        if (assets) assets->Unload(std::vector<std::string>{audioKey});
        audioKey.clear();
    }
    if (assetRegister) {
        if (assets) assets->UnRegister(assetRegister);
        assetRegister = nullptr;
    }
    // Destroys the whole child object, and the audio source on it goes too.
    Engine::Destroy(gameObject());
}

void GlobalAudio::SubAudio::OnDestroy() {
    isPlaying = false;
    Tween::Stop(Tween::Key(this));
}

}  // namespace ZozuVeradi
