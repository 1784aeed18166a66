/*
 * Steps an app by fixed amounts of time and compares a video player's frame number, picture,
 * events and sound with what the elapsed time calls for. The fixture puts the player on an
 * inactive object, turns play-on-awake off and only then activates it, so nothing starts on that
 * player until a test asks. Callbacks count finished preparations and reached ends and gather
 * error texts, which the tests read next to the player's own state. The last test builds a second
 * object to see playback start from activation alone.
 */
#include <gtest/gtest.h>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/core/LogCapture.h"
#include "engine/render/Texture2D.h"
#include "engine/video/VideoClip.h"
#include "engine/video/VideoPlayer.h"
#include "tests/engine/audio/AudioTestSupport.h"

using namespace Engine;
using AudioTest::Media;
using AudioTest::Rms;

namespace {

class VideoPlayerTest : public ::testing::Test {
protected:
    App app;
    AudioTest::MemoryDevice device;
    GameObject* go = GameObject::Create("video");
    VideoPlayer* player = nullptr;
    int prepared = 0;
    int ends = 0;
    std::vector<std::string> errors;

    void SetUp() override {
        // Play-on-awake has to be off before the object becomes active, because activation by
        // itself can start playback.
        go->SetActive(false);
        player = go->AddComponent<VideoPlayer>();
        player->SetPlayOnAwake(false);
        go->SetActive(true);
        player->prepareCompleted.Add([this](VideoPlayer*) { ++prepared; });
        player->loopPointReached.Add([this](VideoPlayer*) { ++ends; });
        player->errorReceived.Add([this](VideoPlayer*, const std::string& e) { errors.push_back(e); });
    }

    // The colour at the centre of the picture.
    Color32 Centre() const {
        const auto px = player->texture()->GetPixels32();
        const int w = player->texture()->width();
        // Rows lie one after another, so the index is width times row plus column: 32 * 16 + 16 =
        // 528 for a 32 by 32 picture.
        return px[static_cast<std::size_t>(w * (player->texture()->height() / 2) + w / 2)];
    }
};

void ExpectColour(const Color32& c, int r, int g, int b) {
    // Lossy video coding shifts colours a little, hence the margin of 12; alpha must be exactly
    // opaque.
    EXPECT_NEAR(c.r, r, 12);
    EXPECT_NEAR(c.g, g, 12);
    EXPECT_NEAR(c.b, b, 12);
    EXPECT_EQ(c.a, 255);
}

TEST_F(VideoPlayerTest, DecodesFramesIntoTheTextureFollowingTheClockAndRaisesTheEnd) {
    auto clip = VideoClip::Load(Media("colors_1s.mp4"));
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->width(), 32);
    EXPECT_EQ(clip->frameCount(), 10u);
    EXPECT_NEAR(clip->frameRate(), 10.0, 1e-9);
    EXPECT_NEAR(clip->length(), 1.0, 1e-3);
    EXPECT_EQ(clip->audioTrackCount(), 1);
    player->SetClip(clip);

    player->Prepare();
    // No step runs between Prepare and these checks: preparation ends inside the call and leaves
    // frame 0 in the texture without starting playback.
    ASSERT_TRUE(player->isPrepared());
    EXPECT_EQ(prepared, 1);
    ASSERT_TRUE(player->texture());
    EXPECT_EQ(player->texture()->format(), TextureFormat::RGBA32);
    EXPECT_EQ(player->texture()->width(), 32);
    EXPECT_EQ(player->texture()->height(), 32);
    EXPECT_EQ(player->frame(), 0);
    ExpectColour(Centre(), 255, 0, 0);
    EXPECT_FALSE(player->isPlaying());

    player->Play();
    EXPECT_TRUE(player->isPlaying());
    for (int i = 0; i < 9; ++i) app.Step(0.05f);  // 0.45 s: frame 4, still red
    // The frame is the elapsed time times ten, rounded down: 0.45 s gives 4.5 and so frame 4,
    // while 0.95 s gives frame 9.
    EXPECT_EQ(player->frame(), 4);
    ExpectColour(Centre(), 255, 0, 0);
    app.Step(0.05f);  // 0.5 s: the first blue frame
    EXPECT_EQ(player->frame(), 5);
    ExpectColour(Centre(), 0, 0, 255);
    for (int i = 0; i < 9; ++i) app.Step(0.05f);  // 0.95 s
    EXPECT_EQ(player->frame(), 9);
    EXPECT_TRUE(player->isPlaying());
    EXPECT_EQ(ends, 0);
    app.Step(0.05f);  // 1.0 s: the end
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(player->isPlaying());
    // A step past the end must not raise the event again, and the last picture stays in the
    // texture.
    app.Step(0.05f);
    EXPECT_EQ(ends, 1);
    ExpectColour(Centre(), 0, 0, 255);
    EXPECT_TRUE(errors.empty());
}

TEST_F(VideoPlayerTest, SoundTrackPlaysThroughAnAudioSource) {
    player->SetUrl(Media("colors_1s.mp4"));
    player->Play();  // prepares first
    EXPECT_EQ(prepared, 1);
    auto* source = go->GetComponent<AudioSource>();
    ASSERT_TRUE(source);
    EXPECT_TRUE(source->isPlaying());
    ASSERT_TRUE(source->clip());
    EXPECT_TRUE(source->clip()->isStreamed());
    EXPECT_EQ(source->clip()->frequency(), 48000);
    // This result is dropped; the level below is measured on the Take that follows the five steps.
    device.Take();
    for (int i = 0; i < 5; ++i) app.Step(0.1f);
    EXPECT_NEAR(source->time(), 0.5f, 2e-3f);
    EXPECT_GT(Rms(device.Take()), 0.05);

    player->Pause();
    EXPECT_FALSE(player->isPlaying());
    EXPECT_FALSE(source->isPlaying());
    // The 0.3 s stepped while paused would be three frames at ten a second, so a clock that kept
    // running would show here.
    const auto frame = player->frame();
    app.Step(0.3f);
    EXPECT_EQ(player->frame(), frame);
    player->Play();
    EXPECT_TRUE(source->isPlaying());

    // Stop also gives up the preparation.
    player->Stop();
    EXPECT_FALSE(player->isPrepared());
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(VideoPlayerTest, LoopingStartsOverAfterTheEnd) {
    player->SetUrl("file://" + Media("colors_1s.mp4"));
    player->SetLooping(true);
    player->Play();
    // Ten steps reach the clip's length of 1 s. With looping on, the end is still raised once, and
    // the same step already shows frame 0 again.
    for (int i = 0; i < 10; ++i) app.Step(0.1f);
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(player->isPlaying());
    EXPECT_EQ(player->frame(), 0);
    ExpectColour(Centre(), 255, 0, 0);
    // 0.6 s into the second round is frame 6, past the change to blue at frame 5.
    for (int i = 0; i < 6; ++i) app.Step(0.1f);
    ExpectColour(Centre(), 0, 0, 255);
    for (int i = 0; i < 4; ++i) app.Step(0.1f);
    EXPECT_EQ(ends, 2);
}

TEST_F(VideoPlayerTest, EveryFrameOfTheTestPatternIsShownOnce) {
    player->SetUrl(Media("testsrc_1s.mp4"));
    std::vector<std::int64_t> frames;
    player->Play();
    EXPECT_EQ(go->GetComponent<AudioSource>(), nullptr);  // no sound track
    frames.push_back(player->frame());
    // The limit of 40 entries ends the loop if playback never does.
    while (player->isPlaying() && frames.size() < 40) {
        app.Step(0.1f);
        frames.push_back(player->frame());
    }
    // One entry comes from before the first step and ten from the steps. The tenth step reaches
    // the end and keeps frame 9, which is why 9 stands twice.
    EXPECT_EQ(frames, (std::vector<std::int64_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 9}));
    EXPECT_EQ(ends, 1);
    // Play after the end starts again from the first frame.
    player->Play();
    EXPECT_EQ(player->frame(), 0);
    EXPECT_TRUE(player->isPlaying());
}

TEST_F(VideoPlayerTest, BadSourcesReportAnErrorAndStayUnprepared) {
    LogCapture log;
    player->SetUrl(Media("missing.mp4"));
    player->Prepare();
    EXPECT_FALSE(player->isPrepared());
    player->SetUrl("http://127.0.0.1:9/x.mp4");
    player->Play();
    EXPECT_FALSE(player->isPlaying());
    player->SetUrl(Media("tone440_1s.wav"));  // no picture
    player->Prepare();
    player->SetClip(nullptr);
    player->Prepare();
    EXPECT_FALSE(player->isPrepared());
    // Four attempts fail: the missing file, the http address, the file without a picture and the
    // null clip. Each gives one event and one logged error, and errors[1] belongs to the http
    // address.
    EXPECT_EQ(errors.size(), 4u);
    EXPECT_EQ(prepared, 0);
    EXPECT_EQ(log.Count(LogLevel::Error), 4u);
    EXPECT_NE(errors[1].find("only local files"), std::string::npos);
    EXPECT_EQ(VideoClip::Load(Media("missing.mp4")), nullptr);
}

TEST_F(VideoPlayerTest, PlayOnAwakeStartsWhenEnabled) {
    GameObject* other = GameObject::Create("auto");
    other->SetActive(false);
    auto* p = other->AddComponent<VideoPlayer>();
    // The clip must be set before activation, since playback begins there.
    p->SetClip(VideoClip::Load(Media("testsrc_1s.mp4")));
    other->SetActive(true);
    EXPECT_TRUE(p->isPlaying());
    // Deactivation stops playback and drops the preparation too.
    other->SetActive(false);
    EXPECT_FALSE(p->isPlaying());
    EXPECT_FALSE(p->isPrepared());
}

}  // namespace
