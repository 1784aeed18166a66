#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Object.h"

namespace Engine {

class AudioSystem;

// A sound: either decoded whole into memory (WAV, Ogg Vorbis, MP3 and whatever else
// libsndfile reads, or filled from a reader callback at creation), or streamed, its samples
// pulled from a reader callback as it plays. Samples are interleaved floats in -1..1;
// "samples" and positions count sample frames (one value per channel). Shared through
// std::shared_ptr; sources hold a reference while they play it.
class AudioClip : public Object {
public:
    // Must fill all of `data` (interleaved); what it cannot fill it must set to silence.
    using PCMReaderCallback = std::function<void(std::span<float> data)>;
    // Moves the reader to a sample frame.
    using PCMSetPositionCallback = std::function<void(int position)>;

    // A clip of `lengthSamples` frames. Not streamed: the reader (when given) is asked for
    // the whole sound now, else the clip is silent until SetData. Streamed: the reader is
    // asked as the clip plays. Null for a non-positive channel count or frequency, a
    // negative length, or more than 8 channels.
    static std::shared_ptr<AudioClip> Create(std::string name, int lengthSamples, int channels,
                                             int frequency, bool stream,
                                             PCMReaderCallback reader = {},
                                             PCMSetPositionCallback setPosition = {});
    // Decodes a whole file; null (with a logged error) when it cannot be read or decoded.
    // The clip is named after the file without folder and extension.
    static std::shared_ptr<AudioClip> Load(const std::string& path);
    static std::shared_ptr<AudioClip> LoadFromMemory(std::span<const std::uint8_t> bytes,
                                                     std::string name = {});

    // Decoded samples without a clip: Decode may run on any thread, FromDecoded (which makes
    // the engine object) on the main thread.
    struct Decoded {
        int channels = 0;
        int frequency = 0;
        std::vector<float> data;  // interleaved
    };
    static std::optional<Decoded> Decode(std::span<const std::uint8_t> bytes, const std::string& name);
    static std::shared_ptr<AudioClip> FromDecoded(std::string name, Decoded decoded);

    ~AudioClip() override;
    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;

    // Seconds.
    float length() const;
    int samples() const { return samples_; }
    int channels() const { return channels_; }
    int frequency() const { return frequency_; }
    bool isStreamed() const { return streamed_; }
    // False once destroyed.
    bool loaded() const { return !destroyed_; }

    // Copies frames from `offsetSamples` (whole clips only); frames past the end read as
    // silence. False for streamed or destroyed clips or a negative offset.
    bool GetData(std::span<float> data, int offsetSamples) const;
    bool SetData(std::span<const float> data, int offsetSamples);

    // Stops every source playing the clip and frees its samples and callbacks at once. A
    // streamed clip's callbacks are never called after this returns. (Engine::Destroy on the
    // clip does the same at the end of the frame.)
    void Destroy();

    // Streaming, used by the voices that play the clip. Safe to call from any thread while
    // another one destroys the clip: after Destroy they write silence.
    void ReadStream(std::span<float> data);
    void SetStreamPosition(int position);

    // The OpenAL buffer of a whole clip, uploaded on first use (stereo at most); 0 for
    // streamed or destroyed clips or when the upload fails.
    unsigned buffer();
    // Deletes the OpenAL buffer (the device is closing); a later use uploads it again.
    void ReleaseBuffer();
    // Whether the clip holds an OpenAL buffer on a device that is still open.
    bool hasBuffer() const { return buffer_ != 0 && !bufferDevice_.expired(); }
    // The OpenAL format for `channels` (1 or 2) float or 16-bit samples.
    static int AlFormat(int channels);

protected:
    void OnDestroyObject() override;

private:
    AudioClip() = default;
    struct Callbacks {
        PCMReaderCallback reader;
        PCMSetPositionCallback setPosition;
    };
    std::shared_ptr<Callbacks> callbacks() const;
    void FreeBuffer();

    int samples_ = 0;
    int channels_ = 1;
    int frequency_ = 44100;
    bool streamed_ = false;
    bool destroyed_ = false;
    bool dirty_ = true;
    unsigned buffer_ = 0;
    // The system and device the buffer was made on; the buffer is only freed while the
    // device token lives (the system outlives its device).
    AudioSystem* bufferSystem_ = nullptr;
    std::weak_ptr<void> bufferDevice_;
    std::vector<float> data_;
    mutable std::mutex callbackMutex_;
    std::shared_ptr<Callbacks> callbacks_;
};

// Mixes interleaved frames of `channels` (> 2) down to stereo: the first two channels keep
// their side, the others go half to each, scaled so that the sum cannot clip.
void DownmixToStereo(std::span<const float> in, int channels, std::span<float> out);

}  // namespace Engine
