/*
 * Plays a video by keeping one decoded frame ahead of the clock. Prepare resolves the source to a
 * path, opens the decoder, uploads the first frame and leaves the second one pending; Update then
 * advances time_ and shows the pending frames that have become due. Play and Pause switch the
 * clock and the audio source together, while sound is read through a stream of its own. Failures
 * in opening and looping go through Fail, and ReleaseDecoder is the common way back to the
 * unprepared state. Event handlers may call back into the player, so state is settled before an
 * event is raised and checked again after loopPointReached.
 */
#include "engine/video/VideoPlayer.h"

#include <algorithm>
#include <cctype>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/render/Texture2D.h"
#include "engine/video/VideoAudioStream.h"
#include "engine/video/VideoClip.h"
#include "engine/video/VideoDecoder.h"

namespace Engine {

namespace {
// One microsecond of slack, so that rounding in the summed frame times does not hold a due frame
// back until the next Update.
constexpr double kEpsilon = 1e-6;

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "%20" and the like in a file URL; false on a broken escape or an encoded NUL.
bool PercentDecode(const std::string& in, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '%') {
            out += in[i];
            continue;
        }
        // Both digits must exist: in "a%2" the escape starts at index 1, and 1 + 2 reaches the
        // size 3, so it is rejected.
        if (i + 2 >= in.size()) return false;
        const int hi = HexValue(in[i + 1]), lo = HexValue(in[i + 2]);
        if (hi < 0 || lo < 0 || (hi == 0 && lo == 0)) return false;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return true;
}
}  // namespace

VideoPlayer::VideoPlayer() = default;

// The decoder, audio and texture are left out, so the copy starts unprepared and opens the file
// for itself.
VideoPlayer::VideoPlayer(const VideoPlayer& other)
    : Behaviour(other),
      source_(other.source_),
      url_(other.url_),
      clip_(other.clip_),
      playOnAwake_(other.playOnAwake_),
      looping_(other.looping_),
      audioMode_(other.audioMode_),
      target_(other.target_) {}

VideoPlayer::~VideoPlayer() { ReleaseDecoder(); }

void VideoPlayer::SetSource(VideoSource source) {
    // Setting the same source again leaves playback running, whereas SetUrl and SetClip always
    // stop it.
    if (source == source_) return;
    Stop();
    source_ = source;
}

void VideoPlayer::SetUrl(std::string url) {
    Stop();
    url_ = std::move(url);
    source_ = VideoSource::Url;
}

void VideoPlayer::SetClip(std::shared_ptr<VideoClip> clip) {
    Stop();
    clip_ = std::move(clip);
    source_ = VideoSource::VideoClip;
}

std::string VideoPlayer::ResolvePath(std::string* error) const {
    if (source_ == VideoSource::VideoClip) {
        if (!clip_) *error = "no video clip set";
        return clip_ ? clip_->originalPath() : std::string();
    }
    if (url_.empty()) {
        *error = "no URL set";
        return {};
    }
    const std::size_t scheme = url_.find("://");
    if (scheme == std::string::npos) return url_;
    std::string name = url_.substr(0, scheme);
    // The unsigned char parameter matters, since std::tolower is undefined for negative values
    // other than EOF.
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    if (name != "file") {
        *error = "only local files can be played: " + url_;
        return {};
    }
    std::string rest = url_.substr(scheme + 3);
    // file://host/path: only the local host is ours.
    const std::size_t slash = rest.find('/');
    const std::string host = slash == std::string::npos ? rest : rest.substr(0, slash);
    if (!host.empty() && host != "localhost") {
        *error = "only local files can be played: " + url_;
        return {};
    }
    std::string path;
    if (slash == std::string::npos || !PercentDecode(rest.substr(slash), path)) {
        *error = "bad file URL: " + url_;
        return {};
    }
    return path;
}

void VideoPlayer::Fail(const std::string& message) {
    // Released before the event, so a handler sees an unprepared player and may set another source
    // or try again.
    ReleaseDecoder();
    Log::Error("VideoPlayer: " + message);
    errorReceived.Raise(this, message);
}

bool VideoPlayer::FetchNext() {
    // pendingPts_ has a meaning only while havePending_ is true.
    havePending_ = decoder_ && decoder_->Next(pendingPts_);
    return havePending_;
}

// Takes the pending frame as the one shown and decodes the one after it.
void VideoPlayer::ShowPending() {
    decoder_->CopyRgba(pixels_);
    ++frame_;
    // Must come before FetchNext, which overwrites pendingPts_. Update needs the time of the last
    // shown frame to find the end of the video.
    lastPts_ = pendingPts_;
    FetchNext();
}

void VideoPlayer::Prepare() {
    if (prepared_) return;
    std::string error;
    const std::string path = ResolvePath(&error);
    if (path.empty()) {
        Fail(error);
        return;
    }
    decoder_ = VideoDecoder::Open(path, &error);
    if (!decoder_) {
        Fail("'" + path + "': " + error);
        return;
    }
    // A file can open and still hold no usable picture, so one frame is decoded before the player
    // counts as prepared.
    if (!FetchNext()) {
        Fail("'" + path + "': no frame could be decoded");
        return;
    }
    // An existing texture is resized rather than replaced, so materials that already hold it keep
    // showing the video.
    if (!texture_) texture_ = Texture2D::Create(decoder_->width(), decoder_->height(), TextureFormat::RGBA32);
    else if (texture_->width() != decoder_->width() || texture_->height() != decoder_->height() ||
             texture_->format() != TextureFormat::RGBA32)
        texture_->Reinitialize(decoder_->width(), decoder_->height(), TextureFormat::RGBA32);
    texture_->SetName(clip_ && source_ == VideoSource::VideoClip ? clip_->name() : path);
    // ShowPending adds one, so the first frame gets index 0.
    frame_ = -1;
    time_ = 0.0;
    ShowPending();
    texture_->LoadRawTextureData(pixels_);
    texture_->Apply(false);

    if (audioMode_ == VideoAudioOutputMode::AudioSource && decoder_->hasAudio()) {
        // The sound needs its own reader of the file, because VideoDecoder discards the other
        // streams. If it fails, the video still plays, without sound.
        audioStream_ = VideoAudioStream::Open(path);
        audioClip_ = VideoAudioStream::MakeClip(audioStream_, texture_->name());
        if (!audioClip_) Log::Warning("VideoPlayer: the sound of '" + path + "' cannot be decoded");
    }
    // The flags are set before the event so that a handler calling Play does not prepare a second
    // time.
    prepared_ = true;
    ended_ = false;
    audioStarted_ = false;
    prepareCompleted.Raise(this);
}

void VideoPlayer::StartAudio() {
    if (!audioClip_ || audioMode_ != VideoAudioOutputMode::AudioSource) return;
    AudioSource* src = target_.Get();
    // The source used last time is preferred over adding another component, so repeated plays do
    // not pile up sources on the object.
    if (!src) src = audioSource_.Get();
    if (!src && gameObject()) {
        src = gameObject()->AddComponent<AudioSource>();
        src->SetPlayOnAwake(false);
    }
    if (!src) return;
    audioSource_ = src;
    src->SetClip(audioClip_);
    // The audio source must not loop by itself: Update restarts the sound on each lap, at the time
    // the picture has reached.
    src->SetLoop(false);
    src->SetTime(static_cast<float>(time_));
    src->Play();
    audioStarted_ = true;
}

void VideoPlayer::Play() {
    if (!prepared_) Prepare();
    // Prepare has no return value; its failure shows only in this flag and in errorReceived.
    if (!prepared_) return;
    if (ended_) {
        // Played to the end before: from the start again.
        decoder_->Rewind();
        frame_ = -1;
        time_ = 0.0;
        if (FetchNext()) ShowPending();
        ended_ = false;
        // Makes the code below start the sound from time 0 instead of resuming it where it ended.
        audioStarted_ = false;
    }
    if (playing_) return;
    playing_ = true;
    AudioSource* src = audioSource_.Get();
    // Resuming works only while the source still holds this player's clip. If it was given another
    // one, StartAudio puts the clip back and seeks to time_.
    if (audioStarted_ && src && src->clip() == audioClip_) src->UnPause();
    else StartAudio();
}

void VideoPlayer::Pause() {
    if (!playing_) return;
    playing_ = false;
    AudioSource* src = audioSource_.Get();
    // A source that has meanwhile been given another clip is left playing.
    if (src && src->clip() == audioClip_) src->Pause();
}

// The clip is taken off the source before it is destroyed, and the stream behind it is closed
// after that. The texture, time_ and frame_ are kept; Stop resets the last two. It can be called
// again when nothing is open.
void VideoPlayer::ReleaseDecoder() {
    AudioSource* src = audioSource_.Get();
    if (src && audioClip_ && src->clip() == audioClip_) {
        src->Stop();
        src->SetClip(nullptr);
    }
    if (audioClip_) audioClip_->Destroy();
    audioClip_.reset();
    if (audioStream_) audioStream_->Close();
    audioStream_.reset();
    decoder_.reset();
    prepared_ = false;
    playing_ = false;
    havePending_ = false;
    ended_ = false;
    audioStarted_ = false;
}

void VideoPlayer::Stop() {
    ReleaseDecoder();
    time_ = 0.0;
    frame_ = -1;
}

std::uint64_t VideoPlayer::frameCount() const {
    // A negative count would turn into a huge unsigned number, so it is raised to 0 first.
    if (decoder_) return static_cast<std::uint64_t>(std::max<std::int64_t>(decoder_->frameCount(), 0));
    return source_ == VideoSource::VideoClip && clip_ ? clip_->frameCount() : 0;
}

double VideoPlayer::frameRate() const {
    // The open decoder takes precedence over the facts stored in the clip. A URL source has no
    // such facts and reports 0 until it is prepared.
    if (decoder_) return decoder_->frameRate();
    return source_ == VideoSource::VideoClip && clip_ ? clip_->frameRate() : 0.0;
}

double VideoPlayer::length() const {
    if (decoder_) return decoder_->duration();
    return source_ == VideoSource::VideoClip && clip_ ? clip_->length() : 0.0;
}

int VideoPlayer::width() const {
    if (decoder_) return decoder_->width();
    return source_ == VideoSource::VideoClip && clip_ ? clip_->width() : 0;
}

int VideoPlayer::height() const {
    if (decoder_) return decoder_->height();
    return source_ == VideoSource::VideoClip && clip_ ? clip_->height() : 0;
}

void VideoPlayer::OnEnable() {
    const bool hasSource = source_ == VideoSource::Url ? !url_.empty() : clip_ != nullptr;
    if (playOnAwake_ && hasSource) Play();
}

void VideoPlayer::OnDisable() { Stop(); }

void VideoPlayer::Update() {
    if (!playing_ || !decoder_) return;
    time_ += Time::unscaledDeltaTime();
    bool shown = false;
    // A looping video whose every frame is due within one step would otherwise spin.
    for (int laps = 0; laps < 4 && playing_ && decoder_; ++laps) {
        // Late frames are decoded and counted but not uploaded one by one: at 30 fps a step of 0.1
        // s can pass through three frames, and only the last reaches the texture.
        while (havePending_ && pendingPts_ <= time_ + kEpsilon) {
            ShowPending();
            shown = true;
        }
        if (havePending_) break;
        const double frameTime = decoder_->frameRate() > 0 ? 1.0 / decoder_->frameRate() : 0.0;
        // The last frame keeps its full display time. At 30 fps with a last frame at 9.967 s the
        // end is about 10.0 s, even if the file gives no duration.
        const double end = std::max(decoder_->duration(), lastPts_ + frameTime);
        if (time_ + kEpsilon < end) break;
        // Uploaded before the event, so that a handler looking at the texture finds the last
        // frame.
        if (shown) {
            texture_->LoadRawTextureData(pixels_);
            texture_->Apply(false);
            shown = false;
        }
        loopPointReached.Raise(this);
        if (!decoder_) return;  // stopped by a handler
        if (!looping_) {
            playing_ = false;
            ended_ = true;
            time_ = end;
            break;
        }
        decoder_->Rewind();
        // The overshoot carries into the next lap to keep the rhythm: time 10.02 with an end of
        // 10.0 continues at 0.02.
        time_ = std::max(0.0, time_ - end);
        frame_ = -1;
        if (!FetchNext()) {
            Fail("the video cannot be decoded again after its end");
            return;
        }
        audioStarted_ = false;
        // A handler may have paused the player. The sound then waits for Play, which starts it
        // afresh because audioStarted_ is false.
        if (playing_) StartAudio();
    }
    if (shown) {
        texture_->LoadRawTextureData(pixels_);
        texture_->Apply(false);
    }
}

}  // namespace Engine
