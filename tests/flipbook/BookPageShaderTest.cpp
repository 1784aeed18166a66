// The page shaders of the 3D book drawn on the GL backend: picture, text layer, karaoke word
// highlight and pressed buttons, as the scene sets their properties.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/render/Material.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture2D.h"
#include "tests/engine/render/RenderTestUtil.h"

namespace {

using namespace Engine;
using namespace RenderTest;

// With one pixel and point filtering, a sample gives this colour wherever it is taken. Small
// channel values used as numbers, such as 1, 2 and 3 in the word map, therefore reach the shader
// unblended.
std::shared_ptr<Texture2D> Pixel(Color32 c) {
  auto t = Texture2D::Create(1, 1, TextureFormat::RGBA32);
  const Color32 px[] = {c};
  t->SetPixels32(px);
  t->SetFilterMode(FilterMode::Point);
  t->Apply();
  return t;
}

class BookPageShader : public RenderFixture {
 protected:
  void SetUp() override { StartRenderer(RenderBackend::GL, 32, 32); }

  // Draws one full-screen quad with the material and reads the middle pixel.
  Color32 Draw(const std::shared_ptr<Material>& material) {
    // Camera and quad are added to the current app and not removed, so a second call on the same
    // app would draw two pages.
    OrthoCamera(1.0f, Color(0, 0, 0, 1));
    MeshObject("page", Quad(4, 4), material);
    app->Step(1.0f / 60.0f);
    return ScreenPixel(16, 16);
  }
};

TEST_F(BookPageShader, TheLayersCombineAsTheirPropertiesSay) {
  const Color32 red{255, 0, 0, 255}, blue{0, 0, 255, 255}, green{0, 255, 0, 255};
  // Word map: text 1, word 3, button 2.
  const Color32 words{1, 3, 2, 255};
  struct Case {
    const char* name;
    const char* shader;
    std::function<void(Material&)> set;
    Color32 expected;
  };
  // The cases start from a red picture and set only what they need. Half-covering text has alpha
  // 128, a weight of 128 / 255 = 0.502: red keeps 255 * 0.498 = 127 and blue gets 128.
  const std::vector<Case> cases = {
      {"picture only", "FlipBook/PageText", [](Material&) {}, red},
      {"half-covering text", "FlipBook/PageText",
       [&](Material& m) { m.SetTexture("_TextTex", Pixel({0, 0, 255, 128})); }, {127, 0, 128, 255}},
      {"text outside the highlighted words", "FlipBook/PageKaraoke",
       [&](Material& m) {
         m.SetTexture("_TextTex", Pixel(blue));
         m.SetTexture("_KaraokeTex", Pixel(words));
         m.SetFloat("_Index", 1);
         m.SetFloat("_From", 0);
         m.SetFloat("_To", 3);  // word 3 is not below _To
       },
       blue},
      {"a highlighted word", "FlipBook/PageKaraoke",
       [&](Material& m) {
         m.SetTexture("_TextTex", Pixel(blue));
         m.SetTexture("_KaraokeTex", Pixel(words));
         m.SetColor("_HighlightColor", Color(0, 1, 0, 1));
         m.SetFloat("_Index", 1);
         // The range includes _From and excludes _To, so 3 to 4 holds just word 3. The map's text
         // number 1 equals _Index, and the highlight colour takes the place of the blue text.
         m.SetFloat("_From", 3);
         m.SetFloat("_To", 4);
       },
       green},
      {"another text's ordinal", "FlipBook/PageKaraoke",
       [&](Material& m) {
         m.SetTexture("_TextTex", Pixel(blue));
         m.SetTexture("_KaraokeTex", Pixel(words));
         m.SetColor("_HighlightColor", Color(0, 1, 0, 1));
         // The map says text 1, so index 2 does not match, and the range 0 to 10 has no effect
         // although word 3 lies in it.
         m.SetFloat("_Index", 2);
         m.SetFloat("_From", 0);
         m.SetFloat("_To", 10);
       },
       blue},
      {"a pressed button", "FlipBook/PageKaraokeActive",
       [&](Material& m) {
         m.SetTexture("_KaraokeTex", Pixel(words));
         m.SetTexture("_ActiveTex", Pixel({255, 255, 0, 255}));
         // The map's third channel holds button 2, which equals _Active, so the pixel comes from
         // _ActiveTex.
         m.SetFloat("_Active", 2);
       },
       {255, 255, 0, 255}},
      {"no button pressed", "FlipBook/PageKaraokeActive",
       [&](Material& m) {
         m.SetTexture("_KaraokeTex", Pixel(words));
         m.SetTexture("_ActiveTex", Pixel({255, 255, 0, 255}));
         // A colour channel is never negative, so -1 matches no button and the picture shows.
         m.SetFloat("_Active", -1);
       },
       red},
      {"the room", "FlipBook/Room", [](Material&) {}, red},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Shader* shader = Shader::Find(c.shader);
    ASSERT_NE(shader, nullptr);
    auto material = Material::Create(shader);
    // The picture is set before the case's own properties, so a case could replace it.
    material->SetMainTexture(Pixel(red));
    c.set(*material);
    const Color32 got = Draw(material);
    EXPECT_NEAR(got.r, c.expected.r, 2);
    EXPECT_NEAR(got.g, c.expected.g, 2);
    EXPECT_NEAR(got.b, c.expected.b, 2);
    // A fresh App for the next case, so that only one page is drawn.
    app.reset();
    // The old App is gone before this one is built; assigning without the reset would construct
    // the new one while the old still lived.
    app = std::make_unique<Engine::App>();
  }
}

}  // namespace
