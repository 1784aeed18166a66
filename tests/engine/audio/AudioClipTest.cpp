/*
 * Tests audio clips on their own, without a source or an audio system playing them. A whole clip
 * is filled at creation, by a decoder or a reader callback, and is then read and written by sample
 * position; a streamed clip keeps its callbacks and asks them for data on each read. Sample counts
 * and positions are per channel, while the buffers are interleaved, so a buffer needs samples
 * times channels values. Failures give null or false, and loading failures also log an error,
 * which LogCapture counts.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/LogCapture.h"
#include "engine/io/Files.h"
#include "tests/engine/audio/AudioTestSupport.h"

using Engine::AudioClip;
using AudioTest::Media;

namespace {

// The sample range is per channel: half a second of stereo at 16000 Hz is 8000, not 16000. Equal
// bounds demand an exact length.
struct DecodeCase {
    const char* file;
    int channels;
    int frequency;
    int minSamples;
    int maxSamples;
};

class AudioClipDecode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(AudioClipDecode, DecodesWholeFileWithItsFormat) {
    const DecodeCase& c = GetParam();
    auto clip = AudioClip::Load(Media(c.file));
    ASSERT_TRUE(clip);
    EXPECT_FALSE(clip->isStreamed());
    EXPECT_EQ(clip->channels(), c.channels);
    EXPECT_EQ(clip->frequency(), c.frequency);
    EXPECT_GE(clip->samples(), c.minSamples);
    EXPECT_LE(clip->samples(), c.maxSamples);
    EXPECT_NEAR(clip->length(), static_cast<float>(clip->samples()) / c.frequency, 1e-6);
    // The name is the file name up to its last dot. Searching from the front would cut
    // stereo_0.5s.wav down to stereo_0.
    EXPECT_EQ(clip->name(), std::string(c.file).substr(0, std::string(c.file).rfind('.')));

    // The middle of the file is a half-amplitude tone.
    std::vector<float> mid(static_cast<std::size_t>(c.frequency / 10) * c.channels);
    // Reads a tenth of a second centred on the middle: at 16000 Hz and 16000 samples it starts at
    // 8000 - 800 = 7200 and covers 1600 samples. This stays clear of the ends, where lossy formats
    // differ most.
    ASSERT_TRUE(clip->GetData(mid, clip->samples() / 2 - c.frequency / 20));
    double sum = 0;
    float peak = 0;
    for (float v : mid) {
        sum += static_cast<double>(v) * v;
        peak = std::max(peak, std::abs(v));
    }
    // A sine of amplitude 0.5 has an RMS of 0.5 / sqrt(2), about 0.354. The tolerance here and the
    // peak limit of 0.6 leave room for lossy coding.
    EXPECT_NEAR(std::sqrt(sum / mid.size()), 0.5 / std::numbers::sqrt2, 0.05);
    EXPECT_LE(peak, 0.6f);
}

// MP3 adds encoder delay and padding, so its length is only close to 1 s.
INSTANTIATE_TEST_SUITE_P(Formats, AudioClipDecode,
                         ::testing::Values(DecodeCase{"tone440_1s.wav", 1, 16000, 16000, 16000},
                                           DecodeCase{"stereo_0.5s.wav", 2, 16000, 8000, 8000},
                                           DecodeCase{"tone440_1s.ogg", 1, 16000, 16000, 16000},
                                           DecodeCase{"tone440_1s.mp3", 1, 22050, 22050, 24300}));

TEST(AudioClip, MissingOrBrokenFilesGiveNullAndAnError) {
    Engine::LogCapture log;
    EXPECT_EQ(AudioClip::Load(Media("no-such-file.wav")), nullptr);
    // Carries the RIFF and WAVE marks but no usable chunks, so recognising the format is not
    // enough to load it.
    const std::vector<std::uint8_t> junk = {'R', 'I', 'F', 'F', 1, 2, 3, 4, 'W', 'A', 'V', 'E', 9, 9};
    EXPECT_EQ(AudioClip::LoadFromMemory(junk, "junk"), nullptr);
    EXPECT_EQ(AudioClip::LoadFromMemory({}, "empty"), nullptr);
    // One error for each of the three failed loads.
    EXPECT_EQ(log.Count(Engine::LogLevel::Error), 3u);
}

TEST(AudioClip, LoadsFromMemoryLikeFromFile) {
    auto bytes = Engine::Files::ReadAll(Media("tone440_1s.ogg"));
    ASSERT_TRUE(bytes);
    auto a = AudioClip::LoadFromMemory(*bytes, "mem");
    auto b = AudioClip::Load(Media("tone440_1s.ogg"));
    ASSERT_TRUE(a && b);
    ASSERT_EQ(a->samples(), b->samples());
    // The clip is mono, so samples() values hold all of it.
    std::vector<float> da(a->samples()), db(b->samples());
    a->GetData(da, 0);
    b->GetData(db, 0);
    EXPECT_EQ(da, db);
    EXPECT_EQ(a->name(), "mem");
}

// Refused are zero and nine channels, a rate of zero and a negative length. A length of zero is
// valid and gives an empty clip.
TEST(AudioClip, CreateRejectsBadFormats) {
    Engine::LogCapture log;
    EXPECT_EQ(AudioClip::Create("a", 10, 0, 48000, false), nullptr);
    EXPECT_EQ(AudioClip::Create("b", 10, 9, 48000, false), nullptr);
    EXPECT_EQ(AudioClip::Create("c", 10, 1, 0, false), nullptr);
    EXPECT_EQ(AudioClip::Create("d", -1, 1, 48000, false), nullptr);
    EXPECT_NE(AudioClip::Create("e", 0, 1, 48000, false), nullptr);
}

TEST(AudioClip, WholeClipIsFilledFromTheReaderInOrder) {
    int positionCalls = 0;
    int next = 0;
    auto clip = AudioClip::Create(
        "ramp", 10000, 2, 8000, false,
        [&](std::span<float> data) {
            // Each step writes one stereo frame, right being the negative of left, so swapped
            // channels or a skipped frame would show up in the values read back.
            for (std::size_t i = 0; i < data.size(); i += 2) {
                data[i] = static_cast<float>(next) / 10000.0f;
                data[i + 1] = -data[i];
                ++next;
            }
        },
        [&](int pos) {
            EXPECT_EQ(pos, 0);
            ++positionCalls;
        });
    ASSERT_TRUE(clip);
    // However many calls the filling took, the reader was asked for exactly 10000 frames, after a
    // single positioning to 0.
    EXPECT_EQ(next, 10000);
    EXPECT_EQ(positionCalls, 1);
    // Filled with 9 so that the silence expected past the end must have been written by GetData.
    std::vector<float> tail(8, 9.0f);
    // Four frames from 9998: two are real and two lie past the end. Index 0 is the left value of
    // frame 9998, index 3 the right value of frame 9999, and 4 to 7 are silent.
    ASSERT_TRUE(clip->GetData(tail, 9998));
    EXPECT_FLOAT_EQ(tail[0], 0.9998f);
    EXPECT_FLOAT_EQ(tail[3], -0.9999f);
    // Past the end reads as silence.
    EXPECT_EQ(tail[4], 0.0f);
    EXPECT_EQ(tail[7], 0.0f);
    EXPECT_NEAR(clip->length(), 1.25f, 1e-6);
}

TEST(AudioClip, SetDataAndGetDataRoundTrip) {
    auto clip = AudioClip::Create("blank", 100, 1, 1000, false);
    ASSERT_TRUE(clip);
    std::vector<float> in = {0.1f, 0.2f, 0.3f};
    EXPECT_TRUE(clip->SetData(in, 98));  // the last value does not fit and is dropped
    // Reading from 97 gives the untouched sample there and then the two values written at 98 and
    // 99.
    std::vector<float> out(3);
    EXPECT_TRUE(clip->GetData(out, 97));
    EXPECT_EQ(out, (std::vector<float>{0.0f, 0.1f, 0.2f}));
    EXPECT_FALSE(clip->GetData(out, -1));
}

TEST(AudioClip, StreamedClipReadsThroughItsCallbacksUntilDestroyed) {
    int reads = 0;
    int seekTo = -1;
    auto clip = AudioClip::Create(
        "s", 48000, 1, 48000, true,
        [&](std::span<float> d) {
            ++reads;
            std::fill(d.begin(), d.end(), 0.25f);
        },
        [&](int p) { seekTo = p; });
    ASSERT_TRUE(clip && clip->isStreamed());
    std::vector<float> buf(16, 1.0f);
    // A streamed clip holds no samples to copy, so GetData refuses; its data comes through
    // ReadStream.
    EXPECT_FALSE(clip->GetData(buf, 0));
    clip->SetStreamPosition(123);
    clip->ReadStream(buf);
    EXPECT_EQ(seekTo, 123);
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(buf[15], 0.25f);

    // After Destroy the callbacks are no longer called, which matters because they may refer to
    // things that are gone. Reading still fills the buffer, with silence.
    clip->Destroy();
    EXPECT_FALSE(clip->loaded());
    // Ones again, so that the zero checked below has to come from ReadStream.
    std::fill(buf.begin(), buf.end(), 1.0f);
    clip->ReadStream(buf);
    clip->SetStreamPosition(5);
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(seekTo, 123);
    EXPECT_EQ(buf[0], 0.0f);
}

TEST(AudioClip, DownmixKeepsSidesAndCannotClip) {
    // Four channels: left, right, and two shared ones.
    const std::vector<float> in = {1.0f, -1.0f, 1.0f, 1.0f};
    std::vector<float> out(2);
    // The expected values fit each shared channel counting half and the sum being divided by the
    // total weight of 2: left is (1 + 0.5 + 0.5) / 2 = 1 and right is (-1 + 0.5 + 0.5) / 2 = 0.
    Engine::DownmixToStereo(in, 4, out);
    EXPECT_FLOAT_EQ(out[0], 1.0f);
    EXPECT_FLOAT_EQ(out[1], 0.0f);
}

}  // namespace
