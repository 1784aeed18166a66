#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "player/assets/AssetsManager.h"

namespace Engine {
class AudioSource;
}

namespace ZozuVeradi {

class AudioManager;
class Player;

// The project's one scene-independent track, which goes on across page switches. Each track
// is a SubAudio on a child object of its own; starting another track fades the current one
// out. The current track pauses while its audio tag is off.
class GlobalAudio : public Engine::Behaviour {
public:
    static constexpr float kFadeTime = 0.5f;

    class SubAudio;

    // Follows the audio manager's tag switches (until this object is destroyed).
    void Initialize();
    // The playing track when it plays `key` already (unchanged), else a new track that waits
    // for its clip and fades in; the previous track fades out.
    SubAudio* Play(const std::string& key, bool loop, float volume, float pitch, const std::string& tag,
                   std::function<void()> onComplete);
    // Fades the current track out and forgets it.
    void Stop();
    void OnTagStateChange(const std::string& tag, bool on);

    void OnDestroy() override;

    Engine::Ref<Player> player;
    Engine::Ref<SubAudio> currentAudio;

private:
    Engine::Ref<AudioManager> subscribedTo_;
    Engine::EventHandle changeHandle_ = 0;
};

// One global track: its clip is loaded in the project scope, it fades in over 0.5 s once the
// clip arrives and fades out over 0.5 s when stopped, then releases the clip and destroys its
// own object.
class GlobalAudio::SubAudio : public Engine::Behaviour {
public:
    void Play(Player* player, const std::string& audioKey, bool loop, float volume, float pitch,
              const std::string& tag);
    void Stop();
    bool IsPlaying() const { return isPlaying; }
    // The source's volume (0 without a source).
    float Volume() const;
    void SetVolume(float value);

    void OnDestroy() override;

    std::string audioKey;
    bool loop = false;
    std::string audioTag;
    Engine::Ref<Engine::AudioSource> audioSource;
    bool paused = false;
    std::function<void()> onComplete;
    Engine::Ref<Player> player;
    AssetsManager::CallbackPtr assetRegister;
    bool isPlaying = false;

private:
    void OnClip(const std::shared_ptr<Engine::AudioClip>& clip);
    void Finish();
    AssetsManager* Assets() const;

    float targetVolume_ = 0.0f;
};

}  // namespace ZozuVeradi
