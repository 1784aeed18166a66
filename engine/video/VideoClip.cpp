/*
 * Opens a video just long enough to copy its size, rate, length and audio presence into a clip;
 * the decoder is released on return, and the clip keeps the path.
 */
#include "engine/video/VideoClip.h"

#include <algorithm>
#include <filesystem>

#include "engine/core/Log.h"
#include "engine/video/VideoDecoder.h"

namespace Engine {

std::shared_ptr<VideoClip> VideoClip::Load(const std::string& path) {
    std::string error;
    auto decoder = VideoDecoder::Open(path, &error);
    if (!decoder) {
        Log::Error("VideoClip: '" + path + "': " + error);
        return nullptr;
    }
    auto clip = std::make_shared<VideoClip>();
    clip->SetName(std::filesystem::path(path).stem().string());
    clip->path_ = path;
    clip->width_ = decoder->width();
    clip->height_ = decoder->height();
    clip->frameRate_ = decoder->frameRate();
    // Clamped before the cast, as a negative count would wrap to a huge unsigned number.
    clip->frameCount_ = static_cast<std::uint64_t>(std::max<std::int64_t>(decoder->frameCount(), 0));
    clip->length_ = decoder->duration();
    clip->audioTracks_ = decoder->hasAudio() ? 1 : 0;
    return clip;
}

}  // namespace Engine
