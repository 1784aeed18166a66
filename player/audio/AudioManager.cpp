/*
 * Keeps an on/off switch per audio tag and two volumes, and plays one-shot sounds through
 * temporary sources on its own object. Initialize drops the switches and the onChange listeners
 * before it reads the stored volumes, so listeners have to subscribe after it. Switch changes go
 * out through onChange and volume changes through onAudioVolumeChange, and a call that changes
 * nothing raises neither.
 */
#include "player/audio/AudioManager.h"

#include <algorithm>
#include <cctype>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "foundation/tween/Tween.h"
#include "player/Player.h"
#include "player/PlayerStoreBinding.h"

namespace ZozuVeradi {

std::string AudioManager::NormalizeTag(const std::string& tag) {
    const auto isSpace = [](unsigned char c) { return std::isspace(c) != 0; };
    auto b = std::find_if_not(tag.begin(), tag.end(), isSpace);
    // The reverse search stops at the last non-space character and base() gives the position after
    // it. For " Tips " b is index 1 and e is index 5. For a tag of spaces only, b is the end and e
    // the beginning, so b < e fails and the result is empty.
    auto e = std::find_if_not(tag.rbegin(), tag.rend(), isSpace).base();
    std::string out = b < e ? std::string(b, e) : std::string();
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

AudioManager* AudioManager::Of(Player* player) {
    return player ? dynamic_cast<AudioManager*>(player->audioManager()) : nullptr;
}

bool AudioManager::IsOn(Player* player, const std::string& tag) {
    AudioManager* manager = Of(player);
    return manager ? manager->Get(tag) : true;
}

void AudioManager::Initialize() {
    state.clear();
    onChange.Clear();
    Player* p = player.Get();
    PlayerStoreBinding* binding = p ? p->setup.playerStoreBinding.Get() : nullptr;
    if (!binding) binding = PlayerStoreBinding::instance.Get();
    if (binding) {
        SetSoundFXVolume(binding->SoundFXVolume());
        SetMusicVolume(binding->MusicVolume());
    }
}

void AudioManager::SetSoundFXVolume(float value) {
    if (value == soundfxVolume) return;
    soundfxVolume = value;
    onAudioVolumeChange.Raise();
}

void AudioManager::SetMusicVolume(float value) {
    if (value == musicVolume) return;
    musicVolume = value;
    onAudioVolumeChange.Raise();
}

float AudioManager::VolumeByTag(const std::string& tag) const { return tag == "music" ? musicVolume : soundfxVolume; }

bool AudioManager::Get(const std::string& tag) const {
    if (tag.empty()) return true;
    auto it = state.find(NormalizeTag(tag));
    return it == state.end() || it->second;
}

void AudioManager::Set(const std::string& tag, bool on) {
    // An unset tag reads as on, so switching it on stores, saves and announces nothing.
    if (tag.empty() || Get(tag) == on) return;
    state[NormalizeTag(tag)] = on;
    if (Player* p = player.Get(); p && p->settings) p->settings->Set(kSettingsPrefix + tag, Value(on));
    onChange.Raise(tag, on);
    // The nested call passes false and neither branch acts on false, so the two tags cannot keep
    // switching each other.
    if (on && tag == "narration") Set("tips", false);
    else if (on && tag == "tips") Set("narration", false);
}

void AudioManager::RemoveAll() {
    Tween::Stop(Tween::TagList{kSoundShotTag});
    for (Engine::AudioSource* source : gameObject()->GetComponents<Engine::AudioSource>()) {
        source->SetClip(nullptr);
        Engine::Destroy(source);
    }
}

Engine::AudioSource* AudioManager::PlaySoundShot(const std::shared_ptr<Engine::AudioClip>& clip, float volume,
                                                 std::function<void()> onComplete) {
    if (!clip) return nullptr;
    auto* source = gameObject()->AddComponent<Engine::AudioSource>();
    source->SetPlayOnAwake(false);
    source->SetClip(clip);
    source->SetVolume(soundfxVolume * volume);
    source->Play();
    // onComplete runs before the source is destroyed and may itself remove it, so the source is
    // looked up again through this ref.
    Engine::Ref<Engine::AudioSource> ref(source);
    Tween::Delay(clip->length(),
                 [ref, onComplete = std::move(onComplete)] {
                     if (onComplete) onComplete();
                     if (Engine::AudioSource* s = ref.Get()) Engine::Destroy(s);
                 })
        ->Target(source)
        .Tags({kSoundShotTag})
        .Start();
    return source;
}

}  // namespace ZozuVeradi
