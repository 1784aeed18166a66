/*
 * Plays one main clip on voice_ and any number of overlapping one-shots, each on its own voice.
 * Setters store a value and push it to the voices already running, and Service, which must be
 * called regularly, refreshes the gain, drops finished one-shots and reports the end of the main
 * clip. startFrame_ holds the position while the main voice is inactive; once it is active, the
 * voice's own position counts.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"

namespace Engine {

AudioSource::AudioSource() { Enlist(); }

// Without a current system the token stays empty and so counts as expired, which keeps the
// destructor from using system_.
void AudioSource::Enlist() {
    system_ = AudioSystem::Current();
    if (!system_) return;
    systemAlive_ = system_->lifeToken();
    system_->Register(this);
}

// Copies the settings but not the voices, the pending start position or the listeners of
// clipEnded, so the copy begins silent. It enlists itself because the system registers sources by
// address.
AudioSource::AudioSource(const AudioSource& other)
    : Behaviour(other),
      clip_(other.clip_),
      group_(other.group_),
      volume_(other.volume_),
      pitch_(other.pitch_),
      loop_(other.loop_),
      playOnAwake_(other.playOnAwake_),
      mute_(other.mute_) {
    Enlist();
}

AudioSource::~AudioSource() {
    // The token tells whether the system still exists; the raw pointer cannot.
    if (!systemAlive_.expired()) system_->Unregister(this);
    ReleaseVoices();
}

void AudioSource::SetClip(std::shared_ptr<AudioClip> clip) {
    // Setting the same clip again does not interrupt it.
    if (clip == clip_) return;
    voice_.Stop();
    // The stored position belonged to the old clip.
    startFrame_ = 0;
    clip_ = std::move(clip);
}

void AudioSource::SetVolume(float volume) {
    volume_ = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
    ApplyGain();
}

// Reaches running one-shots too; NaN becomes normal pitch, and no other limit is applied here.
void AudioSource::SetPitch(float pitch) {
    pitch_ = std::isnan(pitch) ? 1.0f : pitch;
    voice_.SetPitch(pitch_);
    for (auto& s : oneShots_) s.voice->SetPitch(pitch_);
}

void AudioSource::SetLoop(bool loop) {
    loop_ = loop;
    voice_.SetLoop(loop);
}

void AudioSource::SetMute(bool mute) {
    mute_ = mute;
    ApplyGain();
}

void AudioSource::SetOutputAudioMixerGroup(std::shared_ptr<AudioMixerGroup> group) {
    group_ = std::move(group);
    ApplyGain();
}

float AudioSource::Gain() const {
    if (mute_) return 0.0f;
    // Volume 0.5 in a group at -20 dB gives 0.5 * 0.1 = 0.05.
    return volume_ * (group_ ? group_->gain() : 1.0f);
}

void AudioSource::ApplyGain() {
    const float g = Gain();
    voice_.SetGain(g);
    // Each one-shot keeps the scale it was started with, so later volume changes preserve the
    // balance between them.
    for (auto& s : oneShots_) s.voice->SetGain(g * s.scale);
}

void AudioSource::Play() {
    if (!isActiveAndEnabled()) {
        Log::Warning("AudioSource: cannot play a disabled audio source ('" + name() + "')");
        return;
    }
    // The position is used up by one Play: the next one starts at 0 unless the time is set again.
    const int start = startFrame_;
    startFrame_ = 0;
    if (!clip_) {
        voice_.Stop();
        return;
    }
    voice_.Start(clip_, start, loop_, pitch_, Gain());
}

void AudioSource::Pause() {
    voice_.Pause();
    for (auto& s : oneShots_) s.voice->Pause();
}

void AudioSource::UnPause() {
    voice_.Resume();
    for (auto& s : oneShots_) s.voice->Resume();
}

void AudioSource::Stop() {
    voice_.Stop();
    oneShots_.clear();
    startFrame_ = 0;
}

void AudioSource::PlayOneShot(std::shared_ptr<AudioClip> clip, float volumeScale) {
    if (!clip) {
        Log::Warning("AudioSource: PlayOneShot without a clip");
        return;
    }
    if (!isActiveAndEnabled()) {
        Log::Warning("AudioSource: cannot play a disabled audio source ('" + name() + "')");
        return;
    }
    // Scales above 1 are allowed, unlike the source's own volume; negative ones become silence.
    const float scale = std::isnan(volumeScale) ? 1.0f : std::max(volumeScale, 0.0f);
    auto voice = std::make_unique<AudioVoice>();
    // A voice that fails to start is discarded here and never enters the list.
    if (voice->Start(std::move(clip), 0, false, pitch_, Gain() * scale))
        oneShots_.push_back({std::move(voice), scale});
}

bool AudioSource::isPlaying() const {
    if (voice_.playing()) return true;
    return std::any_of(oneShots_.begin(), oneShots_.end(),
                       [](const OneShot& s) { return s.voice->playing(); });
}

// Looks at the main voice only, although Pause also pauses the one-shots.
bool AudioSource::isPaused() const { return voice_.state() == AudioVoice::State::Paused; }

int AudioSource::timeSamples() const {
    return voice_.active() ? voice_.position() : startFrame_;
}

float AudioSource::time() const {
    // An active voice's own clip decides the rate, since its position counts that clip's frames.
    const AudioClip* c = voice_.active() ? voice_.clip().get() : clip_.get();
    if (!c || c->frequency() <= 0) return 0.0f;
    return static_cast<float>(static_cast<double>(timeSamples()) / c->frequency());
}

void AudioSource::SetTimeSamples(int samples) {
    const AudioClip* c = voice_.active() ? voice_.clip().get() : clip_.get();
    if (!c) return;
    // The last valid frame is samples - 1: a 1000-frame clip accepts 0 to 999, and an empty one
    // only 0.
    samples = std::clamp(samples, 0, std::max(c->samples() - 1, 0));
    if (voice_.active()) voice_.Seek(samples);
    else startFrame_ = samples;
}

void AudioSource::SetTime(float seconds) {
    const AudioClip* c = voice_.active() ? voice_.clip().get() : clip_.get();
    if (!c || std::isnan(seconds)) return;
    // Rounds to the nearest frame, so 0.5 s at 44,100 Hz is frame 22,050; SetTimeSamples then
    // applies the limits.
    SetTimeSamples(static_cast<int>(std::lround(static_cast<double>(seconds) * c->frequency())));
}

void AudioSource::Service() {
    // Mixer levels can change without notice to the source, so the gain is worked out again on
    // each pass.
    ApplyGain();
    std::erase_if(oneShots_, [](OneShot& s) {
        s.voice->Service();
        return !s.voice->active();
    });
    // Raised last, when the one-shot list is no longer being walked, because a listener may start
    // new sounds on this source. One-shots end without this event.
    if (voice_.Service()) clipEnded.Raise(this);
}

// Unlike Stop, leaves startFrame_ alone.
void AudioSource::ReleaseVoices() {
    voice_.Stop();
    oneShots_.clear();
}

// Compares against what each voice is playing, since a one-shot's clip may differ from clip_;
// clip_ itself stays assigned.
void AudioSource::StopClip(const AudioClip* clip) {
    if (voice_.clip().get() == clip) voice_.Stop();
    std::erase_if(oneShots_, [clip](const OneShot& s) { return s.voice->clip().get() == clip; });
}

void AudioSource::OnEnable() {
    // Starts from frame 0 and neither uses nor clears startFrame_.
    if (playOnAwake_ && clip_) voice_.Start(clip_, 0, loop_, pitch_, Gain());
}

// Stop also clears one-shots and the stored position, so nothing resumes when the source is
// enabled again.
void AudioSource::OnDisable() { Stop(); }

}  // namespace Engine
