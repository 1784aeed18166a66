#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace Engine {

class AudioClip;
class AudioSource;

// Owns the OpenAL device and context that every audio source of an App plays through; one
// per App (App::Get<AudioSystem>()), closed when the App goes away.
//
// Two backends: the system's default output device, and a renderer into memory
// (ALC_SOFT_loopback) that mixes exactly as much audio as the engine clock advances. The
// memory renderer serves headless runs and tests; it also stands in, saying once that sound is
// off, when no output device can be opened (the sound libraries' own complaints go to the log
// at debug level, not to stderr). Either way all streaming and state changes happen on the
// main thread in Update, which the app calls once per frame.
//
// Clips and voices remember the device token of the device their OpenAL objects belong to;
// once it has expired (the device closed, or the system is gone) they delete nothing.
class AudioSystem {
public:
    enum class Backend { Device, Memory };

    static constexpr int kMixRate = 48000;
    static constexpr int kMixChannels = 2;

    // Made by the App, with no device open yet.
    AudioSystem();
    ~AudioSystem();
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    // The current App's system (null without an App); it opens no device.
    static AudioSystem* Current();
    // The current App's system, its device opened on first use: the memory renderer when
    // SDL_AUDIODRIVER is "dummy" (headless runs), else the default device, falling back to
    // the memory renderer. Throws std::logic_error without an App.
    static AudioSystem& Get();
    // Reopens the current App's system on `backend` (a failing device falls back to
    // memory). Sources keep their settings; playing voices are stopped.
    static AudioSystem& Open(Backend backend);
    // Stops every voice and closes the current App's device.
    static void Shutdown();
    static bool isOpen();

    void Reopen(Backend backend);
    void Close();
    bool deviceOpen() const { return context_ != nullptr; }
    // Alive while the device is open; OpenAL objects made on it are freed only while it is.
    std::weak_ptr<void> deviceToken() const { return deviceAlive_; }
    // Alive while the system is.
    std::weak_ptr<void> lifeToken() const { return alive_; }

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
    void Register(AudioSource* source);
    void Unregister(AudioSource* source);
    void RegisterBuffer(AudioClip* clip);
    void UnregisterBuffer(AudioClip* clip);
    // Stops every voice that plays `clip` (before its data goes away).
    void StopVoicesOf(const AudioClip* clip);
    std::size_t sourceCount() const;
    bool hasFloatFormat() const { return floatFormat_; }
    bool hasDirectChannels() const { return directChannels_; }

private:
    bool OpenDevice();
    bool OpenMemory();
    void ServiceSources();
    void RenderFrames(int frames);

    Backend backend_ = Backend::Memory;
    bool opened_ = false;      // an open was tried since the last Close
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

    std::vector<AudioSource*> sources_;
    std::vector<AudioClip*> buffers_;
    bool servicing_ = false;
    std::shared_ptr<int> deviceAlive_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace Engine
