#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Engine {
class AudioClip;
}

// An Opus sound (48,000 Hz) exposed as an engine audio clip whose samples are pulled from
// the decoder as it plays. Sounds longer than 5 seconds are streamed, shorter ones are
// decoded whole before the clip is made.
class OpusAudioClip {
public:
    // The decoder of one sound; shared with the clip's callbacks so that a callback still
    // running on another thread never sees it freed.
    struct Decoder;
    using Bytes = std::shared_ptr<const std::vector<std::uint8_t>>;

    // A sound opened (and, when it is not streamed, decoded) without an engine clip, so that
    // the work can be done on any thread; OpusAudioClip(Opened) makes the clip on the main
    // thread.
    struct Opened {
        Opened();
        Opened(Opened&&) noexcept;
        Opened& operator=(Opened&&) noexcept;
        ~Opened();

        std::shared_ptr<Decoder> decoder;
        int channels = 0;
        int pcmSize = 0;
        int error = 0;
        bool streamed = false;
        std::vector<float> samples;  // the whole sound, interleaved, when not streamed
    };
    static Opened Open(const std::string& path);
    // The bytes are kept (not copied) for as long as the decoder reads them.
    static Opened Open(Bytes bytes);

    // Opens a file; `audioClip()` is null (and `error` non-zero) when it cannot be opened.
    explicit OpusAudioClip(const std::string& path);
    // Opens an Opus file held in memory (the bytes are copied).
    explicit OpusAudioClip(std::vector<std::uint8_t> bytes);
    // Main thread: the clip of a sound opened by Open.
    explicit OpusAudioClip(Opened opened);
    ~OpusAudioClip();
    OpusAudioClip(const OpusAudioClip&) = delete;
    OpusAudioClip& operator=(const OpusAudioClip&) = delete;

    const std::shared_ptr<Engine::AudioClip>& audioClip() const { return clip; }

    // Destroys the clip and closes the decoder; safe to call more than once.
    void Unload();

    // Process-wide decoder set-up done (on this platform packaged files are plain paths).
    static bool opusInitialized;

    std::shared_ptr<Decoder> opus;
    int error = 0;
    std::shared_ptr<Engine::AudioClip> clip;

private:
    static void InitializeClass();
    static void Finish(Opened& opened);
    void MakeClip(Opened& opened);
};
