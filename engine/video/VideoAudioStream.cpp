/*
 * Decodes one audio track with FFmpeg and hands it out as interleaved floats in whatever amounts
 * the caller asks for. Open sets up demuxer, decoder and converter; Read copies from pending_ and
 * calls DecodeMore whenever that buffer runs dry. Seek jumps to an earlier point in the file and
 * leaves the exact positioning to DecodeMore, which drops samples up to the target. Read, Seek and
 * Close take the same mutex, while DecodeMore and CloseLocked expect it to be held already.
 */
#include "engine/video/VideoAudioStream.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <climits>
#include <cmath>

#include "engine/audio/AudioClip.h"
#include "engine/video/VideoDecoder.h"

namespace Engine {

std::shared_ptr<VideoAudioStream> VideoAudioStream::Open(const std::string& path) {
    // Every early return below releases s, and its destructor frees whatever had been opened by
    // then.
    std::shared_ptr<VideoAudioStream> s(new VideoAudioStream());
    if (VideoDecoder::OpenInput(&s->fmt_, path) < 0) return nullptr;
    if (avformat_find_stream_info(s->fmt_, nullptr) < 0) return nullptr;
    const AVCodec* codec = nullptr;
    s->stream_ = av_find_best_stream(s->fmt_, AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
    if (s->stream_ < 0 || !codec) return nullptr;
    // Packets of the other streams are discarded in the demuxer, so pictures are not handed out
    // just to be thrown away.
    for (unsigned i = 0; i < s->fmt_->nb_streams; ++i)
        if (static_cast<int>(i) != s->stream_) s->fmt_->streams[i]->discard = AVDISCARD_ALL;
    AVStream* st = s->fmt_->streams[s->stream_];
    s->codec_ = avcodec_alloc_context3(codec);
    if (!s->codec_) return nullptr;
    avcodec_parameters_to_context(s->codec_, st->codecpar);
    if (avcodec_open2(s->codec_, codec, nullptr) < 0) return nullptr;
    const int inChannels = s->codec_->ch_layout.nb_channels;
    s->sampleRate_ = s->codec_->sample_rate;
    if (inChannels <= 0 || s->sampleRate_ <= 0) return nullptr;
    // Mono stays mono and anything wider is mixed to stereo, so a six-channel track comes out with
    // 2 channels.
    s->channels_ = inChannels == 1 ? 1 : 2;

    AVChannelLayout outLayout;
    av_channel_layout_default(&outLayout, s->channels_);
    // Input and output rates are equal: only sample format and channel layout are converted, so
    // frame positions stay valid.
    if (swr_alloc_set_opts2(&s->swr_, &outLayout, AV_SAMPLE_FMT_FLT, s->sampleRate_,
                            &s->codec_->ch_layout, s->codec_->sample_fmt, s->sampleRate_, 0,
                            nullptr) < 0 ||
        swr_init(s->swr_) < 0)
        return nullptr;

    s->timeBase_ = av_q2d(st->time_base);
    s->startPts_ = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
    double seconds = 0.0;
    // The stream's own duration is preferred, counted in its time base; the container's, in
    // AV_TIME_BASE units, is the fallback.
    if (st->duration != AV_NOPTS_VALUE && st->duration > 0) seconds = st->duration * s->timeBase_;
    else if (s->fmt_->duration > 0) seconds = static_cast<double>(s->fmt_->duration) / AV_TIME_BASE;
    const double frames = std::floor(seconds * s->sampleRate_);
    // An unknown length gives 0 frames and is refused. The total over all channels must fit an
    // int: 10 seconds of stereo at 48000 Hz is 480000 frames and 960000 floats.
    if (!(frames > 0) || frames * s->channels_ > INT_MAX) return nullptr;
    s->lengthSamples_ = static_cast<int>(frames);

    s->frame_ = av_frame_alloc();
    s->packet_ = av_packet_alloc();
    if (!s->frame_ || !s->packet_) return nullptr;
    return s;
}

VideoAudioStream::~VideoAudioStream() { CloseLocked(); }

void VideoAudioStream::Close() {
    std::lock_guard lock(mutex_);
    CloseLocked();
}

// The FFmpeg free functions accept null and reset the pointers, so closing twice or after a
// partial Open works. Setting ended_ keeps Read away from the freed decoder.
void VideoAudioStream::CloseLocked() {
    swr_free(&swr_);
    av_packet_free(&packet_);
    av_frame_free(&frame_);
    avcodec_free_context(&codec_);
    avformat_close_input(&fmt_);
    pending_.clear();
    pendingPos_ = 0;
    ended_ = true;
}

// Decodes one more frame into `pending_`; false at the end.
bool VideoAudioStream::DecodeMore() {
    for (;;) {
        const int r = avcodec_receive_frame(codec_, frame_);
        if (r == 0) {
            // An upper bound for sizing the buffer; it is trimmed below to what the converter
            // really delivered.
            const int outMax = swr_get_out_samples(swr_, frame_->nb_samples);
            if (outMax <= 0) {
                av_frame_unref(frame_);
                continue;
            }
            // Has to be read before av_frame_unref resets the frame.
            const std::int64_t ts = frame_->best_effort_timestamp;
            pending_.resize(static_cast<std::size_t>(outMax) * channels_);
            auto* out = reinterpret_cast<std::uint8_t*>(pending_.data());
            const int got = swr_convert(swr_, &out, outMax, const_cast<const std::uint8_t**>(frame_->extended_data),
                                        frame_->nb_samples);
            av_frame_unref(frame_);
            pending_.resize(static_cast<std::size_t>(std::max(got, 0)) * channels_);
            pendingPos_ = 0;
            if (skipFrames_ != 0 && ts != AV_NOPTS_VALUE) {
                // After a seek: drop what lies before the target frame.
                const auto at = static_cast<std::int64_t>(std::llround((ts - startPts_) * timeBase_ * sampleRate_));
                // With target 1000, a block of 1024 frames starting at 600 loses 400 and ends the
                // skipping. A block of 300 starting there is dropped whole, and decoding goes on.
                const std::int64_t drop = std::clamp<std::int64_t>(skipFrames_ - at, 0, std::max(got, 0));
                pendingPos_ = static_cast<std::size_t>(drop) * channels_;
                if (at + got >= skipFrames_) skipFrames_ = 0;
            }
            if (pendingPos_ < pending_.size()) return true;
            continue;
        }
        // EAGAIN means the decoder wants another packet; any other error, or running dry while
        // draining, ends the track.
        if (r == AVERROR_EOF || r != AVERROR(EAGAIN) || draining_) return false;
        if (!VideoDecoder::FeedNextPacket(fmt_, codec_, packet_, stream_, draining_)) return false;
    }
}

void VideoAudioStream::Read(std::span<float> data) {
    std::lock_guard lock(mutex_);
    std::size_t filled = 0;
    while (filled < data.size() && !ended_) {
        if (pendingPos_ >= pending_.size()) {
            if (!DecodeMore()) {
                ended_ = true;
                break;
            }
        }
        const std::size_t n = std::min(pending_.size() - pendingPos_, data.size() - filled);
        std::copy_n(pending_.begin() + static_cast<std::ptrdiff_t>(pendingPos_), n, data.begin() + static_cast<std::ptrdiff_t>(filled));
        pendingPos_ += n;
        filled += n;
    }
    // Whatever was not filled is zeroed, so the caller gets silence and not old buffer contents.
    std::fill(data.begin() + static_cast<std::ptrdiff_t>(filled), data.end(), 0.0f);
}

void VideoAudioStream::Seek(int frame) {
    std::lock_guard lock(mutex_);
    if (!fmt_) return;
    frame = std::max(frame, 0);
    // Frames become seconds, then stream ticks: frame 48000 at 48000 Hz with a time base of 0.001
    // is 1000 ticks past the start.
    const auto ts = startPts_ + static_cast<std::int64_t>(static_cast<double>(frame) / sampleRate_ / timeBase_);
    // BACKWARD lands at or before the target, which leaves only surplus samples to drop through
    // skipFrames_.
    av_seek_frame(fmt_, stream_, ts, AVSEEK_FLAG_BACKWARD);
    avcodec_flush_buffers(codec_);
    // Initialising again clears samples the converter still held from the old position.
    swr_init(swr_);
    pending_.clear();
    pendingPos_ = 0;
    draining_ = false;
    ended_ = false;
    skipFrames_ = frame;
}

std::shared_ptr<AudioClip> VideoAudioStream::MakeClip(const std::shared_ptr<VideoAudioStream>& stream,
                                                      std::string name) {
    if (!stream) return nullptr;
    // Both callbacks hold this shared pointer, so the stream lives as long as they do.
    std::shared_ptr<VideoAudioStream> s = stream;
    return AudioClip::Create(std::move(name), s->lengthSamples(), s->channels(), s->sampleRate(), true,
                             [s](std::span<float> data) { s->Read(data); },
                             [s](int position) { s->Seek(position); });
}

}  // namespace Engine
