/*
 * Compares OpusAudioClip with a plain opusfile decode of the same media files. Sounds of up to
 * five seconds become whole clips, read with GetData, and longer ones are streamed, read with
 * SetStreamPosition and ReadStream. Other tests play a streamed clip through an AudioSource,
 * stepping the App by hand. Bad input gives an error code and a null clip, and a clip that is
 * still held after Unload reads as silence. Opening may happen on another thread, with the clip
 * made afterwards from the opened result.
 */
#include <gtest/gtest.h>

#include <opusfile.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/io/Files.h"
#include "foundation/platform/OpusAudioClip.h"
#include "tests/engine/audio/AudioTestSupport.h"

using AudioTest::Media;
using AudioTest::Rms;

namespace {

// The whole sound, decoded straight through opusfile.
std::vector<float> Reference(const std::string& file) {
    // If the file cannot be opened, the test is marked as failed and the result is empty, so
    // callers check the size before comparing.
    int err = 0;
    OggOpusFile* f = op_open_file(Media(file).c_str(), &err);
    EXPECT_NE(f, nullptr);
    std::vector<float> all;
    if (!f) return all;
    const int ch = op_channel_count(f, -1);
    // 5760 samples per channel are 120 ms at 48 kHz, the longest Opus packet, so one call always
    // has room for a full packet.
    std::vector<float> buf(5760 * ch);
    for (;;) {
        const int n = op_read_float(f, buf.data(), static_cast<int>(buf.size()), nullptr);
        // Zero means the end of the sound and a negative value an error; both end the loop. The
        // count is per channel, so 960 stereo samples are 960 * 2 = 1920 floats.
        if (n <= 0) break;
        all.insert(all.end(), buf.begin(), buf.begin() + n * ch);
    }
    op_free(f);
    return all;
}

struct LengthCase {
    const char* file;
    int seconds;
    bool streamed;
};

class OpusLength : public ::testing::TestWithParam<LengthCase> {};

TEST_P(OpusLength, StreamsOnlySoundsLongerThanFiveSeconds) {
    const LengthCase& c = GetParam();
    OpusAudioClip opus(Media(c.file));
    EXPECT_TRUE(OpusAudioClip::opusInitialized);
    EXPECT_EQ(opus.error, 0);
    ASSERT_TRUE(opus.audioClip());
    const auto& clip = *opus.audioClip();
    EXPECT_EQ(clip.isStreamed(), c.streamed);
    // Samples are counted per channel: six seconds are 6 * 48000 = 288000.
    EXPECT_EQ(clip.samples(), c.seconds * 48000);
    EXPECT_EQ(clip.frequency(), 48000);
    EXPECT_EQ(clip.channels(), 1);
    EXPECT_EQ(clip.name(), "test");
}

// The five second sound sits exactly on the limit and must still be a whole clip.
INSTANTIATE_TEST_SUITE_P(Lengths, OpusLength,
                         ::testing::Values(LengthCase{"tone_4s.opus", 4, false},
                                           LengthCase{"tone_5s.opus", 5, false},
                                           LengthCase{"tone_6s.opus", 6, true}));

TEST(OpusAudioClip, MissingOrBrokenInputGivesANullClipWithoutThrowing) {
    OpusAudioClip missing(Media("no-such.opus"));
    EXPECT_NE(missing.error, 0);
    EXPECT_EQ(missing.audioClip(), nullptr);
    EXPECT_EQ(missing.opus, nullptr);

    // Begins with the Ogg page mark "OggS" but breaks off inside the page header, so a matching
    // start alone must not be enough.
    OpusAudioClip junk(std::vector<std::uint8_t>{'O', 'g', 'g', 'S', 0, 1, 2, 3});
    EXPECT_NE(junk.error, 0);
    EXPECT_EQ(junk.audioClip(), nullptr);

    // Not Opus at all.
    OpusAudioClip wav(Media("tone440_1s.wav"));
    EXPECT_NE(wav.error, 0);
    EXPECT_EQ(wav.audioClip(), nullptr);
    // Unload has to cope with a sound that was never opened.
    missing.Unload();
}

TEST(OpusAudioClip, OpensBytesLikeAFile) {
    auto bytes = Engine::Files::ReadAll(Media("stereo_1s.opus"));
    ASSERT_TRUE(bytes);
    OpusAudioClip opus(*bytes);
    ASSERT_TRUE(opus.audioClip());
    EXPECT_EQ(opus.audioClip()->channels(), 2);
    EXPECT_EQ(opus.audioClip()->samples(), 48000);
    std::vector<float> data(48000 * 2);
    ASSERT_TRUE(opus.audioClip()->GetData(data, 0));
    // The comparison is exact, which works because both sides decode from the start without a
    // seek. Stereo floats are interleaved, hence 48000 * 2 of them.
    EXPECT_EQ(data, Reference("stereo_1s.opus"));
}

// The decoder gives at most one packet (here 20 ms) per call. Every sample the clip hands
// out must be decoded sound, never what the engine's buffer held before.
TEST(OpusAudioClip, WholeClipHoldsEveryDecodedSample) {
    // At 48 kHz a 20 ms packet has 960 samples, so the 192000 samples here take about 200 decoder
    // calls. A reader that stopped after one call would leave the rest of the buffer undecoded.
    OpusAudioClip opus(Media("tone_4s.opus"));
    ASSERT_TRUE(opus.audioClip());
    const auto ref = Reference("tone_4s.opus");
    ASSERT_EQ(ref.size(), 4u * 48000);
    std::vector<float> data(ref.size());
    ASSERT_TRUE(opus.audioClip()->GetData(data, 0));
    EXPECT_EQ(data, ref);
}

TEST(OpusAudioClip, StreamReadsFillTheWholeBufferAndSilenceAfterTheEnd) {
    OpusAudioClip opus(Media("tone_6s.opus"));
    ASSERT_TRUE(opus.audioClip());
    auto& clip = *opus.audioClip();
    const auto ref = Reference("tone_6s.opus");
    ASSERT_EQ(ref.size(), 6u * 48000);

    clip.SetStreamPosition(0);
    std::vector<float> got;
    // 4096 is 4 * 960 + 256, so blocks end in the middle of a packet and the remainder has to
    // carry over to the next read.
    std::vector<float> block(4096, 7.0f);  // stale content that must never come out
    // Reads at least 8192 samples past the end, so whole blocks lie in the silent part as well as
    // the one that crosses the end.
    while (got.size() < ref.size() + 8192) {
        std::fill(block.begin(), block.end(), 7.0f);
        clip.ReadStream(block);
        got.insert(got.end(), block.begin(), block.end());
    }
    ASSERT_GE(got.size(), ref.size());
    EXPECT_TRUE(std::equal(ref.begin(), ref.end(), got.begin()));
    EXPECT_TRUE(std::all_of(got.begin() + ref.size(), got.end(), [](float v) { return v == 0.0f; }));

    // Seeking moves the reader to the sample asked for. The decoder restarts a little before
    // it, so the samples are close to a straight decode, not identical: find the offset at
    // which they match best.
    clip.SetStreamPosition(48000 * 3);
    std::vector<float> at3(4800);
    clip.ReadStream(at3);
    int bestLag = 99;
    double bestErr = 1e9;
    // Tries each shift of up to 20 samples either way and keeps the one with the smallest squared
    // error. A seek that landed five samples late would match best at lag 5 instead of 0.
    for (int lag = -20; lag <= 20; ++lag) {
        double err = 0;
        for (std::size_t i = 0; i < at3.size(); ++i) {
            const double d = at3[i] - ref[48000 * 3 + lag + static_cast<int>(i)];
            err += d * d;
        }
        if (err < bestErr) {
            bestErr = err;
            bestLag = lag;
        }
    }
    EXPECT_EQ(bestLag, 0);
    // The root mean square of the remaining difference, so the limit does not depend on the block
    // length.
    EXPECT_LT(std::sqrt(bestErr / at3.size()), 0.02);
}

TEST(OpusAudioClip, UnloadTwiceIsSafeAndStopsThePlayingSource) {
    Engine::App app;
    AudioTest::MemoryDevice device;
    auto* source = Engine::GameObject::Create("s")->AddComponent<Engine::AudioSource>();
    OpusAudioClip opus(Media("tone_6s.opus"));
    // This second owner keeps the clip object alive after Unload, as a playing source would. The
    // clip must then report itself as not loaded.
    std::shared_ptr<Engine::AudioClip> clip = opus.audioClip();
    source->SetClip(clip);
    source->Play();
    app.Step(0.1f);
    EXPECT_TRUE(source->isPlaying());

    opus.Unload();
    EXPECT_EQ(opus.audioClip(), nullptr);
    EXPECT_EQ(opus.opus, nullptr);
    EXPECT_FALSE(clip->loaded());
    EXPECT_FALSE(source->isPlaying());
    opus.Unload();
    app.Step(0.1f);
    // Filled with ones, so the zeros below must have been written by ReadStream.
    std::vector<float> block(64, 1.0f);
    clip->ReadStream(block);
    EXPECT_TRUE(std::all_of(block.begin(), block.end(), [](float v) { return v == 0.0f; }));
}

// A reader on another thread (as an audio thread would be) while the clip is unloaded.
TEST(OpusAudioClip, UnloadWhileAnotherThreadReads) {
    // Repeated because each round lets Unload fall at a different moment of a read.
    for (int round = 0; round < 20; ++round) {
        auto opus = std::make_unique<OpusAudioClip>(Media("tone_6s.opus"));
        std::shared_ptr<Engine::AudioClip> clip = opus->audioClip();
        ASSERT_TRUE(clip);
        std::atomic<bool> stop{false};
        std::atomic<int> reads{0};
        std::thread reader([&] {
            std::vector<float> block(1024);
            while (!stop) {
                clip->ReadStream(block);
                // 50 reads cover 50 * 1024 = 51200 samples, well short of the 288000 in the sound,
                // so the reader stays within it. The seeks also run against Unload.
                if (++reads % 50 == 0) clip->SetStreamPosition(0);
                for (float v : block) ASSERT_LE(std::abs(v), 1.5f);
            }
        });
        while (reads < 3) std::this_thread::yield();
        opus->Unload();
        opus.reset();
        // Three more reads must complete after the OpusAudioClip itself is gone, so the clip may
        // not depend on it any longer.
        const int after = reads;
        while (reads < after + 3) std::this_thread::yield();
        stop = true;
        reader.join();
    }
}

TEST(OpusAudioClip, StreamedClipPlaysToItsEnd) {
    Engine::App app;
    AudioTest::MemoryDevice device;
    auto* source = Engine::GameObject::Create("s")->AddComponent<Engine::AudioSource>();
    OpusAudioClip opus(Media("tone_6s.opus"));
    source->SetClip(opus.audioClip());
    source->Play();
    // 200 steps of 0.01 s reach 2 s. The 410 further down bring the total to 6.1 s, just past the
    // end of the sound, where the source stops and its time returns to 0.
    for (int i = 0; i < 200; ++i) app.Step(0.01f);
    EXPECT_NEAR(source->time(), 2.0f, 1e-3f);
    EXPECT_GT(Rms(device.Take()), 0.2);
    for (int i = 0; i < 410; ++i) app.Step(0.01f);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(source->time(), 0.0f);
}

// Opening off the main thread and making the clip on it gives the clip the constructor gives.
TEST(OpusOpenTest, AnOpenedSoundBecomesTheSameClip) {
  // Covers a whole clip, a streamed one and a stereo one, since the two kinds are read through
  // different calls below.
  for (const char* file : {"tone_4s.opus", "tone_6s.opus", "stereo_1s.opus"}) {
    SCOPED_TRACE(file);
    auto opened = std::async(std::launch::async, [file] { return OpusAudioClip::Open(Media(file)); });
    ASSERT_EQ(opened.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    OpusAudioClip fromWorker(opened.get());
    OpusAudioClip here(Media(file));
    ASSERT_TRUE(fromWorker.audioClip());
    ASSERT_TRUE(here.audioClip());
    const Engine::AudioClip& w = *fromWorker.audioClip();
    const Engine::AudioClip& h = *here.audioClip();
    EXPECT_EQ(w.isStreamed(), h.isStreamed());
    EXPECT_EQ(w.samples(), h.samples());
    EXPECT_EQ(w.channels(), h.channels());
    std::vector<float> a(4800 * size_t(h.channels())), b(a.size());
    if (h.isStreamed()) {
      fromWorker.audioClip()->SetStreamPosition(0);
      here.audioClip()->SetStreamPosition(0);
      fromWorker.audioClip()->ReadStream(a);
      here.audioClip()->ReadStream(b);
    } else {
      ASSERT_TRUE(w.GetData(a, 100));
      ASSERT_TRUE(h.GetData(b, 100));
    }
    EXPECT_EQ(a, b);
    // Two silent buffers would also be equal, so some sound is required too.
    EXPECT_TRUE(std::any_of(a.begin(), a.end(), [](float v) { return v != 0.0f; }));
  }
  // A failed Open is reported through its result, and a clip object made from that result has no
  // clip.
  auto missing = OpusAudioClip::Open(Media("no-such.opus"));
  EXPECT_NE(missing.error, 0);
  EXPECT_FALSE(missing.decoder);
  OpusAudioClip none(std::move(missing));
  EXPECT_FALSE(none.audioClip());
}

}  // namespace
