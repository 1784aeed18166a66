/*
 * Drives an AudioComponent through frames and checks its own clock, its playing and paused flags
 * and the state of the AudioSource it is linked to. A test registers its clips, builds and shows a
 * scene whose node 10 carries the component, then plays it and steps time. The clips come before
 * the build, because the source already holds its clip when the helper returns. Expected clock
 * values are unscaled seconds multiplied by pitch, and expected source volumes are the component
 * or call volume multiplied by the volume of the sound's category.
 */
#include "player/components/AudioComponent.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/Time.h"
#include "tests/player/components/NarrationFixture.h"
#include "tests/player/PlayerTestAccess.h"

using namespace narration;
using ZozuVeradi::Components::AudioComponent;

namespace {

class AudioComponentTest : public NarrationTest {
protected:
    // A page (or popup) with node 10 carrying an audio component of the given table, shown.
    AudioComponent* Make(const Value& audioTable, const std::string& sceneType = "scene2d") {
        // Scene 1 and node 10 are fixed ids that the tests rely on when they look the node up
        // again. Calling the helper again within a test builds a new scene, so pointers from an
        // earlier round should not be kept.
        Build({SceneTable(1, sceneType, {NodeTable(10, Table({"audio", audioTable}))})});
        Node* n = NodeOf(10);
        if (!n || !n->Get<ZozuVeradi::Components::AudioComponent>()) {
            ADD_FAILURE() << "no audio component";
            return nullptr;
        }
        Show(SceneOf(1));
        return n->Get<ZozuVeradi::Components::AudioComponent>();
    }
};

}  // namespace

TEST_F(AudioComponentTest, FactoryLinksTheComponentAndAddsAQuietSource) {
    Clips({{"tone", 1.0f}});
    AudioComponent* a = Make(Table({"key", "tone", "volume", 0.5f, "pitch", 1.5f}));
    ASSERT_NE(a, nullptr);
    Engine::AudioSource* source = a->audioSource.Get();
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->gameObject(), NodeOf(10)->gameObject());
    // The source must not start by itself when the scene is shown, since playback is meant to
    // begin with Play.
    EXPECT_FALSE(source->playOnAwake());
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(source->outputAudioMixerGroup(), player->setup.sceneAudioGroup);
    EXPECT_FLOAT_EQ(a->volume, 0.5f);
    EXPECT_FLOAT_EQ(a->pitch, 1.5f);
    EXPECT_FLOAT_EQ(source->pitch(), 1.5f);
    EXPECT_EQ(a->GetAudioKey(), "tone");
    ASSERT_TRUE(source->clip());
    EXPECT_NEAR(source->clip()->length(), 1.0f, 1e-3f);
}

TEST_F(AudioComponentTest, PopupScenesPlayThroughThePopupGroup) {
    Clips({{"tone", 1.0f}});
    AudioComponent* a = Make(Table({"key", "tone"}), "popup");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->audioSource->outputAudioMixerGroup(), player->setup.popupAudioGroup);
}

TEST_F(AudioComponentTest, ClipKeyFollowsTheLocaleWhileAudioKeyStaysTheOwnKey) {
    Clips({{"a", 1.0f}, {"b", 2.0f}, {"c", 3.0f}});
    struct Case {
        const char* locale;
        bool withDefault;
        const char* clip;
        float length;
    };
    // The three clip lengths differ, so the length proves which clip was really loaded. With "de"
    // the locale's own table gives "c"; "fr" has no table, so "default" gives "b", and without a
    // default the top-level key "a" is used.
    const Case cases[] = {{"de", true, "c", 3.0f}, {"fr", true, "b", 2.0f}, {"fr", false, "a", 1.0f}};
    for (const Case& c : cases) {
        ZozuVeradi::PlayerTestAccess::SetLocale(*player, c.locale);
        Value table = Table({"key", "a", "de", Table({"key", "c"})});
        if (c.withDefault) table.AsMap()->Set("default", Table({"key", "b"}));
        AudioComponent* a = Make(table);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->ClipKey(), c.clip) << c.locale;
        EXPECT_EQ(a->GetAudioKey(), "a") << c.locale;
        ASSERT_TRUE(a->audioSource->clip()) << c.locale;
        EXPECT_NEAR(a->audioSource->clip()->length(), c.length, 1e-3f) << c.locale;
    }
}

TEST_F(AudioComponentTest, GetTimeHoldsThePositionWithinHalfASecondBelowTheClock) {
    Clips({{"long", 6.0f}});
    AudioComponent* a = Make(Table({"key", "long"}));
    ASSERT_NE(a, nullptr);
    a->Play(false);
    Step(2);
    ASSERT_TRUE(a->audioSource->isPlaying());
    struct Case {
        float clock, position, expected;
    };
    // The source position is used as long as it lies between clock minus 0.5 and the clock. With
    // the clock at 3.0, position 2.0 is raised to 2.5, 3.4 is lowered to 3.0, and 2.8 passes
    // unchanged.
    for (const Case& c : {Case{3.0f, 2.0f, 2.5f}, Case{3.0f, 3.4f, 3.0f}, Case{3.0f, 2.8f, 2.8f}}) {
        a->time = c.clock;
        a->audioSource->SetTime(c.position);
        EXPECT_NEAR(a->GetTime(), c.expected, 1e-3f) << c.position;
    }
}

TEST_F(AudioComponentTest, ClockRunsOnUnscaledTimeTimesPitch) {
    Clips({{"long", 6.0f}});
    for (float pitch : {1.0f, 2.0f}) {
        AudioComponent* a = Make(Table({"key", "long", "pitch", pitch}));
        ASSERT_NE(a, nullptr);
        Engine::Time::SetTimeScale(0.25f);  // scaled time does not drive the clock
        a->Play(false);
        Step(30);  // half a second
        // The scale is global state, so it is put back before the checks. Had the clock followed
        // scaled time, half a second at 0.25 would have given 0.125 instead of 0.5 at pitch 1.
        Engine::Time::SetTimeScale(1.0f);
        EXPECT_TRUE(a->IsPlaying());
        EXPECT_NEAR(a->time, 0.5f * pitch, 1e-4f) << pitch;
        a->Stop();
    }
}

TEST_F(AudioComponentTest, ApplicationPauseIsTakenOffByTheFrameThatCoversIt) {
    Clips({{"loop", 2.0f}});
    for (float pitch : {1.0f, 2.0f}) {
        AudioComponent* a = Make(Table({"key", "loop", "pitch", pitch}));
        ASSERT_NE(a, nullptr);
        // Looping keeps the source going past the 2 second clip; at pitch 2 the clock already
        // stands at 2.0 after the first second.
        a->Play(true);
        Step(10, 0.1f);
        ASSERT_NEAR(a->time, 1.0f * pitch, 1e-4f);

        app->SetPaused(true);
        // Ten seconds pass in the background without a frame.
        Engine::Time::BeginFrame(0.0, Engine::Time::realtimeSinceStartupAsDouble() + 10.0);
        app->SetPaused(false);
        EXPECT_NEAR(a->pauseTime, 10.0f, 1e-3f);

        // A shorter step leaves the pause pending and counts as usual.
        Step(1, 0.1f);
        EXPECT_NEAR(a->time, 1.1f * pitch, 1e-3f);
        EXPECT_NEAR(a->pauseTime, 10.0f, 1e-3f);

        // This frame is longer than the 10 pending seconds, so they are subtracted and 0.02
        // seconds remain to be counted. At pitch 2 the clock goes from 2.2 to 2.24, and the
        // pending pause is cleared.
        Step(1, 10.02f);
        EXPECT_TRUE(a->IsPlaying());
        EXPECT_NEAR(a->time, (1.1f + 0.02f) * pitch, 1e-3f) << pitch;
        EXPECT_FLOAT_EQ(a->pauseTime, 0.0f);
        a->Stop();
    }
}

TEST_F(AudioComponentTest, PauseWhileStoppedOnlySetsTheFlagAndPlayClearsIt) {
    Clips({{"tone", 1.0f}});
    AudioComponent* a = Make(Table({"key", "tone"}));
    ASSERT_NE(a, nullptr);
    a->Pause();
    EXPECT_TRUE(a->IsPaused());
    EXPECT_FALSE(a->IsPlaying());
    // The paused flag alone does not make the component play, so five frames leave the clock at
    // zero.
    Step(5);
    EXPECT_FLOAT_EQ(a->time, 0.0f);
    EXPECT_FALSE(a->audioSource->isPlaying());

    a->Play(false);
    EXPECT_FALSE(a->IsPaused());
    EXPECT_TRUE(a->IsPlaying());
    Step(6);
    EXPECT_TRUE(a->audioSource->isPlaying());
    EXPECT_NEAR(a->time, 0.1f, 1e-4f);
}

TEST_F(AudioComponentTest, PausedClockStandsStillAndResumes) {
    Clips({{"tone", 2.0f}});
    AudioComponent* a = Make(Table({"key", "tone"}));
    ASSERT_NE(a, nullptr);
    a->Play(false);
    Step(6);
    a->Pause();
    EXPECT_FALSE(a->audioSource->isPlaying());
    Step(30);
    EXPECT_NEAR(a->time, 0.1f, 1e-4f);
    // A paused component still counts as playing; callers that need to tell the two apart have to
    // ask IsPaused as well.
    EXPECT_TRUE(a->IsPlaying());
    a->UnPause();
    Step(6);
    EXPECT_NEAR(a->time, 0.2f, 1e-4f);
    // The tolerance is wider than for the clock because GetTime also depends on the playback
    // position of the source.
    EXPECT_NEAR(a->GetTime(), 0.2f, 2e-3f);
}

// The audio action pauses the source itself when the sound's category is switched off; that is
// not the end of the clip, and the clock goes on once the source is resumed.
TEST_F(AudioComponentTest, SourcePausedFromOutsideIsNotTheEndOfTheClip) {
    Clips({{"tone", 2.0f}});
    AudioComponent* a = Make(Table({"key", "tone"}));
    ASSERT_NE(a, nullptr);
    a->Play(false);
    Step(6);
    a->audioSource->Pause();
    Step(30);
    // Half a second has passed with a silent source, yet the component still plays and its clock
    // has stayed at 0.1. Treating any source that is not playing as finished would break this.
    EXPECT_TRUE(a->IsPlaying());
    EXPECT_NEAR(a->time, 0.1f, 1e-4f);
    a->audioSource->UnPause();
    Step(6);
    EXPECT_TRUE(a->IsPlaying());
    EXPECT_NEAR(a->time, 0.2f, 1e-4f);
}

TEST_F(AudioComponentTest, EndOfTheClipLeavesPlaying) {
    Clips({{"short", 0.25f}});
    AudioComponent* a = Make(Table({"key", "short"}));
    ASSERT_NE(a, nullptr);
    a->Play(false);
    Step(6);
    EXPECT_TRUE(a->IsPlaying());
    // Twenty-six frames make about 0.43 seconds, well past the 0.25 second clip. The clock then
    // keeps its last value instead of going back to zero.
    Step(20);
    EXPECT_FALSE(a->IsPlaying());
    const float clock = a->time;
    Step(10);
    EXPECT_FLOAT_EQ(a->time, clock);
}

TEST_F(AudioComponentTest, PlayRestartsFromZeroWithLoopAndVolume) {
    Clips({{"tone", 2.0f}});
    AudioComponent* a = Make(Table({"key", "tone", "volume", 0.8f}));
    ASSERT_NE(a, nullptr);
    audio->SetSoundFXVolume(0.5f);
    a->Play(true, 0.6f);
    Step(30);
    EXPECT_TRUE(a->audioSource->loop());
    // The volume passed to Play replaces the component's own: 0.6 times the effects volume 0.5
    // gives 0.3. The next Play passes none, so 0.8 times 0.5 gives 0.4.
    EXPECT_FLOAT_EQ(a->audioSource->volume(), 0.3f);
    a->Play(false);  // the component's own volume
    EXPECT_FALSE(a->audioSource->loop());
    EXPECT_FLOAT_EQ(a->audioSource->volume(), 0.4f);
    EXPECT_FLOAT_EQ(a->time, 0.0f);
    EXPECT_NEAR(a->audioSource->time(), 0.0f, 1e-4f);
}

TEST_F(AudioComponentTest, ResetStopsAndTakesTheVolumeOfTheObjectsTag) {
    Clips({{"tone", 2.0f}});
    AudioComponent* a = Make(Table({"key", "tone", "volume", 0.8f}));
    ASSERT_NE(a, nullptr);
    // The two category volumes differ so that the result shows which one Reset chose: 0.8 times
    // 0.5 is 0.4 under the "music" tag, and 0.8 times 0.25 is 0.2 for an untagged object.
    audio->SetMusicVolume(0.5f);
    audio->SetSoundFXVolume(0.25f);
    a->Play(false);
    a->Pause();
    Step(3);
    a->gameObject()->SetTag("music");
    a->Reset();
    EXPECT_FALSE(a->IsPlaying());
    EXPECT_FALSE(a->IsPaused());
    EXPECT_FLOAT_EQ(a->time, 0.0f);
    EXPECT_FALSE(a->audioSource->isPlaying());
    EXPECT_FLOAT_EQ(a->audioSource->volume(), 0.4f);
    a->gameObject()->SetTag("Untagged");
    a->Reset();
    EXPECT_FLOAT_EQ(a->audioSource->volume(), 0.2f);
}

TEST_F(AudioComponentTest, MissingClipPlaysSilenceAndTheNextFrameStops) {
    Clips({{"tone", 1.0f}});
    AudioComponent* a = Make(Table({"key", "nothing-here"}));
    ASSERT_NE(a, nullptr);
    EXPECT_FALSE(a->audioSource->clip());
    a->Play(false);
    // Play sets the flag even without a clip; the next frame finds nothing sounding and clears it,
    // so a wait for the end of this sound still finishes.
    EXPECT_TRUE(a->IsPlaying());
    Step(1);
    EXPECT_FALSE(a->IsPlaying());
}

TEST_F(AudioComponentTest, ReleasedClipStopsTheComponent) {
    Clips({{"tone", 2.0f}});
    AudioComponent* a = Make(Table({"key", "tone"}));
    ASSERT_NE(a, nullptr);
    a->Play(false);
    Step(3);
    ASSERT_TRUE(a->audioSource->isPlaying());
    bool done = false;
    assets->Unload(SceneOf(1), [&] { done = true; });
    // Unloading reports its end through a callback, so frames are stepped until it arrives. Two
    // more frames let the component notice that its clip is gone.
    ASSERT_TRUE(StepUntil([&] { return done; }, 120));
    Step(2);
    EXPECT_FALSE(a->IsPlaying());
    EXPECT_FALSE(a->audioSource->clip());
    EXPECT_FALSE(a->audioSource->isPlaying());
}
