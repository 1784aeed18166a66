// The screen flip on the null renderer: what the preparations show, the course and easing of the
// curls, the new scene's camera drawing into the backward page and coming back, and the sound.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Time.h"
#include "engine/render/Screen.h"
#include "engine/ui/RawImage.h"
#include "player/Player.h"
#include "player/PlayerServices.h"
#include "player/switch/PageFlip.h"
#include "player/switch/ScreenFlip.h"
#include "player/switch/ScreenFlipFactory.h"
#include "tests/engine/render/RenderTestUtil.h"

namespace {

using ZozuVeradi::UI::PageFlip;
using ZozuVeradi::UI::ScreenFlip;

// It is a Behaviour so that it can sit on the player's object as a component, and it also
// implements the audio interface. The switches and the effects volume are plain public fields,
// which lets a test set them directly and see what the flip makes of them.
class FakeAudio : public Engine::Behaviour, public ZozuVeradi::IAudioManager {
 public:
  void Initialize() override {}
  void Set(const std::string& tag, bool on) override { tags[tag] = on; }
  void RemoveAll() override {}
  void RemoveEvents() override {}
  void StopSoundShots() override {}
  void SetSoundFXVolume(float v) override { fx = v; }
  void SetMusicVolume(float) override {}
  // A tag that was not set counts as on, so a test that leaves the map empty runs with sound
  // effects allowed.
  bool Get(const std::string& tag) const override {
    auto it = tags.find(tag);
    return it == tags.end() || it->second;
  }
  float SoundFXVolume() const override { return fx; }
  std::map<std::string, bool> tags;
  float fx = 1.0f;
};

// At this fixed step a curl of 0.75 s takes 0.75 * 60 = 45 frames, the number behind the frame
// counts expected below.
constexpr float kDt = 1.0f / 60.0f;

class ScreenFlipTest : public RenderTest::RenderFixture {
 protected:
  void SetUp() override {
    // A fatal assertion inside a helper only leaves that helper. The wrapper makes SetUp stop as
    // well, so nothing is built on a renderer that failed to start.
    ASSERT_NO_FATAL_FAILURE(StartRenderer(Engine::RenderBackend::Null, 160, 120));
    auto* go = Engine::GameObject::Create("Player");
    player_ = go->AddComponent<ZozuVeradi::Player>();
    audio_ = go->AddComponent<FakeAudio>();
    player_->audioManager = audio_;
    flip_ = ZozuVeradi::UI::ScreenFlipFactory::Create(player_);
    // The tests dereference these parts without checking them again, so a missing one has to stop
    // the test here.
    ASSERT_TRUE(flip_ && flip_->forward && flip_->backward && flip_->backwardImage && flip_->renderCamera);
    // A short silent clip, whatever the resources folder holds.
    flip_->flipSound->SetClip(Engine::AudioClip::Create("page", 22050, 1, 22050, false));
  }
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) app->Step(kDt);
  }
  // Shown: the object and its parents are active.
  static bool Shown(Engine::Component* c) { return c && c->gameObject()->activeInHierarchy(); }
  // The page's parent is the object that is switched on and off. Looking at its own flag tells
  // whether the flip enabled it, whatever the state of the objects above.
  static bool HolderShown(PageFlip* page) { return page->transform()->parent()->gameObject()->activeSelf(); }

  // Runs a curl to its end, recording the page's time after every frame.
  std::vector<float> RunCurl(PageFlip* page, bool backward, bool& done) {
    std::vector<float> times;
    // The callback writes to the caller's variable through a reference, so that variable has to
    // outlive the curl.
    auto finish = [&done] { done = true; };
    if (backward) flip_->FlipBackward(finish, true);
    else flip_->FlipForward(finish, true);
    // 120 frames are two seconds, well beyond the 45 a curl needs, so a curl that hangs ends the
    // loop with done still false.
    for (int i = 0; i < 120 && !done; ++i) {
      Step();
      // The time is read after the step and before the loop tests done again, so the last entry is
      // the page's time on the completing frame.
      times.push_back(page->Time());
    }
    return times;
  }

  ZozuVeradi::Player* player_ = nullptr;
  FakeAudio* audio_ = nullptr;
  ScreenFlip* flip_ = nullptr;
};

TEST_F(ScreenFlipTest, IdleUntilPreparedThenTheForwardPageShowsAPhotographOfTheScreen) {
  Step();
  EXPECT_FALSE(Shown(flip_->renderCamera.Get()));
  EXPECT_FALSE(HolderShown(flip_->forward.Get()));
  EXPECT_FALSE(HolderShown(flip_->backward.Get()));
  // A leftover time is planted on the hidden page; without it, the later check for 0 could pass
  // though the preparation reset nothing.
  flip_->forward->SetTime(0.6f);

  bool prepared = false;
  flip_->PrepareForward([&] { prepared = true; });
  EXPECT_FALSE(prepared) << "the photograph waits for the end of the frame";
  Step();
  ASSERT_TRUE(prepared);
  ASSERT_TRUE(flip_->screenshot());
  EXPECT_EQ(flip_->screenshot()->width(), Engine::Screen::width());
  EXPECT_EQ(flip_->screenshot()->height(), Engine::Screen::height());
  EXPECT_EQ(flip_->screenshot()->format(), Engine::TextureFormat::RGB24);
  // The page shows the photograph itself, not a copy of it.
  EXPECT_EQ(flip_->forward->texture(), flip_->screenshot());
  EXPECT_EQ(flip_->forward->Time(), 0.0f);
  EXPECT_TRUE(Shown(flip_->renderCamera.Get()));
  EXPECT_TRUE(HolderShown(flip_->forward.Get()));
  EXPECT_FALSE(HolderShown(flip_->backward.Get()));

  // Called without any curl having run: it must be able to hide a flip that was only prepared.
  flip_->PostFlip();
  EXPECT_FALSE(Shown(flip_->renderCamera.Get()));
  EXPECT_FALSE(HolderShown(flip_->forward.Get()));
}

TEST_F(ScreenFlipTest, ForwardCurlRunsLinearlyFromATenthToEightyOneHundredthsIn075Seconds) {
  // An empty callback is accepted by the preparation. The step after it lets the frame end, which
  // is when the photograph is taken.
  flip_->PrepareForward({});
  Step();
  bool done = false;
  const std::vector<float> times = RunCurl(flip_->forward.Get(), false, done);
  ASSERT_TRUE(done);
  // 0.75 s at 60 frames a second, give or take the frame that starts it.
  EXPECT_GE(times.size(), 44u);
  // 45 frames are expected, so the range from 44 to 47 leaves one frame below and two above.
  EXPECT_LE(times.size(), 47u);
  EXPECT_NEAR(flip_->forward->Time(), 0.81f, 1e-4f);
  ASSERT_GE(times.size(), 10u);
  EXPECT_GE(times.front(), 0.1f);
  // The first recorded time may be up to two and a half frames into the curl: 0.1 + 0.71 * 2.5 /
  // 45 is about 0.139.
  EXPECT_LT(times.front(), 0.1f + 0.71f * 2.5f * kDt / 0.75f);
  // Equal steps all the way: linear.
  const float step = 0.71f * kDt / 0.75f;
  // With 0.71 covered in 45 frames, a step is about 0.0158. The loop leaves out the first
  // difference, where the curl starts, and the last, which is cut off at the end value 0.81.
  for (std::size_t i = 2; i + 1 < times.size(); ++i) EXPECT_NEAR(times[i] - times[i - 1], step, 1e-3f) << i;
  // PostFlip is not called in this test, so the curl's own completion has to release the
  // photograph.
  EXPECT_FALSE(flip_->screenshot()) << "the photograph outlives the curl";
}

TEST_F(ScreenFlipTest, BackwardCurlUncurlsEasingOutAndTheSceneCameraReturnsAfterThreeFrames) {
  auto* sceneCameraObject = Engine::GameObject::Create("Scene Camera");
  auto* sceneCamera = sceneCameraObject->AddComponent<Engine::Camera>();
  flip_->PrepareBackward(sceneCamera, {});
  Step();
  ASSERT_TRUE(flip_->sceneTexture());
  EXPECT_EQ(flip_->sceneTexture()->width(), Engine::Screen::width());
  // A depth of 0 asks for a colour texture without a depth buffer.
  EXPECT_EQ(flip_->sceneTexture()->depth(), 0);
  // The scene camera is redirected into a texture that the backward page wears, so the new scene
  // appears on the page while it uncurls.
  EXPECT_EQ(sceneCamera->targetTexture(), flip_->sceneTexture());
  EXPECT_EQ(flip_->backward->texture(), flip_->sceneTexture());
  // Preparation leaves the page at 1, fully turned away; the uncurl itself then runs from 0.81
  // down to 0.1.
  EXPECT_EQ(flip_->backward->Time(), 1.0f);
  ASSERT_TRUE(flip_->screenshot());
  // The old screen lies behind the page as a still image and is covered as the page comes down.
  EXPECT_EQ(flip_->backwardImage->texture(), flip_->screenshot());
  EXPECT_TRUE(Shown(flip_->renderCamera.Get()));
  EXPECT_TRUE(HolderShown(flip_->backward.Get()));
  EXPECT_FALSE(HolderShown(flip_->forward.Get()));

  bool done = false;
  // Taken before the flip starts, so that the camera's return can be counted in frames from here.
  const std::uint64_t start = Engine::Time::frameCount();
  std::uint64_t returnedAt = 0;
  std::vector<float> times;
  flip_->FlipBackward([&] { done = true; }, false);
  for (int i = 0; i < 120 && !done; ++i) {
    Step();
    times.push_back(flip_->backward->Time());
    // Only the first frame without a target is kept; later frames, where the target is still null,
    // must not overwrite it.
    if (!returnedAt && !sceneCamera->targetTexture()) returnedAt = Engine::Time::frameCount();
  }
  ASSERT_TRUE(done);
  // The camera keeps its target through three steps and is found without it after the fourth,
  // hence 4.
  EXPECT_EQ(returnedAt - start, 4u) << "the scene camera draws into the page for three frames";
  EXPECT_GE(times.size(), 44u);
  EXPECT_LE(times.size(), 47u);
  EXPECT_NEAR(flip_->backward->Time(), 0.1f, 1e-4f);
  // Eased out: the steps shrink, and half way through in time three quarters of the way is done.
  ASSERT_GE(times.size(), 40u);
  // The times fall, so the earlier minus the later is a positive step. With a quadratic ease over
  // 45 frames an early step is about 0.03 and one near the end about 0.002, far beyond the factor
  // of three.
  EXPECT_GT(times[1] - times[2], 3.0f * (times[times.size() - 3] - times[times.size() - 2]));
  const std::size_t half = times.size() / 2;
  // Half way in time a quadratic ease-out has covered 1 - 0.5 * 0.5 = 0.75 of the way: 0.81 -
  // 0.5325 = 0.2775. The index is half - 1 because the first entry already holds the time after
  // one step.
  EXPECT_NEAR(times[half - 1], 0.81f - 0.71f * 0.75f, 0.03f);
  // Completion gives the camera back to the screen and drops both textures and the flip's hold on
  // the camera.
  EXPECT_EQ(sceneCamera->targetTexture(), nullptr);
  EXPECT_FALSE(flip_->sceneTexture());
  EXPECT_FALSE(flip_->screenshot());
  EXPECT_EQ(flip_->drawingSceneCamera(), nullptr);
}

TEST_F(ScreenFlipTest, WithoutACameraTheBackwardPageShowsTheEmptySceneTexture) {
  bool prepared = false;
  // With no camera nothing draws into the scene texture, but it is created and shown all the same,
  // and the preparation still reports back.
  flip_->PrepareBackward(nullptr, [&] { prepared = true; });
  Step();
  ASSERT_TRUE(prepared);
  EXPECT_TRUE(HolderShown(flip_->backward.Get()));
  ASSERT_TRUE(flip_->sceneTexture());
  EXPECT_EQ(flip_->backward->texture(), flip_->sceneTexture());
  EXPECT_EQ(flip_->backwardImage->texture(), flip_->screenshot());
  bool done = false;
  // The uncurl has no camera to give back here and must still reach its callback.
  RunCurl(flip_->backward.Get(), true, done);
  EXPECT_TRUE(done);
}

TEST_F(ScreenFlipTest, ThePageSoundPlaysAtTheSoundEffectsVolumeOnlyWhenAllowed) {
  struct Case {
    bool playSound;
    bool soundFxOn;
    bool expectPlaying;
  };
  Engine::AudioSource* source = flip_->flipSound.Get();
  for (const Case c : {Case{true, true, true}, Case{false, true, false}, Case{true, false, false}}) {
    // The source outlasts the cases, so it is stopped first, or a sound left from the case before
    // would pass for a new one. The volume goes back to 1 so that 0.3 can only come from the flip.
    source->Stop();
    source->SetVolume(1.0f);
    audio_->tags["SoundFX"] = c.soundFxOn;
    audio_->fx = 0.3f;
    flip_->PrepareForward({});
    Step();
    bool done = false;
    flip_->FlipForward([&] { done = true; }, c.playSound);
    // Checked before any step: the sound starts within the call that starts the curl, not on a
    // later frame. The values printed on failure tell which case it was.
    EXPECT_EQ(source->isPlaying(), c.expectPlaying) << c.playSound << c.soundFxOn;
    if (c.expectPlaying) {
      EXPECT_FLOAT_EQ(source->volume(), 0.3f);
    }
    for (int i = 0; i < 120 && !done; ++i) Step();
    EXPECT_TRUE(done);
    flip_->PostFlip();
  }
  // No source: the curl runs silently.
  flip_->flipSound = nullptr;
  bool done = false;
  // This curl also runs without a preparation before it, so it must finish with no photograph to
  // show.
  flip_->FlipForward([&] { done = true; }, true);
  for (int i = 0; i < 120 && !done; ++i) Step();
  EXPECT_TRUE(done);
}

}  // namespace
