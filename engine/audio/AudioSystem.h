#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace Engine {

class AudioClip;
class AudioSource;

// Owns the OpenAL device and context that every audio source plays through.
//
// Two backends: the system's default output device, and a renderer into memory
// (ALC_SOFT_loopback) that mixes exactly as much audio as the engine clock advances. The
// memory renderer serves headless runs and tests; it also stands in, saying once that sound is
// off, when no output device can be opened (the sound libraries' own complaints go to the log
// at debug level, not to stderr). Either way all streaming and state changes happen on the
// main thread in Update, which the app calls once per frame.
class AudioSystem {
public:
    enum class Backend { Device, Memory };

    static constexpr int kMixRate = 48000;
    static constexpr int kMixChannels = 2;

    // The running system. Opened on first use: the memory renderer when SDL_AUDIODRIVER is
    // "dummy" (headless runs), else the default device, falling back to the memory renderer.
    static AudioSystem& Get();
    // Replaces the running system with one on `backend` (a failing device falls back to
    // memory). Sources keep their settings; playing voices are stopped.
    static AudioSystem& Open(Backend backend);
    // Stops every voice and closes the device.
    static void Shutdown();
    static bool isOpen();

    ~AudioSystem();
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    Backend backend() const { return backend_; }
    int sampleRate() const { return kMixRate; }

    // Once per frame: on the memory renderer mixes `unscaledDeltaTime` seconds of audio;
    // refills streams, updates the sources' gains and play state and raises their
    // end-of-clip events.
    void Update(float unscaledDeltaTime);

    // Memory renderer: mixes `seconds` of audio now (fractions of a sample carry over).
    void Advance(double seconds);
    // Memory renderer: when on, mixed audio is kept (interleaved stereo floats) until taken.
    void SetCapture(bool on);
    std::vector<float> TakeCaptured();
    // Sample frames mixed so far by the memory renderer.
    std::uint64_t renderedFrames() const { return renderedFrames_; }

    // Bookkeeping used by sources and clips; kept across device changes.
    static void Register(AudioSource* source);
    static void Unregister(AudioSource* source);
    static void RegisterBuffer(AudioClip* clip);
    static void UnregisterBuffer(AudioClip* clip);
    // Stops every voice that plays `clip` (before its data goes away).
    static void StopVoicesOf(const AudioClip* clip);
    bool hasFloatFormat() const { return floatFormat_; }
    bool hasDirectChannels() const { return directChannels_; }

private:
    AudioSystem() = default;
    bool OpenDevice();
    bool OpenMemory();
    void Close();
    void ServiceSources();
    void RenderFrames(int frames);

    Backend backend_ = Backend::Memory;
    void* device_ = nullptr;   // ALCdevice*
    void* context_ = nullptr;  // ALCcontext*
    void* renderFn_ = nullptr; // alcRenderSamplesSOFT
    bool floatFormat_ = false;
    bool directChannels_ = false;
    bool capture_ = false;
    double pendingFrames_ = 0.0;
    std::uint64_t renderedFrames_ = 0;
    std::vector<float> captured_;
    std::vector<float> mixBuffer_;

    static std::unique_ptr<AudioSystem> instance_;
    static std::vector<AudioSource*> sources_;
    static std::vector<AudioClip*> buffers_;
    static bool servicing_;
};

}  // namespace Engine
