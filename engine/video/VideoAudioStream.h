#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

struct AVFormatContext;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwrContext;

namespace Engine {

class AudioClip;

// The sound track of a video file, decoded on demand into interleaved float samples (mono
// or stereo at the track's rate) for a streamed audio clip. It reads the file through its own
// demuxer, so it never competes with the picture for packets. Calls are serialised by a
// lock, as the clip's reader may be called from another thread than Close.
class VideoAudioStream {
public:
    // Null when the file has no decodable audio track.
    static std::shared_ptr<VideoAudioStream> Open(const std::string& path);
    ~VideoAudioStream();
    VideoAudioStream(const VideoAudioStream&) = delete;
    VideoAudioStream& operator=(const VideoAudioStream&) = delete;

    int channels() const { return channels_; }
    int sampleRate() const { return sampleRate_; }
    int lengthSamples() const { return lengthSamples_; }

    // Fills `data`; silence after the end.
    void Read(std::span<float> data);
    // Moves to a sample frame.
    void Seek(int frame);
    // Frees the decoder; later reads give silence.
    void Close();

    // A streamed clip fed by `stream`.
    static std::shared_ptr<AudioClip> MakeClip(const std::shared_ptr<VideoAudioStream>& stream,
                                               std::string name);

private:
    VideoAudioStream() = default;
    bool DecodeMore();
    void CloseLocked();

    std::mutex mutex_;
    AVFormatContext* fmt_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    SwrContext* swr_ = nullptr;
    int stream_ = -1;
    int channels_ = 0;
    int sampleRate_ = 0;
    int lengthSamples_ = 0;
    double timeBase_ = 0.0;
    std::int64_t startPts_ = 0;
    bool draining_ = false;
    bool ended_ = false;
    std::int64_t skipFrames_ = 0;  // decoded frames to drop after a seek
    std::vector<float> pending_;
    std::size_t pendingPos_ = 0;
};

}  // namespace Engine
