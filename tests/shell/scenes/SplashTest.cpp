// The splash scene: plays its clip, shows the picture a moment after the start, and hands over
// to the next scene when the clip ends, or at once when there is no clip to play.

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/RawImage.h"
#include "engine/video/VideoPlayer.h"
#include "shell/scenes/Splash.h"
#include "tests/engine/render/RenderTestUtil.h"

namespace {

constexpr int kSplash = 0;
constexpr int kNext = 1;

class SplashTest : public RenderTest::RenderFixture {
 protected:
  void SetUp() override { StartRenderer(Engine::RenderBackend::GL, 320, 240); }

  void Register(const std::string& clip) {
    Engine::SceneManager::RegisterScene("SplashUnderTest", kSplash, [this, clip] { splash = StartUpChain::Splash::Create(clip); });
    Engine::SceneManager::RegisterScene("AfterSplash", kNext, [] { Engine::GameObject::Create("AfterSplash"); });
    Engine::SceneManager::LoadScene(kSplash);
    Engine::SceneManager::ProcessPending();
  }
  bool HandedOver() const { return Engine::SceneManager::GetActiveScene().buildIndex() == kNext; }
  // Frames of 1/60 s until the next scene is active; -1 when it never came.
  int StepUntilHandedOver(int max, int* planeShownAt = nullptr) {
    for (int i = 1; i <= max; ++i) {
      app->Step(1.0f / 60.0f);
      if (HandedOver()) return i;
      if (planeShownAt && *planeShownAt < 0 && splash && splash->videoPlane && splash->videoPlane->activeSelf())
        *planeShownAt = i;
    }
    return -1;
  }

  StartUpChain::Splash* splash = nullptr;
};

TEST_F(SplashTest, PlaysTheClipToItsEndAndShowsThePictureAfterAMoment) {
  Register(std::string(PB_SOURCE_DIR) + "/tests/media/colors_1s.mp4");
  ASSERT_TRUE(splash && splash->videoPlayer && splash->videoPlane);
  EXPECT_FALSE(splash->videoPlane->activeSelf());

  int planeShownAt = -1;
  const int frames = StepUntilHandedOver(300, &planeShownAt);
  // One second of clip after the frame that prepares it.
  EXPECT_GE(frames, 60);
  EXPECT_LE(frames, 90);
  // 0.4 s after it started playing.
  EXPECT_GE(planeShownAt, 24);
  EXPECT_LE(planeShownAt, 30);
}

TEST_F(SplashTest, ThePlaneShowsTheClipsPicture) {
  Register(std::string(PB_SOURCE_DIR) + "/tests/media/colors_1s.mp4");
  ASSERT_TRUE(splash && splash->videoPlayer);
  for (int i = 0; i < 30 && !splash->videoPlane->activeSelf(); ++i) app->Step(1.0f / 60.0f);
  ASSERT_TRUE(splash->videoPlane->activeSelf());
  auto* picture = splash->videoPlane->GetComponent<Engine::RawImage>();
  ASSERT_TRUE(picture->texture());
  EXPECT_EQ(picture->texture(), std::static_pointer_cast<Engine::Texture>(splash->videoPlayer->texture()));
}

TEST(SplashFillScreen, TheClipKeepsItsShapeAndCoversTheScreen) {
  struct Case {
    int clipW, clipH, screenW, screenH;
    Engine::Rect uv;
  };
  const Case cases[] = {
      {640, 360, 1024, 768, {0.125f, 0.0f, 0.75f, 1.0f}},   // 16:9 on 4:3: the sides are cut
      {640, 360, 1280, 720, {0.0f, 0.0f, 1.0f, 1.0f}},      // the same shape: all of it
      {640, 360, 1280, 360, {0.0f, 0.25f, 1.0f, 0.5f}},     // a wider screen: top and bottom cut
      {0, 360, 1024, 768, {0.0f, 0.0f, 1.0f, 1.0f}},        // no size known: all of it
  };
  for (const Case& c : cases) {
    const Engine::Rect uv = StartUpChain::Splash::FillScreen(c.clipW, c.clipH, c.screenW, c.screenH);
    EXPECT_NEAR(uv.x, c.uv.x, 1e-5f);
    EXPECT_NEAR(uv.y, c.uv.y, 1e-5f);
    EXPECT_NEAR(uv.width, c.uv.width, 1e-5f);
    EXPECT_NEAR(uv.height, c.uv.height, 1e-5f);
  }
}

TEST_F(SplashTest, WithoutAPlayableClipTheChainGoesOnAtOnce) {
  const std::string notAVideo = ::testing::TempDir() + "/splash-not-a-video.mp4";
  std::ofstream(notAVideo) << "this is not a video file";
  for (const std::string& clip : {std::string(), std::string("/nonexistent/splash.mp4"), notAVideo}) {
    SCOPED_TRACE(clip.empty() ? "no clip" : clip);
    Register(clip);
    const int frames = StepUntilHandedOver(5);
    EXPECT_GE(frames, 1);
    EXPECT_LE(frames, 3);
  }
}

}  // namespace
