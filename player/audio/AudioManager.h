#pragma once

#include <map>
#include <memory>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "player/PlayerServices.h"

namespace Engine {
class AudioClip;
class AudioSource;
}  // namespace Engine

namespace ZozuVeradi {

class Player;

// The book's sound switches: named audio tags ("narration", "tips", "music", "SoundFX" and
// whatever tags a book uses) that are on or off, the sound-effects and music volumes, and
// one-shot sounds played on the manager's own object. Sound parts ask Get before they play
// and follow onChange; the volumes scale what they play.
class AudioManager : public Engine::Behaviour, public IAudioManager {
public:
    static constexpr const char* kSoundShotTag = "audio-manager-sound-shots";
    static constexpr const char* kSettingsPrefix = "audio-manager-tag-";

    // Every tag on, every onChange subscriber dropped, volumes from the store binding.
    void Initialize() override;

    float SoundFXVolume() const override { return soundfxVolume; }
    void SetSoundFXVolume(float value) override;
    float MusicVolume() const { return musicVolume; }
    void SetMusicVolume(float value) override;
    // The music volume for the tag "music" (exact), else the sound-effects volume.
    float VolumeByTag(const std::string& tag) const override;

    // Whether the tag is on: an empty tag is, and so is a tag never set. Tags compare
    // trimmed and in lower case.
    bool Get(const std::string& tag) const override;
    Engine::Event<const std::string&, bool>* TagChanged() override { return &onChange; }
    // Switches a tag, saves it in the player's settings store and raises onChange with the
    // tag as given. Turning "narration" on turns "tips" off and the other way round.
    void Set(const std::string& tag, bool on) override;

    void RemoveEvents() override { onChange.Clear(); }
    // Stops the one-shot sounds (their completions never run) and destroys every audio
    // source on the manager's object.
    void RemoveAll() override;
    void StopSoundShots() override { RemoveAll(); }

    // Plays clip once on a new source at the sound-effects volume x volume; after the clip's
    // length runs onComplete and destroys the source. Null without a clip.
    Engine::AudioSource* PlaySoundShot(const std::shared_ptr<Engine::AudioClip>& clip, float volume,
                                       std::function<void()> onComplete = {});

    // The player's audio manager when it is this class; null otherwise.
    static AudioManager* Of(Player* player);
    // Whether the player's sounds of `tag` may play (true without an audio manager).
    static bool IsOn(Player* player, const std::string& tag);

    // The trimmed, lower-case form under which a tag's state is kept.
    static std::string NormalizeTag(const std::string& tag);

    Engine::Ref<Player> player;
    Engine::Event<const std::string&, bool> onChange;
    Engine::Event<> onAudioVolumeChange;
    float soundfxVolume = 1.0f;
    float musicVolume = 1.0f;
    std::map<std::string, bool> state;
};

}  // namespace ZozuVeradi
