/*
 * Tests playback through audio sources and mixers on a memory device, where sound is rendered as
 * the App steps and not in real time. Tests step the clock and then compare the source's position
 * with the time passed, or take the rendered samples and measure their RMS level. Take hands over
 * what was rendered since the last Take, so a call whose result is ignored clears out sound from
 * before the moment under test. The output is 48000 Hz interleaved stereo, whatever the clip's own
 * rate. The last tests open the audio system in other ways or advance it directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/core/LogCapture.h"
#include "tests/engine/audio/AudioTestSupport.h"

using namespace Engine;
using AudioTest::Media;
using AudioTest::Rms;

namespace {

// A mono sine of `seconds` at `rate`, amplitude 0.5.
std::shared_ptr<AudioClip> Sine(float seconds, int rate = 48000, bool stream = false) {
    const int n = static_cast<int>(seconds * rate);
    // Shared by both callbacks, which live on in the clip after this function returns. Seeking
    // sets the phase, so a streamed sine continues correctly from any position.
    auto phase = std::make_shared<int>(0);
    return AudioClip::Create(
        "sine", n, 1, rate, stream,
        [phase, rate](std::span<float> d) {
            for (float& v : d) v = 0.5f * std::sin(2.0f * std::numbers::pi_v<float> * 440.0f * (*phase)++ / rate);
        },
        [phase](int p) { *phase = p; });
}

// Members are built in the order written: the App first, then the device, then the object and its
// source, which need both. Destruction runs the other way round.
class AudioSourceTest : public ::testing::Test {
protected:
    App app;
    AudioTest::MemoryDevice device;
    GameObject* go = GameObject::Create("speaker");
    AudioSource* source = go->AddComponent<AudioSource>();

    void StepFor(float seconds, float dt = 0.01f) {
        // Rounded and not cut off, because a float quotient such as 0.3 / 0.01 can land just below
        // the whole number and lose a step.
        const long n = std::lround(seconds / dt);
        for (long i = 0; i < n; ++i) app.Step(dt);
    }
};

TEST_F(AudioSourceTest, ClipPlaysToItsEndOnTheMemoryDeviceFollowingTheClock) {
    auto clip = AudioClip::Load(Media("tone440_1s.wav"));
    ASSERT_TRUE(clip);
    int ended = 0;
    source->clipEnded.Add([&](AudioSource* s) {
        EXPECT_EQ(s, source);
        ++ended;
    });
    source->SetClip(clip);
    source->Play();
    EXPECT_TRUE(source->isPlaying());
    EXPECT_FLOAT_EQ(source->time(), 0.0f);
    device.Take();

    StepFor(0.25f);
    EXPECT_TRUE(source->isPlaying());
    // May be off by one sample of the 16000 Hz clip plus a little float error.
    EXPECT_NEAR(source->time(), 0.25f, 1.0f / 16000.0f + 1e-4f);
    EXPECT_NEAR(source->timeSamples(), 4000, 2);
    const auto heard = device.Take();
    // A quarter of a second is 12000 output frames, times two channels, though the clip itself has
    // advanced only 4000 samples.
    EXPECT_EQ(heard.size(), 12000u * 2);
    // A centred mono tone: each side carries it at about 0.5 / sqrt(2) RMS, or less when panned.
    EXPECT_GT(Rms(heard), 0.2);

    StepFor(0.5f);
    EXPECT_NEAR(source->time(), 0.75f, 1e-3f);
    EXPECT_EQ(ended, 0);

    // 1.05 s in all, just past the end of the one-second clip. The source then stops, rewinds to 0
    // and reports the end once.
    StepFor(0.3f);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(source->time(), 0.0f);
    EXPECT_EQ(ended, 1);
    // Drops the last of the tone, so that the next tenth of a second must be silent.
    device.Take();
    StepFor(0.1f);
    EXPECT_EQ(Rms(device.Take()), 0.0);
    EXPECT_EQ(ended, 1);
}

TEST_F(AudioSourceTest, LoopingClipKeepsPlayingAndWrapsItsTime) {
    source->SetClip(AudioClip::Load(Media("stereo_0.5s.wav")));
    source->SetLoop(true);
    int ended = 0;
    source->clipEnded.Add([&](AudioSource*) { ++ended; });
    source->Play();
    StepFor(1.2f);
    EXPECT_TRUE(source->isPlaying());
    // 1.2 s is two full rounds of the half-second clip and 0.2 s of the third. Wrapping round does
    // not count as an end.
    EXPECT_NEAR(source->time(), 0.2f, 1e-3f);
    EXPECT_EQ(ended, 0);
    device.Take();
    StepFor(0.4f);
    EXPECT_GT(Rms(device.Take()), 0.1);

    // Playback stands at 0.1 s of a round here, so without looping the clip ends 0.4 s later,
    // within the steps below.
    source->SetLoop(false);
    StepFor(0.5f);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(ended, 1);
}

TEST_F(AudioSourceTest, PauseHoldsTheTimeAndUnPauseGoesOn) {
    source->SetClip(AudioClip::Load(Media("tone440_1s.wav")));
    source->Play();
    StepFor(0.3f);
    source->Pause();
    EXPECT_FALSE(source->isPlaying());
    EXPECT_TRUE(source->isPaused());
    const float at = source->time();
    EXPECT_NEAR(at, 0.3f, 1e-3f);
    // Clears the sound from before the pause; what follows must be silent while the position
    // stands still.
    device.Take();
    StepFor(0.5f);
    EXPECT_EQ(Rms(device.Take()), 0.0);
    EXPECT_FLOAT_EQ(source->time(), at);

    source->UnPause();
    EXPECT_TRUE(source->isPlaying());
    EXPECT_FALSE(source->isPaused());
    StepFor(0.2f);
    EXPECT_NEAR(source->time(), 0.5f, 1e-3f);
    EXPECT_GT(Rms(device.Take()), 0.2);

    // Stop rewinds; UnPause of a stopped source does nothing.
    source->Stop();
    source->UnPause();
    EXPECT_FALSE(source->isPlaying());
    EXPECT_FALSE(source->isPaused());
    EXPECT_EQ(source->time(), 0.0f);
}

TEST_F(AudioSourceTest, TimeCanBeSetWhilePlayingAndBeforePlay) {
    source->SetClip(AudioClip::Load(Media("tone440_1s.wav")));
    source->SetTime(0.6f);
    EXPECT_NEAR(source->time(), 0.6f, 1e-4f);
    // Play on a stopped source keeps a position set beforehand, hence 0.8 s after 0.2 s of
    // playing. Play on a source that is already playing starts again from 0, as the end of this
    // test shows.
    source->Play();
    StepFor(0.2f);
    EXPECT_NEAR(source->time(), 0.8f, 1e-3f);
    source->SetTime(0.1f);
    StepFor(0.1f);
    EXPECT_NEAR(source->time(), 0.2f, 1e-3f);
    source->SetTimeSamples(16000 * 3 / 4);
    EXPECT_NEAR(source->timeSamples(), 12000, 1);
    // Play starts from the beginning again.
    source->Play();
    EXPECT_EQ(source->timeSamples(), 0);
}

TEST_F(AudioSourceTest, PitchChangesHowFastTheClipAdvances) {
    source->SetClip(AudioClip::Load(Media("tone440_1s.wav")));
    source->SetPitch(2.0f);
    source->Play();
    StepFor(0.2f);
    // At pitch 2 the position runs at twice the clock: 0.2 s of steps is 0.4 s of clip.
    EXPECT_NEAR(source->time(), 0.4f, 2e-3f);
}

TEST_F(AudioSourceTest, StreamedClipPlaysThroughItsReaderAndLoops) {
    auto clip = Sine(1.5f, 48000, true);
    source->SetClip(clip);
    source->Play();
    StepFor(1.0f);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_NEAR(source->time(), 1.0f, 1e-3f);
    EXPECT_GT(Rms(device.Take()), 0.2);
    // 1.6 s in all, past the end of the 1.5 s stream.
    StepFor(0.6f);
    EXPECT_FALSE(source->isPlaying());

    // A long frame does not make a streamed clip run dry.
    source->SetLoop(true);
    source->Play();
    // One step longer than the whole clip: 2.0 s is one round of 1.5 s and 0.5 s of the next. The
    // stream has to be refilled within the step.
    app.Step(2.0f);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_NEAR(source->time(), 0.5f, 1e-3f);
    device.Take();
    app.Step(0.5f);
    // Half a second of stereo, 48000 values. Each window below takes 960 of them, which is 480
    // frames or 10 ms.
    const auto s = device.Take();
    // No gap: every 10 ms window carries the tone.
    for (std::size_t i = 0; i + 960 <= s.size(); i += 960)
        ASSERT_GT(Rms(std::vector<float>(s.begin() + i, s.begin() + i + 960)), 0.1) << "at " << i;
}

TEST_F(AudioSourceTest, VolumeAndMuteScaleTheOutput) {
    source->SetClip(Sine(2.0f));
    source->SetLoop(true);
    source->Play();
    StepFor(0.2f);
    device.Take();
    StepFor(0.2f);
    const double full = Rms(device.Take());
    source->SetVolume(0.5f);
    // The new volume gets 20 ms to take effect and that stretch is thrown away, so the measured
    // part is wholly at the new level. Muting and the mixer test do the same.
    StepFor(0.02f);
    device.Take();
    StepFor(0.2f);
    EXPECT_NEAR(Rms(device.Take()) / full, 0.5, 0.02);
    // Out of range, so it is held at the maximum of 1.
    source->SetVolume(7.0f);
    EXPECT_EQ(source->volume(), 1.0f);
    source->SetMute(true);
    StepFor(0.02f);
    device.Take();
    StepFor(0.2f);
    EXPECT_EQ(Rms(device.Take()), 0.0);
    // Muting silences the output but does not stop the source.
    EXPECT_TRUE(source->isPlaying());
}

TEST_F(AudioSourceTest, MixerParameterAtMinus40DbLowersTheLevel) {
    auto mixer = AudioMixer::Create("book");
    auto scene = mixer->AddGroup("Scene");
    mixer->ExposeVolume("sceneVolume", scene, 0.0f);
    source->SetOutputAudioMixerGroup(scene);
    source->SetClip(Sine(3.0f));
    source->SetLoop(true);
    source->Play();
    StepFor(0.1f);
    device.Take();
    StepFor(0.5f);
    // The reference level at 0 dB; both later measurements are ratios to it, so the sine's own
    // level does not matter.
    const double full = Rms(device.Take());
    ASSERT_GT(full, 0.2);

    ASSERT_TRUE(mixer->SetFloat("sceneVolume", -40.0f));
    app.Step(0.02f);
    device.Take();
    StepFor(0.5f);
    const double low = Rms(device.Take());
    // 20 * log10 of the amplitude ratio, so -40 dB means a hundredth of the level and -20 dB a
    // tenth.
    EXPECT_NEAR(20.0 * std::log10(low / full), -40.0, 0.5);

    // The master group scales every group under it.
    mixer->ClearFloat("sceneVolume");
    mixer->ExposeVolume("masterVolume", mixer->master(), 0.0f);
    mixer->SetFloat("masterVolume", -20.0f);
    app.Step(0.02f);
    device.Take();
    StepFor(0.5f);
    EXPECT_NEAR(20.0 * std::log10(Rms(device.Take()) / full), -20.0, 0.5);
}

TEST_F(AudioSourceTest, PlayOneShotPlaysBesideTheClip) {
    source->SetClip(Sine(1.0f));
    // The half-second sound is still going after 0.3 s and over after 0.6 s. isPlaying covers
    // one-shot sounds as well, although time follows only the source's own clip.
    source->PlayOneShot(AudioClip::Load(Media("stereo_0.5s.wav")), 0.5f);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_EQ(source->time(), 0.0f);  // the source's own clip is not playing
    StepFor(0.3f);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_GT(Rms(device.Take()), 0.05);
    StepFor(0.3f);
    EXPECT_FALSE(source->isPlaying());
    // Stop ends one-shot sounds too.
    source->PlayOneShot(Sine(1.0f));
    source->Stop();
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioSourceTest, PlayOnAwakeStartsWhenEnabledAndDisablingStops) {
    GameObject* other = GameObject::Create("other");
    // Made inactive before the component is added, so that the clip can be set before the source
    // wakes and starts by itself.
    other->SetActive(false);
    auto* s = other->AddComponent<AudioSource>();
    s->SetClip(Sine(1.0f));
    EXPECT_FALSE(s->isPlaying());
    other->SetActive(true);
    EXPECT_TRUE(s->isPlaying());
    s->SetEnabled(false);
    EXPECT_FALSE(s->isPlaying());
    LogCapture log;
    // Playing a disabled source only logs a warning; the capture is set up just before so that it
    // sees it.
    s->Play();
    EXPECT_FALSE(s->isPlaying());
    EXPECT_TRUE(log.Contains("disabled audio source", LogLevel::Warning));
}

TEST_F(AudioSourceTest, DestroyingAPlayingClipStopsItsSources) {
    auto clip = Sine(1.0f);
    source->SetClip(clip);
    source->Play();
    StepFor(0.1f);
    clip->Destroy();
    // The source still refers to the clip, but it stops at once and a later Play does not start it
    // again.
    EXPECT_FALSE(source->isPlaying());
    device.Take();
    StepFor(0.1f);
    EXPECT_EQ(Rms(device.Take()), 0.0);
    source->Play();
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioSourceTest, CopiesTakeTheSettingsButNotThePlayback) {
    auto mixer = AudioMixer::Create("m");
    auto group = mixer->AddGroup("Popup");
    source->SetClip(Sine(1.0f));
    source->SetVolume(0.3f);
    source->SetLoop(true);
    source->SetOutputAudioMixerGroup(group);
    // Otherwise the copy could start by itself on waking, and its silence would say nothing about
    // whether playback is copied.
    source->SetPlayOnAwake(false);
    source->Play();
    GameObject* copy = Instantiate(go);
    auto* s = copy->GetComponent<AudioSource>();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->clip(), source->clip());
    EXPECT_FLOAT_EQ(s->volume(), 0.3f);
    EXPECT_TRUE(s->loop());
    EXPECT_EQ(s->outputAudioMixerGroup(), group);
    EXPECT_FALSE(s->isPlaying());
}

TEST(AudioSystem, DeviceBackendFallsBackToMemoryWhenThereIsNoDevice) {
    App app;
    LogCapture log;
    AudioSystem& s = AudioSystem::Open(AudioSystem::Backend::Device);
    // Both outcomes are valid, since a machine may or may not have sound output; the notice has to
    // match the backend in use.
    if (s.backend() == AudioSystem::Backend::Memory)
        EXPECT_TRUE(log.Contains("sound is off", LogLevel::Info));
    else
        EXPECT_FALSE(log.Contains("sound is off"));
    // Trying the outputs is no fault of ours: whatever the libraries said stays below Info.
    EXPECT_EQ(log.Count(LogLevel::Warning) + log.Count(LogLevel::Error), 0u);
    AudioSystem::Shutdown();
    EXPECT_FALSE(AudioSystem::isOpen());
}

TEST(AudioSystem, FirstSoundOfTheAppOpensTheSystemAndPlays) {
    App app;
    // No memory device is made in this test, so the system must still be closed here for its
    // opening to be the source's doing.
    ASSERT_FALSE(AudioSystem::isOpen());
    GameObject* go = GameObject::Create("first");
    AudioSource* source = go->AddComponent<AudioSource>();
    source->SetClip(Sine(0.5f, 48000, true));
    source->Play();
    EXPECT_TRUE(AudioSystem::isOpen());
    EXPECT_TRUE(source->isPlaying());
}

TEST(AudioSystem, MemoryRendererCarriesFractionsOfASample) {
    App app;
    AudioTest::MemoryDevice device;
    // Each call should give 48000 / 60 = 800 frames, but 1/60 has no exact binary form, so a part
    // of a frame cut off on each call could add up to missing frames. One second must give exactly
    // 48000, or 96000 stereo values.
    for (int i = 0; i < 60; ++i) device.system().Advance(1.0 / 60.0);
    EXPECT_EQ(device.system().renderedFrames(), 48000u);
    EXPECT_EQ(device.Take().size(), 96000u);
}

}  // namespace
