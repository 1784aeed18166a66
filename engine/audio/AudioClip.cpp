/*
 * Turns encoded bytes, reader callbacks or raw samples into clips, and hands whole clips to OpenAL
 * as buffers. Load reads a file and passes it through LoadFromMemory to Decode, which touches no
 * clip, and FromDecoded, which builds one. Whole clips keep interleaved floats in data_, and
 * buffer() uploads them when first asked and again whenever dirty_ is set. Streamed clips hold
 * only callbacks, shared under callbackMutex_ so that a playing voice and Destroy can overlap.
 */
#include "engine/audio/AudioClip.h"

#include <AL/al.h>
#include <AL/alext.h>
#include <sndfile.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"
#include "engine/io/Files.h"

namespace Engine {

namespace {

constexpr int kMaxChannels = 8;
constexpr int kFillChunkFrames = 4096;

// libsndfile reads from memory through these.
struct MemoryReader {
    // A view only: the caller's bytes must outlive the SNDFILE that reads through this.
    std::span<const std::uint8_t> bytes;
    sf_count_t pos = 0;
};

sf_count_t MemLength(void* user) {
    return static_cast<sf_count_t>(static_cast<MemoryReader*>(user)->bytes.size());
}

// Any whence other than SEEK_CUR and SEEK_END counts from the start.
sf_count_t MemSeek(sf_count_t offset, int whence, void* user) {
    auto* m = static_cast<MemoryReader*>(user);
    const auto size = static_cast<sf_count_t>(m->bytes.size());
    sf_count_t base = 0;
    if (whence == SEEK_CUR) base = m->pos;
    else if (whence == SEEK_END) base = size;
    const sf_count_t target = base + offset;
    // The end itself is a valid position, and a refused seek leaves pos as it was.
    if (target < 0 || target > size) return -1;
    m->pos = target;
    return m->pos;
}

sf_count_t MemRead(void* ptr, sf_count_t count, void* user) {
    auto* m = static_cast<MemoryReader*>(user);
    const auto size = static_cast<sf_count_t>(m->bytes.size());
    // Reads stop at the end and a negative count reads nothing: with 100 bytes, pos 90 and count
    // 32, n is 10.
    const sf_count_t n = std::clamp<sf_count_t>(size - m->pos, 0, std::max<sf_count_t>(count, 0));
    if (n > 0) std::memcpy(ptr, m->bytes.data() + m->pos, static_cast<std::size_t>(n));
    m->pos += n;
    return n;
}

// Fills the write slot of SF_VIRTUAL_IO; the file is opened with SFM_READ, so there is nothing to
// store.
sf_count_t MemWrite(const void*, sf_count_t, void*) { return 0; }

sf_count_t MemTell(void* user) { return static_cast<MemoryReader*>(user)->pos; }

}  // namespace

void DownmixToStereo(std::span<const float> in, int channels, std::span<float> out) {
    if (channels <= 2) return;
    const std::size_t frames = std::min(in.size() / channels, out.size() / 2);
    // The weights of one side add up to 1 + 0.5 * (channels - 2), so dividing by that keeps
    // full-scale input within -1..1. Six channels give 1 + 2 = 3, a scale of 1/3.
    const float scale = 1.0f / (1.0f + 0.5f * static_cast<float>(channels - 2));
    for (std::size_t f = 0; f < frames; ++f) {
        const float* s = in.data() + f * channels;
        float shared = 0.0f;
        for (int c = 2; c < channels; ++c) shared += s[c];
        out[f * 2] = (s[0] + 0.5f * shared) * scale;
        out[f * 2 + 1] = (s[1] + 0.5f * shared) * scale;
    }
}

std::shared_ptr<AudioClip> AudioClip::Create(std::string name, int lengthSamples, int channels,
                                             int frequency, bool stream,
                                             PCMReaderCallback reader,
                                             PCMSetPositionCallback setPosition) {
    if (channels <= 0 || channels > kMaxChannels || frequency <= 0 || lengthSamples < 0) {
        Log::Error("AudioClip.Create: bad format for clip '" + name + "'");
        return nullptr;
    }
    // Multiplied as long long because the int product could overflow: 600,000,000 frames of 4
    // channels make 2.4 billion values, above INT_MAX. Streamed clips are held to the same limit.
    if (static_cast<long long>(lengthSamples) * channels > INT_MAX) {
        Log::Error("AudioClip.Create: clip '" + name + "' is too long");
        return nullptr;
    }
    // The constructor is private, so make_shared cannot reach it.
    std::shared_ptr<AudioClip> clip(new AudioClip());
    clip->SetName(std::move(name));
    clip->samples_ = lengthSamples;
    clip->channels_ = channels;
    clip->frequency_ = frequency;
    clip->streamed_ = stream;
    if (stream) {
        // The callbacks are only stored here; no sample is read until a voice asks through
        // ReadStream.
        clip->callbacks_ = std::make_shared<Callbacks>(Callbacks{std::move(reader), std::move(setPosition)});
        return clip;
    }
    clip->data_.assign(static_cast<std::size_t>(lengthSamples) * channels, 0.0f);
    if (reader) {
        // Rewinds first, since the reader may have been left at another position.
        if (setPosition) setPosition(0);
        // Asks for at most 4096 frames at a time: 10,000 frames arrive as 4096, 4096 and 1808. The
        // reader must carry its own position from one call to the next.
        for (int frame = 0; frame < lengthSamples; frame += kFillChunkFrames) {
            const int n = std::min(kFillChunkFrames, lengthSamples - frame);
            reader(std::span<float>(clip->data_.data() + static_cast<std::size_t>(frame) * channels,
                                    static_cast<std::size_t>(n) * channels));
        }
    }
    return clip;
}

std::shared_ptr<AudioClip> AudioClip::Load(const std::string& path) {
    std::string error;
    auto bytes = Files::ReadAll(path, &error);
    if (!bytes) {
        Log::Error("AudioClip: cannot read '" + path + "': " + error);
        return nullptr;
    }
    return LoadFromMemory(*bytes, std::filesystem::path(path).stem().string());
}

std::shared_ptr<AudioClip> AudioClip::LoadFromMemory(std::span<const std::uint8_t> bytes,
                                                     std::string name) {
    // Decode borrows the name for its messages; it is moved only afterwards, into the clip.
    auto decoded = Decode(bytes, name);
    if (!decoded) return nullptr;
    return FromDecoded(std::move(name), std::move(*decoded));
}

std::optional<AudioClip::Decoded> AudioClip::Decode(std::span<const std::uint8_t> bytes,
                                                    const std::string& name) {
    // Both reader and io stay on this stack frame, so the file must be closed before returning;
    // each path below does so.
    MemoryReader reader{bytes, 0};
    SF_VIRTUAL_IO io{MemLength, MemSeek, MemRead, MemWrite, MemTell};
    SF_INFO info{};
    SNDFILE* file = sf_open_virtual(&io, SFM_READ, &info, &reader);
    if (!file) {
        Log::Error("AudioClip: cannot decode '" + name + "': " + sf_strerror(nullptr));
        return std::nullopt;
    }
    // Checked before info.channels sizes the chunk and multiplies the frame counts.
    if (info.channels <= 0 || info.channels > kMaxChannels || info.samplerate <= 0) {
        sf_close(file);
        Log::Error("AudioClip: unsupported format in '" + name + "'");
        return std::nullopt;
    }
    // The header's frame count is not trusted for reserving memory: grow as decoding goes.
    std::vector<float> data;
    std::vector<float> chunk(static_cast<std::size_t>(kFillChunkFrames) * info.channels);
    bool tooLong = false;
    for (;;) {
        // Counts in frames, not values: n frames fill n * channels floats of the chunk.
        const sf_count_t n = sf_readf_float(file, chunk.data(), kFillChunkFrames);
        if (n <= 0) break;
        // Tested before the insert, so data never holds more than INT_MAX values and the frame
        // count later fits an int.
        if (data.size() + static_cast<std::size_t>(n) * info.channels > static_cast<std::size_t>(INT_MAX)) {
            tooLong = true;
            break;
        }
        data.insert(data.end(), chunk.begin(), chunk.begin() + n * info.channels);
    }
    // The error has to be fetched while the handle is open; sf_close invalidates it.
    const int err = sf_error(file);
    sf_close(file);
    if (tooLong) {
        Log::Error("AudioClip: '" + name + "' is too long");
        return std::nullopt;
    }
    // An error after some frames were decoded keeps those frames, so a damaged tail yields a
    // shorter clip. An error with no frames at all is a failure, while an empty sound without an
    // error is accepted.
    if (data.empty() && err != SF_ERR_NO_ERROR) {
        Log::Error("AudioClip: cannot decode '" + name + "': " + sf_error_number(err));
        return std::nullopt;
    }
    return Decoded{info.channels, info.samplerate, std::move(data)};
}

std::shared_ptr<AudioClip> AudioClip::FromDecoded(std::string name, Decoded decoded) {
    if (decoded.channels <= 0 || decoded.channels > kMaxChannels || decoded.frequency <= 0) return nullptr;
    std::shared_ptr<AudioClip> clip(new AudioClip());
    clip->SetName(std::move(name));
    clip->channels_ = decoded.channels;
    clip->frequency_ = decoded.frequency;
    // Taken before data is moved away. 88,200 values in 2 channels are 44,100 frames; an
    // incomplete last frame is not counted.
    clip->samples_ = static_cast<int>(decoded.data.size() / decoded.channels);
    clip->data_ = std::move(decoded.data);
    return clip;
}

AudioClip::~AudioClip() { FreeBuffer(); }

// Forgets the buffer, and deletes it in OpenAL only while its device token lives. With the device
// gone, the id means nothing and bufferSystem_ is not touched. Setting dirty_ makes a later
// buffer() upload the samples again.
void AudioClip::FreeBuffer() {
    if (buffer_ != 0 && !bufferDevice_.expired()) {
        bufferSystem_->UnregisterBuffer(this);
        alDeleteBuffers(1, &buffer_);
    }
    buffer_ = 0;
    bufferSystem_ = nullptr;
    bufferDevice_.reset();
    dirty_ = true;
}

float AudioClip::length() const {
    // Divides as double because a float cannot hold every frame count above 16,777,216.
    return static_cast<float>(static_cast<double>(samples_) / frequency_);
}

bool AudioClip::GetData(std::span<float> data, int offsetSamples) const {
    if (streamed_ || destroyed_ || offsetSamples < 0) return false;
    // Frames become an index into interleaved values: frame 100 of a stereo clip starts at 200.
    const std::size_t start = static_cast<std::size_t>(offsetSamples) * channels_;
    const std::size_t available = start < data_.size() ? data_.size() - start : 0;
    const std::size_t n = std::min(available, data.size());
    std::copy_n(data_.begin() + static_cast<std::ptrdiff_t>(start), n, data.begin());
    std::fill(data.begin() + static_cast<std::ptrdiff_t>(n), data.end(), 0.0f);
    return true;
}

bool AudioClip::SetData(std::span<const float> data, int offsetSamples) {
    if (streamed_ || destroyed_ || offsetSamples < 0) return false;
    const std::size_t start = static_cast<std::size_t>(offsetSamples) * channels_;
    // Nothing can be written from here on, so only an empty write succeeds.
    if (start >= data_.size()) return data.empty();
    // Values that would run past the end are dropped and the call still returns true; a clip never
    // grows.
    const std::size_t n = std::min(data_.size() - start, data.size());
    std::copy_n(data.begin(), n, data_.begin() + static_cast<std::ptrdiff_t>(start));
    // The OpenAL copy is now stale; the next buffer() call replaces its contents.
    dirty_ = true;
    return true;
}

void AudioClip::OnDestroyObject() {
    // Runs before the base class handles the destruction, and does nothing if Destroy was already
    // called directly.
    Destroy();
    Object::OnDestroyObject();
}

void AudioClip::Destroy() {
    if (destroyed_) return;
    // Voices must let go first: OpenAL refuses to delete a buffer that is still attached to a
    // source.
    if (AudioSystem* system = AudioSystem::Current()) system->StopVoicesOf(this);
    FreeBuffer();
    destroyed_ = true;
    data_.clear();
    // clear() alone keeps the capacity; this asks for the memory back.
    data_.shrink_to_fit();
    std::shared_ptr<Callbacks> old;
    {
        // The lock covers only the swap. Releasing the callbacks under it could deadlock if
        // something they own calls back into this clip while being destroyed.
        std::lock_guard lock(callbackMutex_);
        old = std::move(callbacks_);
    }
    // `old` (and what the callbacks hold) is released here, after any reader that took its
    // own reference before the swap has finished with it.
}

// Hands out a counted reference, so the callbacks stay alive during a call even if Destroy swaps
// them out meanwhile, and user code runs without the mutex held.
std::shared_ptr<AudioClip::Callbacks> AudioClip::callbacks() const {
    std::lock_guard lock(callbackMutex_);
    return callbacks_;
}

void AudioClip::ReadStream(std::span<float> data) {
    auto cb = callbacks();
    // Also the path for a whole clip, which has no callbacks, and for a stream created without a
    // reader.
    if (!cb || !cb->reader) {
        std::fill(data.begin(), data.end(), 0.0f);
        return;
    }
    cb->reader(data);
}

void AudioClip::SetStreamPosition(int position) {
    auto cb = callbacks();
    if (cb && cb->setPosition) cb->setPosition(position);
}

// Chooses float when the open system supports it, otherwise 16-bit, also when no system is open.
// Any count other than 1 is treated as stereo, so callers reduce the channels first.
int AudioClip::AlFormat(int channels) {
    const AudioSystem* system = AudioSystem::isOpen() ? AudioSystem::Current() : nullptr;
    const bool f = system && system->hasFloatFormat();
    if (channels == 1) return f ? AL_FORMAT_MONO_FLOAT32 : AL_FORMAT_MONO16;
    return f ? AL_FORMAT_STEREO_FLOAT32 : AL_FORMAT_STEREO16;
}

// Makes the OpenAL buffer on first use and returns it unchanged while it is clean. The order
// matters: a buffer of another system or a closed device is dropped first, then one is generated
// if needed, then the samples are uploaded if dirty.
unsigned AudioClip::buffer() {
    if (streamed_ || destroyed_ || samples_ == 0) return 0;
    AudioSystem& system = AudioSystem::Get();
    // A buffer of a device that has gone is no longer ours to use or free.
    if (buffer_ != 0 && (bufferSystem_ != &system || bufferDevice_.expired())) FreeBuffer();
    if (buffer_ != 0 && !dirty_) return buffer_;
    if (buffer_ == 0) {
        if (!system.deviceOpen()) return 0;
        // OpenAL keeps an error until it is read, so an old one would be mistaken for a failure of
        // the next call.
        alGetError();
        alGenBuffers(1, &buffer_);
        if (alGetError() != AL_NO_ERROR) {
            buffer_ = 0;
            Log::Error("AudioClip: no OpenAL buffer for '" + name() + "'");
            return 0;
        }
        bufferSystem_ = &system;
        bufferDevice_ = system.deviceToken();
        system.RegisterBuffer(this);
    }
    // Mono and stereo go up as they are; 3 to 8 channels are mixed into a temporary stereo copy,
    // leaving data_ untouched.
    const int outChannels = std::min(channels_, 2);
    std::vector<float> stereo;
    const float* src = data_.data();
    if (channels_ > 2) {
        stereo.resize(static_cast<std::size_t>(samples_) * 2);
        DownmixToStereo(data_, channels_, stereo);
        src = stereo.data();
    }
    const std::size_t count = static_cast<std::size_t>(samples_) * outChannels;
    alGetError();
    if (system.hasFloatFormat()) {
        alBufferData(buffer_, AlFormat(outChannels), src, static_cast<ALsizei>(count * sizeof(float)),
                     frequency_);
    } else {
        std::vector<std::int16_t> pcm(count);
        // Clamped before the cast, since a float outside the 16-bit range has no defined
        // conversion: 1.0 becomes 32767, 0.5 becomes 16383 and 1.5 also 32767.
        for (std::size_t i = 0; i < count; ++i)
            pcm[i] = static_cast<std::int16_t>(std::clamp(src[i], -1.0f, 1.0f) * 32767.0f);
        alBufferData(buffer_, AlFormat(outChannels), pcm.data(),
                     static_cast<ALsizei>(count * sizeof(std::int16_t)), frequency_);
    }
    if (alGetError() != AL_NO_ERROR) {
        Log::Error("AudioClip: cannot upload '" + name() + "' to OpenAL");
        // The buffer is kept and dirty_ stays set, so the next call tries the upload again.
        return 0;
    }
    dirty_ = false;
    return buffer_;
}

void AudioClip::ReleaseBuffer() { FreeBuffer(); }

}  // namespace Engine
