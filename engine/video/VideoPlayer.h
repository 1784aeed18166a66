#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"

namespace Engine {

class AudioClip;
class AudioSource;
class Texture2D;
class VideoAudioStream;
class VideoClip;
class VideoDecoder;

enum class VideoSource { VideoClip, Url };
enum class VideoAudioOutputMode { None, AudioSource };

// Plays a video file into a Texture2D (RGBA32), one frame at a time at the file's frame
// rate, following the engine clock (unscaled frame time). The sound track plays through an
// AudioSource: the one set as target, else one the player adds to its object. Decoding runs
// in Update, so the player plays only while enabled on an active object.
class VideoPlayer : public Behaviour {
public:
    VideoPlayer();
    // Copies the settings, not the playback.
    VideoPlayer(const VideoPlayer& other);
    ~VideoPlayer() override;
    ENGINE_CLONEABLE(VideoPlayer)

    VideoSource source() const { return source_; }
    void SetSource(VideoSource source);
    // A local path or "file://" URL; also selects VideoSource::Url.
    const std::string& url() const { return url_; }
    void SetUrl(std::string url);
    // Also selects VideoSource::VideoClip.
    const std::shared_ptr<VideoClip>& clip() const { return clip_; }
    void SetClip(std::shared_ptr<VideoClip> clip);

    // On by default: plays when it becomes enabled on an active object.
    bool playOnAwake() const { return playOnAwake_; }
    void SetPlayOnAwake(bool value) { playOnAwake_ = value; }
    bool isLooping() const { return looping_; }
    void SetLooping(bool value) { looping_ = value; }

    VideoAudioOutputMode audioOutputMode() const { return audioMode_; }
    void SetAudioOutputMode(VideoAudioOutputMode mode) { audioMode_ = mode; }
    AudioSource* GetTargetAudioSource() const { return target_.Get(); }
    void SetTargetAudioSource(AudioSource* source) { target_ = source; }

    // Opens the file and shows its first frame; prepareCompleted is raised on success,
    // errorReceived on failure (isPrepared stays false).
    void Prepare();
    bool isPrepared() const { return prepared_; }
    // Prepares first when needed, then plays from the current time.
    void Play();
    void Pause();
    // Stops, frees the decoder and goes back to the start (the texture keeps the last frame).
    void Stop();
    bool isPlaying() const { return playing_; }
    bool isPaused() const { return prepared_ && !playing_; }

    // Seconds since the start of the video.
    double time() const { return time_; }
    // Index of the frame shown, -1 before the first.
    std::int64_t frame() const { return frame_; }
    std::uint64_t frameCount() const;
    double frameRate() const;
    double length() const;
    int width() const;
    int height() const;
    // The picture; null until prepared.
    const std::shared_ptr<Texture2D>& texture() const { return texture_; }

    Event<VideoPlayer*> prepareCompleted;
    // The end of the video was reached (before it starts again when looping).
    Event<VideoPlayer*> loopPointReached;
    Event<VideoPlayer*, const std::string&> errorReceived;

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    std::string ResolvePath(std::string* error) const;
    void Fail(const std::string& message);
    bool FetchNext();
    void ShowPending();
    void StartAudio();
    void ReleaseDecoder();

    VideoSource source_ = VideoSource::VideoClip;
    std::string url_;
    std::shared_ptr<VideoClip> clip_;
    bool playOnAwake_ = true;
    bool looping_ = false;
    VideoAudioOutputMode audioMode_ = VideoAudioOutputMode::AudioSource;
    Ref<AudioSource> target_;

    std::unique_ptr<VideoDecoder> decoder_;
    std::shared_ptr<VideoAudioStream> audioStream_;
    std::shared_ptr<AudioClip> audioClip_;
    Ref<AudioSource> audioSource_;
    std::shared_ptr<Texture2D> texture_;
    std::vector<std::uint8_t> pixels_;
    bool prepared_ = false;
    bool playing_ = false;
    bool havePending_ = false;
    bool ended_ = false;
    bool audioStarted_ = false;
    double pendingPts_ = 0.0;
    double lastPts_ = 0.0;
    double time_ = 0.0;
    std::int64_t frame_ = -1;
};

}  // namespace Engine
