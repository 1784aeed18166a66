// A forward screen flip caught mid-curl on the GL backend, against a reviewed picture
// (PB_UPDATE_GOLDEN=1 writes it anew): the old screen's photograph rolls off the new scene.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "player/switch/PageFlip.h"
#include "player/switch/ScreenFlip.h"
#include "player/switch/ScreenFlipFactory.h"
#include "player/tree/Constants.h"
#include "tests/engine/render/RenderTestUtil.h"

namespace {

using ZozuVeradi::Constants;

// Built from the source directory, so the pictures are found whatever directory the test is run
// from.
std::string Goldens() { return std::string(PB_SOURCE_DIR) + "/tests/player/switch/golden"; }

// Serves as both the camera's clear colour and the colour looked for in the shot. None of the four
// quarters comes near it, so a match means that the page is gone from that pixel.
const Engine::Color kNewScene(0.1f, 0.5f, 0.2f, 1.0f);

class ScreenFlipGoldenTest : public RenderTest::RenderFixture {
 protected:
  void SetUp() override {
    // A fatal failure inside the helper would only leave the helper; this wrapper ends the set-up
    // too.
    ASSERT_NO_FATAL_FAILURE(StartRenderer(Engine::RenderBackend::GL, 256, 192));
    Engine::Shader::AddSearchPath(std::string(PB_SOURCE_DIR) + "/resources/shaders");
  }
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) app->Step(1.0f / 60.0f);
  }

  // The old screen: four coloured quarters over the whole view of a scene camera.
  void BuildOldScene() {
    auto* camObject = Engine::GameObject::Create("Scene Camera");
    camera_ = camObject->AddComponent<Engine::Camera>();
    camera_->SetOrthographic(true);
    camera_->SetOrthographicSize(96.0f);
    camera_->SetClearFlags(Engine::CameraClearFlags::SolidColor);
    camera_->SetBackgroundColor(kNewScene);
    camera_->SetCullingMask(Constants::LayerMask(Constants::Layer::Default));

    auto* canvasObject = Engine::GameObject::Create<Engine::RectTransform>("Scene Canvas");
    auto* canvas = canvasObject->AddComponent<Engine::Canvas>();
    canvas->SetRenderMode(Engine::RenderMode::ScreenSpaceCamera);
    canvas->SetWorldCamera(camera_);
    canvas->SetPlaneDistance(10.0f);
    auto* pictureObject = Engine::GameObject::Create<Engine::RectTransform>("Picture", canvasObject->transform());
    // The cast holds because the object was created with a RectTransform as its transform.
    auto* rt = static_cast<Engine::RectTransform*>(pictureObject->transform());
    rt->SetAnchors(Engine::Vector2(0, 0), Engine::Vector2(1, 1));
    rt->SetOffsetMin(Engine::Vector2(0, 0));
    rt->SetOffsetMax(Engine::Vector2(0, 0));
    auto texture = Engine::Texture2D::Create(2, 2);
    // Point filtering keeps the four texels as flat quarters with sharp edges. Blending would mix
    // the colours and spoil the probe near the corner.
    texture->SetFilterMode(Engine::FilterMode::Point);
    texture->SetPixel(0, 1, Engine::Color(0.9f, 0.1f, 0.1f, 1.0f));  // top left
    texture->SetPixel(1, 1, Engine::Color(0.95f, 0.85f, 0.1f, 1.0f));
    texture->SetPixel(0, 0, Engine::Color(0.1f, 0.2f, 0.9f, 1.0f));
    texture->SetPixel(1, 0, Engine::Color(0.95f, 0.95f, 0.95f, 1.0f));
    texture->Apply(false, false);
    auto* image = pictureObject->AddComponent<Engine::RawImage>();
    image->SetTexture(texture);
    picture_ = pictureObject;
  }

  // Compares red, green and blue within a tolerance on the 0 to 255 scale and ignores alpha. Rows
  // count from the top, so (250, 186) in a 256 wide image is pixel 186 * 256 + 250 = 47866, times
  // the channel count. The caller must keep x and y inside the image.
  static bool Near(const Engine::Image& img, int x, int y, const Engine::Color& c, int tol = 12) {
    const std::size_t i = (static_cast<std::size_t>(y) * img.width + x) * img.channels;
    const Engine::Color32 want(c);
    return std::abs(img.pixels[i] - want.r) <= tol && std::abs(img.pixels[i + 1] - want.g) <= tol &&
           std::abs(img.pixels[i + 2] - want.b) <= tol;
  }

  Engine::Camera* camera_ = nullptr;
  Engine::GameObject* picture_ = nullptr;
};

TEST_F(ScreenFlipGoldenTest, MidCurlTheOldScreenRollsOffTheNewScene) {
  BuildOldScene();
  ZozuVeradi::UI::ScreenFlip* flip = ZozuVeradi::UI::ScreenFlipFactory::Create(nullptr);
  Step(2);
  bool prepared = false;
  // The old screen is photographed here, so its picture must stay active until this has reported.
  // Hidden earlier, it would leave only the clear colour to photograph.
  flip->PrepareForward([&] { prepared = true; });
  Step();
  ASSERT_TRUE(prepared);
  // The new scene: only the camera's clear colour.
  picture_->SetActive(false);
  flip->FlipForward({}, false);
  Step(22);
  // Checks that the flip really is in mid-curl after 22 frames. A change in its speed then fails
  // here with a plain number, not as a puzzling difference between pictures.
  const float t = flip->forward->Time();
  ASSERT_GT(t, 0.4f);
  ASSERT_LT(t, 0.55f);
  const Engine::Image shot = RenderTest::ScreenImage();
  // Rows from the top: the upper left is still the flat photograph, the lower right corner has
  // rolled away and shows the new scene.
  EXPECT_TRUE(Near(shot, 8, 8, Engine::Color(0.9f, 0.1f, 0.1f, 1.0f))) << "the photograph is not on the page";
  EXPECT_TRUE(Near(shot, 250, 186, kNewScene)) << "the page has not rolled off the lower right";
  // Counts with a tolerance of 4, tighter than the 12 of the corner probes, so that fewer shaded
  // page pixels pass for the new scene.
  int uncovered = 0;
  for (int y = 0; y < shot.height; ++y)
    for (int x = 0; x < shot.width; ++x) uncovered += Near(shot, x, y, kNewScene, 4) ? 1 : 0;
  // Of the 49152 pixels, the limits ask for more than about 2458 and fewer than about 39322
  // uncovered.
  const double share = double(uncovered) / double(shot.width * shot.height);
  EXPECT_GT(share, 0.05) << "hardly anything of the new scene shows";
  EXPECT_LT(share, 0.8) << "the page is mostly gone already";
  // The exact comparison comes last, after the coarse checks have had the chance to say in words
  // what is wrong with the page.
  EXPECT_TRUE(RenderTest::MatchesGolden(shot, "screen_flip_mid_curl.png", 3, Goldens()));
}

}  // namespace
