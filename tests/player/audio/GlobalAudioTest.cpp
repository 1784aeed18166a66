/*
 * Steps the player frame by frame to check the life of a global audio track: creation, the wait
 * for its clip, fade-in, pausing by tag, fade-out and removal. Play hands back a track at once,
 * but its clip arrives some frames later, so the tests wait for isPlaying before they touch the
 * audio source. The raw track pointer dangles once the track is gone, so an Engine::Ref tells
 * whether it still exists. Count gives the holds on a clip and shows whether a track let go of its
 * own. Frame counts assume 60 steps a second, so a half-second fade takes about 30.
 */
#include "player/audio/GlobalAudio.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Transform.h"
#include "player/audio/AudioManager.h"
#include "tests/player/ManagersFixture.h"
#include "tests/player/PlayerTestAccess.h"

using namespace ZozuVeradi;
using SubAudio = GlobalAudio::SubAudio;
using Clip = std::shared_ptr<Engine::AudioClip>;

namespace {

class GlobalAudioTest : public managers::ManagersTest {
protected:
    void SetUp() override {
        ManagersTest::SetUp();
        // The audio manager is attached to the player and initialised before GlobalAudio, whose
        // tracks take their volume and tag state from it.
        audio_ = playerObject_->AddComponent<AudioManager>();
        audio_->player = player_;
        ZozuVeradi::PlayerTestAccess::SetAudioManager(*player_, audio_);
        audio_->Initialize();
        ASSERT_TRUE(OpenAssets());
        project_ = MakeProject(1);
        auto* go = Engine::GameObject::Create("GlobalAudio", project_->transform());
        global_ = go->AddComponent<GlobalAudio>();
        global_->player = player_;
        global_->Initialize();
    }

    // GetTweens writes the list's length into n. Slots may be null or hold stopped tweens, so both
    // are skipped and the result counts just those still running.
    static int RunningTweens() {
        int n = 0, running = 0;
        const auto& list = Tween::GetTweens(n);
        for (int i = 0; i < n; ++i)
            if (list[static_cast<size_t>(i)] && !list[static_cast<size_t>(i)]->stop) ++running;
        return running;
    }

    // Steps until the track has its clip and plays.
    bool WaitForClip(SubAudio* track) {
        // Gives up after 60 steps and returns false. The lambda keeps the raw pointer, so the
        // track must outlive the wait.
        return StepUntil([track] { return track->isPlaying; }, 60);
    }

    AudioManager* audio_ = nullptr;
    Project* project_ = nullptr;
    GlobalAudio* global_ = nullptr;
};

TEST_F(GlobalAudioTest, TrackWaitsForItsClipThenFadesIn) {
    audio_->SetMusicVolume(0.5f);
    // The music volume is multiplied in at this call: 0.5 * 0.8 = 0.4 is the level the fade ends
    // at, whatever the manager is set to afterwards.
    SubAudio* track = global_->Play("song", true, 0.8f, 1.0f, "music", {});
    ASSERT_TRUE(track);
    EXPECT_EQ(track->gameObject()->name(), "song");
    EXPECT_EQ(track->transform()->parent(), global_->transform());
    EXPECT_EQ(global_->currentAudio.Get(), track);
    EXPECT_FALSE(track->isPlaying);
    EXPECT_FLOAT_EQ(track->Volume(), 0.0f);
    audio_->SetMusicVolume(1.0f);  // later changes do not reach the track

    ASSERT_TRUE(WaitForClip(track));
    Engine::AudioSource* source = track->audioSource.Get();
    ASSERT_TRUE(source);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_TRUE(source->loop());
    EXPECT_EQ(Count("song"), 1);
    Step(15);  // a quarter of a second: half way
    // Half of 0.4 is 0.2. The wide band leaves room for the shape of the fade and for the frame in
    // which the clip arrived.
    EXPECT_GT(track->Volume(), 0.1f);
    EXPECT_LT(track->Volume(), 0.35f);
    // 15 + 20 = 35 steps, past the 30 of the fade, so the end value can be compared exactly.
    Step(20);
    EXPECT_FLOAT_EQ(track->Volume(), 0.4f);
}

TEST_F(GlobalAudioTest, SameKeyKeepsThePlayingTrack) {
    int first = 0, second = 0;
    SubAudio* track = global_->Play("song", true, 1.0f, 1.0f, "music", [&] { ++first; });
    ASSERT_TRUE(WaitForClip(track));
    Step(40);
    // Loop flag, volume and callback all differ from the first call, so the checks below would
    // show if any of them replaced what the playing track has.
    SubAudio* again = global_->Play("song", false, 0.2f, 1.0f, "music", [&] { ++second; });
    EXPECT_EQ(again, track);
    EXPECT_TRUE(track->loop);
    EXPECT_FLOAT_EQ(track->Volume(), 1.0f);
    EXPECT_TRUE(track->audioSource->isPlaying());
    Step(60);
    // The sum covers both callbacks: the first is not called for being asked again, nor the second
    // for being turned down.
    EXPECT_EQ(first + second, 0);
}

TEST_F(GlobalAudioTest, AnotherKeyFadesTheOldTrackOutWhileTheNewOneWaits) {
    SubAudio* old = global_->Play("song", true, 1.0f, 1.0f, "music", {});
    ASSERT_TRUE(WaitForClip(old));
    Step(40);
    Engine::Ref<SubAudio> oldRef(old);
    SubAudio* next = global_->Play("chime", true, 1.0f, 1.0f, "SoundFX", {});
    EXPECT_NE(next, old);
    EXPECT_EQ(global_->currentAudio.Get(), next);
    EXPECT_FALSE(next->isPlaying);
    Step(15);
    // Guards the reads through the raw pointer below: halfway through its fade-out the old track
    // must still exist.
    ASSERT_TRUE(oldRef);
    EXPECT_GT(old->Volume(), 0.2f);
    EXPECT_LT(old->Volume(), 0.8f);
    EXPECT_TRUE(next->isPlaying);  // its clip arrived meanwhile
    Step(20);
    EXPECT_FALSE(oldRef);
    // The old track's hold on its clip went with it, so no holder of the song is left.
    EXPECT_EQ(Count("song"), 0);
    EXPECT_EQ(Count("chime"), 1);
}

TEST_F(GlobalAudioTest, TrackStartsPausedWhileItsTagIsOffAndResumesWithIt) {
    // Switched off before Play, so the track is created paused and not paused later by the change
    // event.
    audio_->Set("music", false);
    SubAudio* track = global_->Play("song", true, 1.0f, 1.0f, "music", {});
    EXPECT_TRUE(track->paused);
    // isPlaying turns true even for a paused track: it says that the clip has arrived and the
    // track has started, while the source itself stays silent.
    ASSERT_TRUE(WaitForClip(track));
    ASSERT_TRUE(track->audioSource->clip());
    EXPECT_FALSE(track->audioSource->isPlaying());

    audio_->Set("SoundFX", false);  // another tag: no change
    EXPECT_FALSE(track->audioSource->isPlaying());
    audio_->Set("music", true);
    EXPECT_FALSE(track->paused);
    EXPECT_TRUE(track->audioSource->isPlaying());
    audio_->Set("music", false);
    EXPECT_TRUE(track->paused);
    EXPECT_FALSE(track->audioSource->isPlaying());
}

TEST_F(GlobalAudioTest, OneShotTrackCompletesAfterItsClipAndGoes) {
    int completed = 0;
    SubAudio* track = global_->Play("chime", false, 1.0f, 1.0f, "", [&] { ++completed; });
    Engine::Ref<SubAudio> ref(track);
    ASSERT_TRUE(WaitForClip(track));
    // 7 steps are about 0.117 s, just past the clip's end but well inside the fade-out, so the
    // track can still be read.
    Step(7);  // the clip lasts 0.1 s
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(track->isPlaying);
    Step(32);  // then the 0.5 s fade-out
    EXPECT_FALSE(ref);
    EXPECT_FALSE(global_->currentAudio);
    EXPECT_EQ(Count("chime"), 0);
    // Asked again after the fade, since the track's removal must not report completion a second
    // time.
    EXPECT_EQ(completed, 1);
}

// Stopping releases the track's own reference on its clip once. Another holder of the same
// clip (here the project's scope) keeps it: a second release would have destroyed the clip
// under it.
TEST_F(GlobalAudioTest, StopReleasesTheClipExactlyOnce) {
    Clip held;
    // The project takes its own hold first, which makes the count 1 before any track exists.
    assets_->Register<Clip>(project_, "chime", [&](Clip c) { held = c; });
    bool loaded = false;
    assets_->Load(project_, [&] { loaded = true; });
    ASSERT_TRUE(StepUntil([&] { return loaded; }));
    ASSERT_TRUE(held);
    ASSERT_EQ(Count("chime"), 1);

    SubAudio* track = global_->Play("chime", true, 1.0f, 1.0f, "", {});
    ASSERT_TRUE(WaitForClip(track));
    // One hold is the project's, the other the track's. After the stop and the fade it must be 1
    // again: 2 would be a leak, 0 a double release.
    EXPECT_EQ(Count("chime"), 2);
    Engine::Ref<SubAudio> ref(track);
    global_->Stop();
    EXPECT_FALSE(global_->currentAudio);
    global_->Stop();  // nothing current any more
    Step(35);
    EXPECT_FALSE(ref);
    EXPECT_EQ(Count("chime"), 1);
    EXPECT_TRUE(held);
    EXPECT_TRUE(held->loaded());
    EXPECT_EQ(Asset("chime"), held);
}

TEST_F(GlobalAudioTest, StopTwiceDuringTheFadeStillReleasesOnce) {
    Clip held;
    assets_->Register<Clip>(project_, "song", [&](Clip c) { held = c; });
    bool loaded = false;
    assets_->Load(project_, [&] { loaded = true; });
    ASSERT_TRUE(StepUntil([&] { return loaded; }));
    SubAudio* track = global_->Play("song", true, 1.0f, 1.0f, "", {});
    ASSERT_TRUE(WaitForClip(track));
    Engine::Ref<SubAudio> ref(track);
    track->Stop();
    // 10 steps are a third of the fade, so the second Stop meets a track that is still fading. The
    // 35 steps after it would be enough even for a fade begun anew.
    Step(10);
    track->Stop();
    Step(35);
    EXPECT_FALSE(ref);
    EXPECT_EQ(Count("song"), 1);
    EXPECT_TRUE(held && held->loaded());
}

TEST_F(GlobalAudioTest, DestroyedTrackStopsItsTweensAndDestroyedHolderUnsubscribes) {
    SubAudio* track = global_->Play("song", true, 1.0f, 1.0f, "music", {});
    ASSERT_TRUE(WaitForClip(track));
    EXPECT_EQ(RunningTweens(), 1);  // the fade-in
    // Destroyed in the middle of its fade-in. A tween left running would go on writing to a track
    // that no longer exists.
    Engine::DestroyImmediate(track->gameObject());
    EXPECT_FALSE(global_->currentAudio);
    EXPECT_EQ(RunningTweens(), 0);
    // Compared with the count just before, because the event may have other subscribers than this
    // holder.
    const size_t before = audio_->onChange.count();
    Engine::DestroyImmediate(global_->gameObject());
    EXPECT_EQ(audio_->onChange.count(), before - 1);
    audio_->Set("music", false);  // reaches nobody, breaks nothing
}

}  // namespace
