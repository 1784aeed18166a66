#include "foundation/platform/OpusAudioClip.h"

#include <opusfile.h>

#include <algorithm>
#include <mutex>
#include <span>

#include "engine/audio/AudioClip.h"

namespace {
constexpr int kOpusRate = 48000;
constexpr int kStreamAboveSeconds = 5;
}  // namespace

// One open decoder. Every call takes the lock, so closing waits for a read in progress on
// another thread, and calls after closing find no file and do nothing.
struct OpusAudioClip::Decoder {
    std::mutex mutex;
    OggOpusFile* file = nullptr;
    OpusAudioClip::Bytes bytes;  // backs `file` when opened from memory
    int channels = 0;
    bool downmix = false;  // more than two channels, or links that differ: read as stereo
};

namespace {

using Decoder = OpusAudioClip::Decoder;

// The decoding plug-in's calls, on opusfile.

std::shared_ptr<Decoder> OpusOpen(std::shared_ptr<Decoder> d, int& channels, int& pcmSize,
                                  int& seekable, int& error) {
    channels = 0;
    pcmSize = 0;
    seekable = 0;
    if (!d->file) return nullptr;
    OggOpusFile* f = d->file;
    const ogg_int64_t total = op_pcm_total(f, -1);
    if (total < 0 || total > 0x7fffffff) {
        error = total < 0 ? static_cast<int>(total) : OP_EIMPL;
        op_free(f);
        d->file = nullptr;
        return nullptr;
    }
    const int links = op_link_count(f);
    int ch = op_channel_count(f, 0);
    bool same = true;
    for (int i = 1; i < links; ++i) same = same && op_channel_count(f, i) == ch;
    d->downmix = ch > 2 || !same;
    d->channels = d->downmix ? 2 : ch;
    channels = d->channels;
    pcmSize = static_cast<int>(total);
    seekable = op_seekable(f) ? 1 : 0;
    error = 0;
    return d;
}

std::shared_ptr<Decoder> OpusOpenFile(const std::string& path, int& channels, int& pcmSize,
                                      int& seekable, int& error) {
    auto d = std::make_shared<Decoder>();
    error = 0;
    d->file = op_open_file(path.c_str(), &error);
    if (!d->file) {
        if (error == 0) error = OP_EFAULT;
        return nullptr;
    }
    return OpusOpen(std::move(d), channels, pcmSize, seekable, error);
}

std::shared_ptr<Decoder> OpusOpenMemory(OpusAudioClip::Bytes bytes, int& channels,
                                        int& pcmSize, int& seekable, int& error) {
    auto d = std::make_shared<Decoder>();
    d->bytes = std::move(bytes);
    error = 0;
    if (!d->bytes || d->bytes->empty()) {
        error = OP_ENOTFORMAT;
        return nullptr;
    }
    d->file = op_open_memory(d->bytes->data(), d->bytes->size(), &error);
    if (!d->file) {
        if (error == 0) error = OP_ENOTFORMAT;
        return nullptr;
    }
    return OpusOpen(std::move(d), channels, pcmSize, seekable, error);
}

// Interleaved samples into `buffer`, as many as wanted unless the sound ends first; returns
// how many were written. opusfile hands out at most one packet per call, so this reads on
// until the buffer is full.
int OpusRead(Decoder& d, float* buffer, int wanted) {
    std::lock_guard lock(d.mutex);
    if (!d.file || d.channels <= 0) return 0;
    wanted -= wanted % d.channels;
    int written = 0;
    int holes = 0;
    while (written < wanted) {
        const int r = d.downmix ? op_read_float_stereo(d.file, buffer + written, wanted - written)
                                : op_read_float(d.file, buffer + written, wanted - written, nullptr);
        if (r == OP_HOLE && ++holes < 16) continue;  // a gap in the data: skip it
        if (r <= 0) break;
        written += r * d.channels;
    }
    return written;
}

void OpusSeek(Decoder& d, int pcmOffset) {
    std::lock_guard lock(d.mutex);
    if (d.file) op_pcm_seek(d.file, std::max(pcmOffset, 0));
}

void OpusClose(Decoder& d) {
    std::lock_guard lock(d.mutex);
    if (d.file) op_free(d.file);
    d.file = nullptr;
}

}  // namespace

bool OpusAudioClip::opusInitialized = false;

void OpusAudioClip::InitializeClass() {
    // No asset manager to hand over here: packaged files are opened by path.
    opusInitialized = true;
}

OpusAudioClip::Opened::Opened() = default;
OpusAudioClip::Opened::Opened(Opened&&) noexcept = default;
OpusAudioClip::Opened& OpusAudioClip::Opened::operator=(Opened&&) noexcept = default;
OpusAudioClip::Opened::~Opened() {
    // Dropped without becoming a clip (a load given up): the file closes here.
    if (decoder) OpusClose(*decoder);
}

// Decides streaming and decodes a short sound whole, still without an engine object.
void OpusAudioClip::Finish(Opened& o) {
    if (o.error != 0 || !o.decoder) {
        o.decoder.reset();
        if (o.error == 0) o.error = OP_EFAULT;
        return;
    }
    o.streamed = o.pcmSize > kStreamAboveSeconds * kOpusRate;
    if (o.streamed) return;
    o.samples.assign(static_cast<std::size_t>(o.pcmSize) * static_cast<std::size_t>(o.channels), 0.0f);
    OpusSeek(*o.decoder, 0);
    OpusRead(*o.decoder, o.samples.data(), static_cast<int>(o.samples.size()));
}

// Any thread: the class set-up is left to the constructor, on the main thread.
OpusAudioClip::Opened OpusAudioClip::Open(const std::string& path) {
    Opened o;
    int seekable = 0;
    o.decoder = OpusOpenFile(path, o.channels, o.pcmSize, seekable, o.error);
    Finish(o);
    return o;
}

OpusAudioClip::Opened OpusAudioClip::Open(Bytes bytes) {
    Opened o;
    int seekable = 0;
    o.decoder = OpusOpenMemory(std::move(bytes), o.channels, o.pcmSize, seekable, o.error);
    Finish(o);
    return o;
}

OpusAudioClip::OpusAudioClip(const std::string& path) : OpusAudioClip(Open(path)) {}

OpusAudioClip::OpusAudioClip(std::vector<std::uint8_t> bytes)
    : OpusAudioClip(Open(std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes)))) {}

OpusAudioClip::OpusAudioClip(Opened opened) {
    InitializeClass();
    error = opened.error;
    if (error == 0 && opened.decoder) MakeClip(opened);
}

OpusAudioClip::~OpusAudioClip() { Unload(); }

void OpusAudioClip::MakeClip(Opened& o) {
    opus = std::move(o.decoder);
    std::shared_ptr<Decoder> d = opus;
    if (o.streamed) {
        clip = Engine::AudioClip::Create(
            "test", o.pcmSize, o.channels, kOpusRate, true,
            [d](std::span<float> data) {
                const int n = OpusRead(*d, data.data(), static_cast<int>(data.size()));
                // Past what the decoder wrote is silence, never what the buffer held before.
                std::fill(data.begin() + std::clamp<std::ptrdiff_t>(n, 0, std::ssize(data)), data.end(), 0.0f);
            },
            [d](int position) { OpusSeek(*d, position); });
    } else {
        Engine::AudioClip::Decoded whole;
        whole.channels = o.channels;
        whole.frequency = kOpusRate;
        whole.data = std::move(o.samples);
        clip = Engine::AudioClip::FromDecoded("test", std::move(whole));
    }
    if (!clip) {
        OpusClose(*opus);
        opus.reset();
        error = OP_EFAULT;
    }
}

void OpusAudioClip::Unload() {
    if (clip) {
        clip->Destroy();
        clip.reset();
    }
    if (opus) {
        OpusClose(*opus);
        opus.reset();
    }
}
