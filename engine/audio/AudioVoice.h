#pragma once

#include <deque>
#include <memory>
#include <vector>

namespace Engine {

class AudioClip;

// One playback of a clip on an OpenAL source: a whole clip plays from its buffer, a
// streamed one through a short queue of buffers refilled from the clip's reader by
// Service. The OpenAL source is held only while the voice plays or is paused.
class AudioVoice {
public:
    enum class State { Stopped, Playing, Paused };

    AudioVoice() = default;
    ~AudioVoice();
    AudioVoice(const AudioVoice&) = delete;
    AudioVoice& operator=(const AudioVoice&) = delete;

    // Starts `clip` at frame `start`. False (and stopped) when nothing can play.
    bool Start(std::shared_ptr<AudioClip> clip, int start, bool loop, float pitch, float gain);
    void Pause();
    void Resume();
    void Stop();
    // Moves a playing or paused voice to a frame of its clip.
    void Seek(int frame);

    void SetGain(float gain);
    void SetPitch(float pitch);
    void SetLoop(bool loop);

    // Refills a stream and notices the end of the clip. True when the voice ended now.
    bool Service();
    // Forgets the OpenAL objects without deleting them (the device is gone).
    void Drop();

    State state() const { return state_; }
    bool playing() const { return state_ == State::Playing; }
    bool active() const { return state_ != State::Stopped; }
    const std::shared_ptr<AudioClip>& clip() const { return clip_; }
    // Frame of the clip being heard; 0 when stopped.
    int position() const;

private:
    struct Queued {
        unsigned buffer;
        int start;
        int frames;
    };
    bool Acquire();
    void Release();
    void ResetStream(int frame);
    void FillQueue();
    int alState() const;

    std::shared_ptr<AudioClip> clip_;
    unsigned source_ = 0;
    // The device the OpenAL objects belong to; they are freed only while it is open.
    std::weak_ptr<void> device_;
    bool floatFormat_ = false;
    State state_ = State::Stopped;
    bool loop_ = false;
    bool streamed_ = false;
    float gain_ = 1.0f;
    float pitch_ = 1.0f;
    std::deque<Queued> queue_;
    std::vector<unsigned> spare_;
    int readPos_ = 0;
    bool streamEnd_ = false;
    std::vector<float> scratch_;
    std::vector<float> stereo_;
};

}  // namespace Engine
