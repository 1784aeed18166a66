/*
 * Plays one clip through one OpenAL source, either from the clip's whole buffer or through a short
 * queue of stream buffers that are reused in turn. Start takes a source and begins playback; after
 * that Service has to be called regularly, since it refills the queue and notices the end. Every
 * way of stopping by Stop, by a failed Start or by destruction goes through Release, which deletes
 * OpenAL objects only while the device that made them is open. The queue also records which clip
 * frames each buffer holds, which lets position turn an OpenAL offset into a clip frame.
 */
#include "engine/audio/AudioVoice.h"

#include <AL/al.h>
#include <AL/alext.h>

#include <algorithm>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"

namespace Engine {

namespace {
// A full queue holds 6 x 4096 = 24576 frames, about half a second of a 48 kHz clip at pitch 1 and
// half of that at pitch 2. A longer gap between two Service calls runs it dry.
constexpr int kStreamBufferFrames = 4096;
constexpr int kStreamBuffers = 6;

// The lower bound keeps the value above zero, so a pitch of 0 or below plays at a hundredth of the
// speed.
float ClampPitch(float pitch) { return std::clamp(pitch, 0.01f, 10.0f); }
}  // namespace

AudioVoice::~AudioVoice() { Release(); }

bool AudioVoice::Acquire() {
    if (source_ != 0) return true;
    // Opens the App's audio system on its first sound; without a context no source can be
    // made and that sound would be lost.
    if (!AudioSystem::Current()) return false;
    AudioSystem& system = AudioSystem::Get();
    // Get does not retry a failed open, so there may still be no context here when OpenAL could
    // not be started.
    if (!system.deviceOpen()) return false;
    // Clears an older error, so that the check below reports on alGenSources alone.
    alGetError();
    alGenSources(1, &source_);
    if (alGetError() != AL_NO_ERROR) {
        source_ = 0;
        Log::Warning("Audio: out of OpenAL sources, a sound is not played");
        return false;
    }
    // Every sound is heard as is: no position, distance or panning.
    alSourcei(source_, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(source_, AL_POSITION, 0.0f, 0.0f, 0.0f);
    alSourcef(source_, AL_ROLLOFF_FACTOR, 0.0f);
    alSourcef(source_, AL_MAX_GAIN, 16.0f);
    if (system.hasDirectChannels()) alSourcei(source_, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
    device_ = system.deviceToken();
    floatFormat_ = system.hasFloatFormat();
    return true;
}

void AudioVoice::Release() {
    // OpenAL refuses to delete a buffer that is still attached, so the source is stopped, detached
    // and deleted first. With an expired token the names are only forgotten: on a new device the
    // same numbers may belong to other objects. A whole clip's buffer is never in queue_ and stays
    // with the clip.
    if (source_ != 0 && !device_.expired()) {
        alSourceStop(source_);
        alSourcei(source_, AL_BUFFER, 0);
        alDeleteSources(1, &source_);
        for (const Queued& q : queue_) spare_.push_back(q.buffer);
        if (!spare_.empty()) alDeleteBuffers(static_cast<ALsizei>(spare_.size()), spare_.data());
    }
    source_ = 0;
    device_.reset();
    queue_.clear();
    spare_.clear();
}

void AudioVoice::Drop() {
    device_.reset();
    source_ = 0;
    queue_.clear();
    spare_.clear();
    state_ = State::Stopped;
    clip_.reset();
}

int AudioVoice::alState() const {
    if (source_ == 0) return AL_STOPPED;
    ALint s = AL_STOPPED;
    alGetSourcei(source_, AL_SOURCE_STATE, &s);
    return s;
}

bool AudioVoice::Start(std::shared_ptr<AudioClip> clip, int start, bool loop, float pitch, float gain) {
    // The parameter holds its own reference, so restarting with the voice's current clip survives
    // the reset of clip_ in Stop.
    Stop();
    if (!clip || !clip->loaded() || clip->samples() <= 0) return false;
    clip_ = std::move(clip);
    loop_ = loop;
    pitch_ = pitch;
    gain_ = gain;
    streamed_ = clip_->isStreamed();
    // The range is valid because samples() is above 0 here; a start of 1000 in a clip of 1000
    // frames becomes 999.
    start = std::clamp(start, 0, clip_->samples() - 1);
    if (!Acquire()) {
        clip_.reset();
        return false;
    }
    alSourcef(source_, AL_PITCH, ClampPitch(pitch_));
    alSourcef(source_, AL_GAIN, std::max(gain_, 0.0f));
    if (streamed_) {
        // A looping source would repeat its queue and never report buffers as processed, so
        // FillQueue does the looping of a stream.
        alSourcei(source_, AL_LOOPING, AL_FALSE);
        ResetStream(start);
        if (queue_.empty()) {
            Release();
            clip_.reset();
            return false;
        }
    } else {
        const unsigned buffer = clip_->buffer();
        if (buffer == 0) {
            Release();
            clip_.reset();
            return false;
        }
        alSourcei(source_, AL_BUFFER, static_cast<ALint>(buffer));
        alSourcei(source_, AL_LOOPING, loop_ ? AL_TRUE : AL_FALSE);
        alSourcei(source_, AL_SAMPLE_OFFSET, start);
    }
    alSourcePlay(source_);
    state_ = State::Playing;
    return true;
}

void AudioVoice::Pause() {
    if (state_ != State::Playing) return;
    alSourcePause(source_);
    state_ = State::Paused;
}

void AudioVoice::Resume() {
    if (state_ != State::Paused) return;
    alSourcePlay(source_);
    state_ = State::Playing;
}

void AudioVoice::Stop() {
    Release();
    state_ = State::Stopped;
    clip_.reset();
    readPos_ = 0;
    streamEnd_ = false;
}

void AudioVoice::Seek(int frame) {
    if (state_ == State::Stopped || !clip_) return;
    frame = std::clamp(frame, 0, std::max(clip_->samples() - 1, 0));
    if (!streamed_) {
        alSourcei(source_, AL_SAMPLE_OFFSET, frame);
        return;
    }
    // The queue can only be detached from a stopped source. A paused voice stays stopped on its
    // new queue, and Resume plays that from its first buffer.
    alSourceStop(source_);
    ResetStream(frame);
    if (state_ == State::Playing) alSourcePlay(source_);
}

void AudioVoice::SetGain(float gain) {
    gain_ = gain;
    if (source_ != 0) alSourcef(source_, AL_GAIN, std::max(gain, 0.0f));
}

void AudioVoice::SetPitch(float pitch) {
    pitch_ = pitch;
    if (source_ != 0) alSourcef(source_, AL_PITCH, ClampPitch(pitch));
}

void AudioVoice::SetLoop(bool loop) {
    loop_ = loop;
    if (source_ != 0 && !streamed_) alSourcei(source_, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    if (loop && streamed_ && streamEnd_) {
        // The end of the stream was reached but not yet heard: go on from the start.
        streamEnd_ = false;
        readPos_ = 0;
        clip_->SetStreamPosition(0);
    }
}

// Drops every queued buffer and queues fresh ones from `frame` (the source is not playing).
void AudioVoice::ResetStream(int frame) {
    // Detaches all queued buffers at once, played or not, so that FillQueue can take them again
    // from spare_.
    alSourcei(source_, AL_BUFFER, 0);
    for (const Queued& q : queue_) spare_.push_back(q.buffer);
    queue_.clear();
    readPos_ = frame;
    streamEnd_ = false;
    clip_->SetStreamPosition(frame);
    FillQueue();
}

// Tops up the queue from readPos_. No buffer spans the loop point: a looping clip of 10000 frames
// is queued as 4096, 4096 and 1808 frames, then from frame 0 again. Each Queued entry is therefore
// one unbroken range of the clip, as position needs.
void AudioVoice::FillQueue() {
    const int channels = clip_->channels();
    const int outChannels = std::min(channels, 2);
    while (static_cast<int>(queue_.size()) < kStreamBuffers && !streamEnd_) {
        if (readPos_ >= clip_->samples()) {
            if (!loop_) {
                streamEnd_ = true;
                break;
            }
            readPos_ = 0;
            clip_->SetStreamPosition(0);
        }
        const int frames = std::min(kStreamBufferFrames, clip_->samples() - readPos_);
        // Zeroed first, so that whatever the read does not fill is silence and not the previous
        // chunk.
        scratch_.assign(static_cast<std::size_t>(frames) * channels, 0.0f);
        clip_->ReadStream(scratch_);
        const float* src = scratch_.data();
        if (channels > 2) {
            stereo_.resize(static_cast<std::size_t>(frames) * 2);
            DownmixToStereo(scratch_, channels, stereo_);
            src = stereo_.data();
        }
        unsigned buffer = 0;
        if (!spare_.empty()) {
            buffer = spare_.back();
            spare_.pop_back();
        } else {
            alGetError();
            alGenBuffers(1, &buffer);
            if (alGetError() != AL_NO_ERROR) {
                Log::Error("Audio: no OpenAL buffer for a stream");
                // Ends the refill here; what is already queued still plays out, and Start fails if
                // that is nothing.
                streamEnd_ = true;
                break;
            }
        }
        const std::size_t count = static_cast<std::size_t>(frames) * outChannels;
        if (floatFormat_) {
            alBufferData(buffer, AudioClip::AlFormat(outChannels), src,
                         static_cast<ALsizei>(count * sizeof(float)), clip_->frequency());
        } else {
            // Without float support, 1.0 becomes 32767, 0.5 becomes 16383 and -1.0 becomes -32767.
            // The clamp keeps louder samples from overflowing the conversion.
            std::vector<std::int16_t> pcm(count);
            for (std::size_t i = 0; i < count; ++i)
                pcm[i] = static_cast<std::int16_t>(std::clamp(src[i], -1.0f, 1.0f) * 32767.0f);
            alBufferData(buffer, AudioClip::AlFormat(outChannels), pcm.data(),
                         static_cast<ALsizei>(count * sizeof(std::int16_t)), clip_->frequency());
        }
        alSourceQueueBuffers(source_, 1, &buffer);
        queue_.push_back({buffer, readPos_, frames});
        readPos_ += frames;
    }
}

bool AudioVoice::Service() {
    if (state_ != State::Playing) return false;
    if (!clip_ || !clip_->loaded()) {
        Stop();
        return true;
    }
    if (streamed_) {
        ALint processed = 0;
        alGetSourcei(source_, AL_BUFFERS_PROCESSED, &processed);
        while (processed-- > 0 && !queue_.empty()) {
            unsigned buffer = queue_.front().buffer;
            alSourceUnqueueBuffers(source_, 1, &buffer);
            spare_.push_back(buffer);
            queue_.pop_front();
        }
        // Refilling comes before the state check: a stopped source whose queue is still empty
        // afterwards has reached the end, while one with new buffers merely ran dry.
        FillQueue();
        if (alState() != AL_PLAYING) {
            if (queue_.empty()) {
                Stop();
                return true;
            }
            // Ran dry before the refill (a long frame): carry on.
            alSourcePlay(source_);
        }
        return false;
    }
    if (alState() != AL_PLAYING) {
        Stop();
        return true;
    }
    return false;
}

int AudioVoice::position() const {
    if (state_ == State::Stopped || source_ == 0 || !clip_) return 0;
    ALint offset = 0;
    alGetSourcei(source_, AL_SAMPLE_OFFSET, &offset);
    if (!streamed_) return std::clamp(offset, 0, std::max(clip_->samples() - 1, 0));
    // The offset counts from the head of the queue. With entries of 4096 frames from 4096, 1808
    // from 8192 and 4096 from 0, offset 5000 gives 8192 + 904 = 9096, and offset 6000 is past the
    // loop at frame 96.
    for (const Queued& q : queue_) {
        if (offset < q.frames) return q.start + offset;
        offset -= q.frames;
    }
    return 0;
}

}  // namespace Engine
