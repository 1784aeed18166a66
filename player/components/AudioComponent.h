#pragma once

#include <memory>
#include <string>

#include "engine/core/Ref.h"
#include "player/assets/AssetsManager.h"
#include "player/components/BaseComponent.h"

namespace Engine {
class AudioClip;
class AudioSource;
}  // namespace Engine

namespace ZozuVeradi::Components {

// What a node's sound reads from its table.
struct AudioSettings {
    float volume = 1.0f;
    float pitch = 1.0f;
    // The "key" of the component's own table, whatever the locale.
    std::string audioKey;
    // The clip's key for the locale: the locale's own table wins, then "default", then audioKey.
    std::string clipKey;

    static AudioSettings Read(const MapPtr& data, const BaseComponent& owner);
    bool operator==(const AudioSettings&) const = default;
};

// A node's own sound: one audio source on the node's object, its clip picked per locale
// from the book's assets. Keeps a playback clock of its own that runs on unscaled frame time
// while the source plays and leaves out time the application spent paused; GetTime reports
// the source's position held within that clock, which is what the karaoke highlight follows.
class AudioComponent : public ComponentOf<AudioComponent, AudioSettings> {
public:
    // The farthest the reported position may lag behind the clock.
    static constexpr float kMaxLag = 0.5f;

    AudioComponent();
    ~AudioComponent() override;

    void Reset() override;

    // Restarts the clip from 0 with that loop flag and volume factor.
    void Play(bool loop, float volume);
    void Play(bool loop) { Play(loop, volume); }
    void Stop();
    void Pause();
    void UnPause();

    // The source's position, never later than the clock and never more than kMaxLag earlier.
    float GetTime() const;
    const std::string& GetAudioKey() const { return audioKey; }

    bool IsPlaying() const { return isPlaying_; }
    void SetIsPlaying(bool value) { isPlaying_ = value; }
    bool IsPaused() const { return isPaused_; }
    void SetIsPaused(bool value) { isPaused_ = value; }

    // The key the clip was chosen by for the current locale (empty without one).
    const std::string& ClipKey() const { return clipKey; }

    void Update() override;
    void OnApplicationPause(bool paused) override;
    void OnDestroy() override;

    Engine::Ref<Engine::AudioSource> audioSource;
    // Seconds of playback since the last Play.
    float time = 0.0f;
    // Length of the last application pause still to be taken off the clock.
    float pauseTime = 0.0f;
    float applicationPausedTime = 0.0f;

protected:
    // The source on the node's object and the clip's subscription.
    void Prepare() override;

private:
    // The audio manager's volume for the tag of this component's scene object.
    float TagVolume() const;
    void OnClip(const std::shared_ptr<Engine::AudioClip>& clip);

    bool isPlaying_ = false;
    bool isPaused_ = false;
    AssetsManager::CallbackPtr clipRegister_;
    Engine::Ref<AssetsManager> assets_;
};

}  // namespace ZozuVeradi::Components
