#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/Object.h"

namespace Engine {

// A video file that a VideoPlayer can play, with the facts read from its header.
class VideoClip : public Object {
public:
    // Null (with a logged error) when the file cannot be opened as a video.
    static std::shared_ptr<VideoClip> Load(const std::string& path);

    const std::string& originalPath() const { return path_; }
    int width() const { return width_; }
    int height() const { return height_; }
    double frameRate() const { return frameRate_; }
    std::uint64_t frameCount() const { return frameCount_; }
    // Seconds.
    double length() const { return length_; }
    int audioTrackCount() const { return audioTracks_; }

private:
    std::string path_;
    int width_ = 0;
    int height_ = 0;
    double frameRate_ = 0.0;
    std::uint64_t frameCount_ = 0;
    double length_ = 0.0;
    int audioTracks_ = 0;
};

}  // namespace Engine
