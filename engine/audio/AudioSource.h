#pragma once

#include <memory>
#include <vector>

#include "engine/audio/AudioVoice.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Event.h"

namespace Engine {

class AudioClip;
class AudioMixerGroup;
class AudioSystem;

// Plays audio clips on its game object. Sounds are not placed in space: every source is
// heard at its volume, scaled by its mixer group's volume. Playback follows the audio
// device (the engine clock on the memory renderer); the state seen here (isPlaying, time)
// is brought up to date once per frame by the audio system and at each call that changes it.
class AudioSource : public Behaviour {
public:
    AudioSource();
    // Copies the settings (clip, volume, pitch, loop, play on awake, mute, group), not the
    // playback.
    AudioSource(const AudioSource& other);
    ~AudioSource() override;
    ENGINE_CLONEABLE(AudioSource)

    const std::shared_ptr<AudioClip>& clip() const { return clip_; }
    // A different clip stops what the source plays.
    void SetClip(std::shared_ptr<AudioClip> clip);

    // 0..1.
    float volume() const { return volume_; }
    void SetVolume(float volume);
    float pitch() const { return pitch_; }
    void SetPitch(float pitch);
    bool loop() const { return loop_; }
    void SetLoop(bool loop);
    // On by default: the clip starts when the source becomes enabled on an active object.
    bool playOnAwake() const { return playOnAwake_; }
    void SetPlayOnAwake(bool value) { playOnAwake_ = value; }
    bool mute() const { return mute_; }
    void SetMute(bool mute);
    const std::shared_ptr<AudioMixerGroup>& outputAudioMixerGroup() const { return group_; }
    void SetOutputAudioMixerGroup(std::shared_ptr<AudioMixerGroup> group);

    // Starts the clip from the beginning (or from the time set while stopped).
    void Play();
    void Pause();
    void UnPause();
    // Stops the clip and every one-shot sound; the time goes back to 0.
    void Stop();
    // Plays `clip` once beside the source's own clip, at volume x volumeScale.
    void PlayOneShot(std::shared_ptr<AudioClip> clip, float volumeScale = 1.0f);

    // Playing (not paused) the clip or a one-shot sound.
    bool isPlaying() const;
    // The clip was paused while playing and has not been resumed or stopped since.
    bool isPaused() const;
    // Playback position of the clip in seconds / sample frames.
    float time() const;
    void SetTime(float seconds);
    int timeSamples() const;
    void SetTimeSamples(int samples);

    // Raised when the clip ends by itself (not on Stop); never for a looping clip.
    Event<AudioSource*> clipEnded;

    // ---- used by the audio system ----
    void Service();
    void ReleaseVoices();
    void StopClip(const AudioClip* clip);

    void OnEnable() override;
    void OnDisable() override;

private:
    float Gain() const;
    void ApplyGain();

    void Enlist();

    // The system the source is listed in, while it lives.
    AudioSystem* system_ = nullptr;
    std::weak_ptr<void> systemAlive_;
    std::shared_ptr<AudioClip> clip_;
    std::shared_ptr<AudioMixerGroup> group_;
    float volume_ = 1.0f;
    float pitch_ = 1.0f;
    bool loop_ = false;
    bool playOnAwake_ = true;
    bool mute_ = false;
    int startFrame_ = 0;
    AudioVoice voice_;
    struct OneShot {
        std::unique_ptr<AudioVoice> voice;
        float scale;
    };
    std::vector<OneShot> oneShots_;
};

}  // namespace Engine
