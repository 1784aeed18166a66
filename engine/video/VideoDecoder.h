#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct AVFormatContext;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

namespace Engine {

// Decodes the video track of a local file frame by frame into RGBA pixels (FFmpeg).
// Only the "file" protocol is allowed, so a path can never make FFmpeg open anything else.
class VideoDecoder {
public:
    // Null (and *error set) when the file cannot be opened or has no decodable video.
    static std::unique_ptr<VideoDecoder> Open(const std::string& path, std::string* error);
    ~VideoDecoder();
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    double frameRate() const { return frameRate_; }
    // Seconds; 0 when the file does not say.
    double duration() const { return duration_; }
    std::int64_t frameCount() const { return frameCount_; }
    bool hasAudio() const { return hasAudio_; }

    // Decodes the next frame; false at the end of the track (or on a decoding error).
    // `pts` is its time in seconds from the start of the track.
    bool Next(double& pts);
    // The last decoded frame as RGBA32 rows from the bottom up (width * height * 4 bytes).
    void CopyRgba(std::vector<std::uint8_t>& out);
    // Back to the first frame.
    bool Rewind();

    // Opens `path` for reading with only the file protocol allowed.
    static int OpenInput(AVFormatContext** fmt, const std::string& path);
    static std::string ErrorText(int code);
    // Sends the next packet of `stream` to the decoder; at the end of the file it starts
    // draining instead. False when the decoder refuses the packet.
    static bool FeedNextPacket(AVFormatContext* fmt, AVCodecContext* codec, AVPacket* packet, int stream,
                               bool& draining);

private:
    VideoDecoder() = default;

    AVFormatContext* fmt_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    AVFrame* frame_ = nullptr;
    AVPacket* packet_ = nullptr;
    SwsContext* sws_ = nullptr;
    int stream_ = -1;
    int width_ = 0;
    int height_ = 0;
    double frameRate_ = 0.0;
    double duration_ = 0.0;
    double timeBase_ = 0.0;
    std::int64_t startPts_ = 0;
    std::int64_t frameCount_ = 0;
    std::int64_t decoded_ = 0;
    bool hasAudio_ = false;
    bool draining_ = false;
    bool haveFrame_ = false;
};

}  // namespace Engine
