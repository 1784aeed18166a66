/*
 * Turns the video track of a local file into RGBA pixels. Open builds the whole FFmpeg chain or
 * returns null, after which Next moves compressed packets from the file into the codec until a
 * frame comes out, and CopyRgba converts that frame. The file position, the codec state and the
 * current frame are shared by these calls, so Next must succeed before CopyRgba has a picture to
 * convert. Rewind resets all three for another pass.
 */
#include "engine/video/VideoDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <cmath>

namespace Engine {

std::string VideoDecoder::ErrorText(int code) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, buf, sizeof buf);
    return buf;
}

int VideoDecoder::OpenInput(AVFormatContext** fmt, const std::string& path) {
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    // "file:" keeps a name such as "concat:x" or "http:..." from choosing another protocol.
    const std::string url = "file:" + path;
    // FFmpeg leaves the options it did not use in the dictionary, so it is freed whether or not
    // the open succeeded.
    const int r = avformat_open_input(fmt, url.c_str(), nullptr, &options);
    av_dict_free(&options);
    return r;
}

std::unique_ptr<VideoDecoder> VideoDecoder::Open(const std::string& path, std::string* error) {
    // A failed step returns through fail while d still owns what was opened so far; its destructor
    // then frees a half-built decoder, with the unset pointers still null.
    std::unique_ptr<VideoDecoder> d(new VideoDecoder());
    auto fail = [&](const std::string& why) -> std::unique_ptr<VideoDecoder> {
        if (error) *error = why;
        return nullptr;
    };
    int r = OpenInput(&d->fmt_, path);
    if (r < 0) return fail("cannot open: " + ErrorText(r));
    r = avformat_find_stream_info(d->fmt_, nullptr);
    if (r < 0) return fail("cannot read stream info: " + ErrorText(r));
    const AVCodec* codec = nullptr;
    d->stream_ = av_find_best_stream(d->fmt_, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (d->stream_ < 0 || !codec) return fail("no video track");
    // Sound is only noted here, because the loop below tells the demuxer to drop the packets of
    // the other streams.
    d->hasAudio_ = av_find_best_stream(d->fmt_, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0) >= 0;
    for (unsigned i = 0; i < d->fmt_->nb_streams; ++i)
        if (static_cast<int>(i) != d->stream_) d->fmt_->streams[i]->discard = AVDISCARD_ALL;

    AVStream* st = d->fmt_->streams[d->stream_];
    d->codec_ = avcodec_alloc_context3(codec);
    if (!d->codec_) return fail("out of memory");
    avcodec_parameters_to_context(d->codec_, st->codecpar);
    d->codec_->thread_count = 0;  // as many as the machine has
    r = avcodec_open2(d->codec_, codec, nullptr);
    if (r < 0) return fail("cannot open decoder: " + ErrorText(r));
    d->width_ = d->codec_->width;
    d->height_ = d->codec_->height;
    // The upper limit also keeps the sizes in CopyRgba manageable: 16384 * 4 is a stride of 65536
    // bytes, and 16384 rows of it make 1 GiB.
    if (d->width_ <= 0 || d->height_ <= 0 || d->width_ > 16384 || d->height_ > 16384)
        return fail("bad frame size");

    d->timeBase_ = av_q2d(st->time_base);
    // Tracks need not start at 0. Next subtracts this value, so the first frame comes out near 0
    // seconds whatever the file's own offset.
    d->startPts_ = st->start_time != AV_NOPTS_VALUE ? st->start_time : 0;
    const AVRational rate = av_guess_frame_rate(d->fmt_, st, nullptr);
    // A rate above 0 is guaranteed from here on, which Next relies on when it divides by it.
    d->frameRate_ = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 30.0;
    if (st->duration != AV_NOPTS_VALUE && st->duration > 0) d->duration_ = st->duration * d->timeBase_;
    else if (d->fmt_->duration > 0) d->duration_ = static_cast<double>(d->fmt_->duration) / AV_TIME_BASE;
    // Without a stored count it is estimated: 10.01 s at 29.97 fps gives 299.9997, which rounds to
    // 300. Treat it as approximate, not as a loop bound.
    d->frameCount_ = st->nb_frames > 0 ? st->nb_frames
                                       : static_cast<std::int64_t>(std::llround(d->duration_ * d->frameRate_));

    d->frame_ = av_frame_alloc();
    d->packet_ = av_packet_alloc();
    if (!d->frame_ || !d->packet_) return fail("out of memory");
    return d;
}

VideoDecoder::~VideoDecoder() {
    sws_freeContext(sws_);
    av_packet_free(&packet_);
    av_frame_free(&frame_);
    avcodec_free_context(&codec_);
    avformat_close_input(&fmt_);
}

bool VideoDecoder::Next(double& pts) {
    for (;;) {
        // The decoder is asked for output first, since one packet can yield several frames and
        // several packets may be needed for one.
        const int r = avcodec_receive_frame(codec_, frame_);
        if (r == 0) {
            const std::int64_t ts = frame_->best_effort_timestamp;
            // With a time base of 1/90000, a start of 9000 and a timestamp of 12000, the time is
            // 3000 / 90000 = 0.033 s. A frame without a timestamp is placed by its index instead,
            // so index 45 at 30 fps is 1.5 s.
            pts = ts != AV_NOPTS_VALUE ? static_cast<double>(ts - startPts_) * timeBase_
                                       : static_cast<double>(decoded_) / frameRate_;
            ++decoded_;
            haveFrame_ = true;
            return true;
        }
        if (r == AVERROR_EOF) return false;
        if (r != AVERROR(EAGAIN)) return false;
        // The end of the input has already been signalled, so there are no more packets to feed
        // and looping on would not help.
        if (draining_) return false;
        if (!VideoDecoder::FeedNextPacket(fmt_, codec_, packet_, stream_, draining_)) return false;
    }
}

void VideoDecoder::CopyRgba(std::vector<std::uint8_t>& out) {
    out.resize(static_cast<std::size_t>(width_) * height_ * 4);
    // Before the first frame, or after Rewind, the buffer has its full size but no new picture is
    // written to it.
    if (!haveFrame_) return;
    // The source size and format come from the frame itself, so a change in mid-stream is rescaled
    // to the size fixed in Open. The context is reused while these stay the same.
    sws_ = sws_getCachedContext(sws_, frame_->width, frame_->height,
                                static_cast<AVPixelFormat>(frame_->format), width_, height_,
                                AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!sws_) return;
    // Writing from the last row upward with a negative stride flips the picture, as
    // textures keep their rows from the bottom up.
    const int stride = width_ * 4;
    // For a 4 x 3 picture the stride is 16, so the rows are written at bytes 32, 16 and 0.
    std::uint8_t* dst[4] = {out.data() + static_cast<std::size_t>(height_ - 1) * stride, nullptr, nullptr, nullptr};
    const int dstStride[4] = {-stride, 0, 0, 0};
    sws_scale(sws_, frame_->data, frame_->linesize, 0, frame_->height, dst, dstStride);
}

bool VideoDecoder::Rewind() {
    const int r = av_seek_frame(fmt_, stream_, startPts_, AVSEEK_FLAG_BACKWARD);
    // Flushing drops frames buffered from before the seek and lets a decoder that was drained
    // accept packets again.
    avcodec_flush_buffers(codec_);
    draining_ = false;
    decoded_ = 0;
    haveFrame_ = false;
    return r >= 0;
}

bool VideoDecoder::FeedNextPacket(AVFormatContext* fmt, AVCodecContext* codec, AVPacket* packet, int stream,
                                  bool& draining) {
    for (;;) {
        if (av_read_frame(fmt, packet) < 0) {
            // End of the file: flush the decoder.
            draining = true;
            avcodec_send_packet(codec, nullptr);
            return true;
        }
        // Packets of other streams can still arrive, as not every demuxer honours the discard
        // setting.
        if (packet->stream_index == stream) {
            const int sent = avcodec_send_packet(codec, packet);
            av_packet_unref(packet);
            return sent >= 0 || sent == AVERROR(EAGAIN);
        }
        av_packet_unref(packet);
    }
}

}  // namespace Engine
