#include "engine/audio/AudioSystem.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/App.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"

namespace Engine {

namespace {
// The memory renderer mixes in slices so that streams are refilled between them even when
// one frame covers a long time.
constexpr int kSliceFrames = 1024;

// Audio is mixed first thing in a frame, so that what was started last frame has been heard
// for this frame's time step when behaviours look at it.
const bool kInstalled = [] {
    App::RegisterSystem("audio", [](App& app) {
        app.AddFrameHook(FramePhase::Input, [&app] {
            if (AudioSystem* s = app.Find<AudioSystem>()) s->Update(Time::unscaledDeltaTime());
        }, -1000);
    });
    return true;
}();

// ALSA's error handler (alsa/error.h), declared here so that the library is only looked up at
// run time: OpenAL Soft loads it the same way, and a machine without it needs nothing of this.
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int err, const char* fmt, ...);
using AlsaSetErrorHandler = int (*)(AlsaErrorHandler handler);

void AlsaToLog(const char* /*file*/, int /*line*/, const char* function, int err, const char* fmt, ...) {
    char text[512];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    std::string message = std::string("Audio: ALSA ") + (function ? function : "") + ": " + text;
    if (err != 0) message += std::string(" (") + std::strerror(err < 0 ? -err : err) + ")";
    Log::Debug(message);
}

// Trying the outputs one after the other is noisy on a machine without sound. OpenAL Soft
// 1.19 has no log callback, so its own stderr log is turned off through ALSOFT_LOGLEVEL
// (read once, when the library starts; a level the user set is kept). ALSA, which it opens
// underneath, prints through an error handler that we point into the log at debug level.
void QuietLibraries() {
    static std::once_flag once;
    std::call_once(once, [] {
        setenv("ALSOFT_LOGLEVEL", "0", 0);
        if (void* alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL)) {
            // Kept open: the handler must stay in place for as long as OpenAL may call ALSA.
            if (auto set = reinterpret_cast<AlsaSetErrorHandler>(dlsym(alsa, "snd_lib_error_set_handler")))
                set(AlsaToLog);
        }
    });
}

bool HeadlessAudio() {
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    return driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "disk") == 0);
}
}  // namespace

AudioSystem::AudioSystem() = default;

AudioSystem* AudioSystem::Current() { return App::CurrentSystem<AudioSystem>(); }

AudioSystem& AudioSystem::Get() {
    AudioSystem* s = Current();
    if (!s) throw std::logic_error("AudioSystem: there is no App");
    if (!s->opened_) s->Reopen(HeadlessAudio() ? Backend::Memory : Backend::Device);
    return *s;
}

bool AudioSystem::isOpen() {
    App* app = App::Current();
    AudioSystem* s = app ? app->Find<AudioSystem>() : nullptr;
    return s && s->opened_;
}

AudioSystem& AudioSystem::Open(Backend backend) {
    AudioSystem* s = Current();
    if (!s) throw std::logic_error("AudioSystem: there is no App");
    s->Reopen(backend);
    return *s;
}

void AudioSystem::Shutdown() {
    App* app = App::Current();
    if (AudioSystem* s = app ? app->Find<AudioSystem>() : nullptr) s->Close();
}

void AudioSystem::Reopen(Backend backend) {
    Close();
    QuietLibraries();
    opened_ = true;
    capture_ = false;
    captured_.clear();
    pendingFrames_ = 0.0;
    renderedFrames_ = 0;
    bool ok = false;
    if (backend == Backend::Device) {
        ok = OpenDevice();
        // No sound card is an ordinary machine (a server, a container), not a fault.
        if (!ok) Log::Info("Audio: no sound device, sound is off");
    }
    if (!ok) ok = OpenMemory();
    if (!ok) Log::Error("Audio: OpenAL could not be started, no sound will play");
    if (ok) deviceAlive_ = std::make_shared<int>(0);
}

AudioSystem::~AudioSystem() {
    Close();
    // Sources that outlive the system (not in any world) must not reach back into it.
    alive_.reset();
}

bool AudioSystem::OpenDevice() {
    ALCdevice* device = alcOpenDevice(nullptr);
    if (!device) return false;
    ALCcontext* context = alcCreateContext(device, nullptr);
    if (!context || !alcMakeContextCurrent(context)) {
        if (context) alcDestroyContext(context);
        alcCloseDevice(device);
        return false;
    }
    device_ = device;
    context_ = context;
    backend_ = Backend::Device;
    floatFormat_ = alIsExtensionPresent("AL_EXT_FLOAT32") == AL_TRUE;
    directChannels_ = alIsExtensionPresent("AL_SOFT_direct_channels") == AL_TRUE;
    return true;
}

bool AudioSystem::OpenMemory() {
    if (alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback") != ALC_TRUE) return false;
    auto openLoopback = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
        alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    auto render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(
        alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    if (!openLoopback || !render) return false;
    ALCdevice* device = openLoopback(nullptr);
    if (!device) return false;
    const ALCint attrs[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT,
                            ALC_FORMAT_TYPE_SOFT,     ALC_FLOAT_SOFT,
                            ALC_FREQUENCY,            kMixRate,
                            0};
    ALCcontext* context = alcCreateContext(device, attrs);
    if (!context || !alcMakeContextCurrent(context)) {
        if (context) alcDestroyContext(context);
        alcCloseDevice(device);
        return false;
    }
    device_ = device;
    context_ = context;
    renderFn_ = reinterpret_cast<void*>(render);
    backend_ = Backend::Memory;
    floatFormat_ = alIsExtensionPresent("AL_EXT_FLOAT32") == AL_TRUE;
    directChannels_ = alIsExtensionPresent("AL_SOFT_direct_channels") == AL_TRUE;
    mixBuffer_.resize(static_cast<std::size_t>(kSliceFrames) * kMixChannels);
    return true;
}

void AudioSystem::Close() {
    opened_ = false;
    if (!context_) return;
    // Sources and clips outlive the device: free their OpenAL objects while the context is
    // current, then let them start afresh on the next device.
    for (AudioSource* s : std::vector<AudioSource*>(sources_))
        if (s) s->ReleaseVoices();
    for (AudioClip* c : std::vector<AudioClip*>(buffers_)) c->ReleaseBuffer();
    buffers_.clear();
    deviceAlive_.reset();
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(static_cast<ALCcontext*>(context_));
    alcCloseDevice(static_cast<ALCdevice*>(device_));
    context_ = nullptr;
    device_ = nullptr;
    renderFn_ = nullptr;
}

void AudioSystem::Register(AudioSource* source) {
    if (std::find(sources_.begin(), sources_.end(), source) == sources_.end()) sources_.push_back(source);
}

void AudioSystem::Unregister(AudioSource* source) {
    auto it = std::find(sources_.begin(), sources_.end(), source);
    if (it == sources_.end()) return;
    if (servicing_) *it = nullptr;  // compacted after the walk
    else sources_.erase(it);
}

void AudioSystem::RegisterBuffer(AudioClip* clip) {
    if (std::find(buffers_.begin(), buffers_.end(), clip) == buffers_.end()) buffers_.push_back(clip);
}

void AudioSystem::UnregisterBuffer(AudioClip* clip) {
    buffers_.erase(std::remove(buffers_.begin(), buffers_.end(), clip), buffers_.end());
}

std::size_t AudioSystem::sourceCount() const {
    return static_cast<std::size_t>(std::count_if(sources_.begin(), sources_.end(), [](AudioSource* s) { return s != nullptr; }));
}

void AudioSystem::StopVoicesOf(const AudioClip* clip) {
    for (AudioSource* s : sources_)
        if (s) s->StopClip(clip);
}

void AudioSystem::ServiceSources() {
    servicing_ = true;
    // Sources added while walking (by end-of-clip handlers) wait for the next walk.
    const std::size_t count = sources_.size();
    for (std::size_t i = 0; i < count; ++i)
        if (sources_[i]) sources_[i]->Service();
    servicing_ = false;
    sources_.erase(std::remove(sources_.begin(), sources_.end(), nullptr), sources_.end());
}

void AudioSystem::RenderFrames(int frames) {
    if (!renderFn_ || frames <= 0) return;
    auto render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(renderFn_);
    render(static_cast<ALCdevice*>(device_), mixBuffer_.data(), frames);
    renderedFrames_ += static_cast<std::uint64_t>(frames);
    if (capture_)
        captured_.insert(captured_.end(), mixBuffer_.begin(),
                         mixBuffer_.begin() + static_cast<std::ptrdiff_t>(frames) * kMixChannels);
}

void AudioSystem::Advance(double seconds) {
    if (backend_ != Backend::Memory || !renderFn_ || !(seconds > 0.0)) return;
    pendingFrames_ += seconds * kMixRate;
    // Frame times arrive as floats: a step of 0.01 s is 479.99998 frames. Whatever is within
    // a thousandth of a frame of a whole one counts as it; the remainder (possibly a hair
    // below zero) carries over.
    auto frames = static_cast<long long>(std::floor(pendingFrames_ + 1e-3));
    pendingFrames_ -= static_cast<double>(frames);
    while (frames > 0) {
        const int n = static_cast<int>(std::min<long long>(frames, kSliceFrames));
        RenderFrames(n);
        frames -= n;
        if (frames > 0) ServiceSources();
    }
}

void AudioSystem::Update(float unscaledDeltaTime) {
    if (!context_) return;
    ServiceSources();
    if (backend_ == Backend::Memory) {
        Advance(unscaledDeltaTime);
        ServiceSources();
    }
}

void AudioSystem::SetCapture(bool on) {
    capture_ = on;
    if (!on) captured_.clear();
}

std::vector<float> AudioSystem::TakeCaptured() {
    std::vector<float> out;
    out.swap(captured_);
    return out;
}

}  // namespace Engine
