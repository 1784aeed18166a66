#include <gtest/gtest.h>

#include "engine/core/LogCapture.h"
#include "engine/render/GLDevice.h"
#include "engine/render/ScreenCapture.h"
#include "engine/render/Screen.h"

#include <fstream>
#include <stdlib.h>
#include "tests/engine/render/RenderTestUtil.h"

using namespace Engine;
using namespace RenderTest;

namespace {

class GLRender : public RenderTest::RenderFixture {
 protected:
  void SetUp() override {
    StartRenderer(RenderBackend::GL, 64, 64);
  }
  void Frame() { app->Step(1.0f / 60.0f); }

};

}  // namespace

TEST_F(GLRender, OrthographicCameraClearsToItsColour) {
  OrthoCamera(5, Color(0.2f, 0.4f, 0.6f, 1));
  Frame();
  const Color32 c = ScreenPixel(10, 50);
  EXPECT_NEAR(c.r, 51, 1);
  EXPECT_NEAR(c.g, 102, 1);
  EXPECT_NEAR(c.b, 153, 1);
  EXPECT_EQ(c.a, 255);
  EXPECT_TRUE(MatchesGolden(ScreenImage(), "clear.png"));
}

namespace {

std::shared_ptr<Texture2D> Checker2x2(Color32 a, Color32 b) {
  auto t = Texture2D::Create(2, 2, TextureFormat::RGBA32);
  const Color32 px[] = {a, b, b, a};  // rows from the bottom: (0,0)=a (1,0)=b (0,1)=b (1,1)=a
  t->SetPixels32(px);
  t->SetFilterMode(FilterMode::Point);
  t->SetWrapMode(TextureWrapMode::Clamp);
  t->Apply();
  return t;
}

Color32 PixelAt(const Camera& cam, Vector3 world) {
  const Vector3 s = cam.WorldToScreenPoint(world);
  return ScreenPixel(static_cast<int>(s.x), static_cast<int>(s.y));
}

void ExpectNear(Color32 got, Color32 want, int tol = 2) {
  EXPECT_NEAR(got.r, want.r, tol) << "r";
  EXPECT_NEAR(got.g, want.g, tol) << "g";
  EXPECT_NEAR(got.b, want.b, tol) << "b";
  EXPECT_NEAR(got.a, want.a, tol) << "a";
}

}  // namespace

TEST_F(GLRender, TexturedQuadsWithStraightAlpha) {
  Camera* cam = OrthoCamera(5, Color(0.1f, 0.1f, 0.1f, 1));
  auto unlit = Shader::Find("Engine/Unlit");
  ASSERT_TRUE(unlit);
  auto opaqueMat = Material::Create(unlit);
  opaqueMat->SetMainTexture(Checker2x2({255, 0, 0, 255}, {0, 255, 0, 255}));
  MeshObject("checker", Quad(4, 4), opaqueMat, {-2, 0, 0}, 0);
  // Half-transparent blue over the right half of the checker.
  auto glass = Texture2D::Create(1, 1);
  const Color32 blue[] = {{0, 0, 255, 128}};
  glass->SetPixels32(blue);
  glass->Apply();
  auto glassMat = Material::Create(unlit);
  glassMat->SetMainTexture(glass);
  MeshObject("glass", Quad(4, 4), glassMat, {0, 0, 0}, 1);
  Frame();
  // Texel centres of the checker: lower left red, lower right green.
  ExpectNear(PixelAt(*cam, {-3, -1, 0}), {255, 0, 0, 255});
  ExpectNear(PixelAt(*cam, {-3, 1, 0}), {0, 255, 0, 255});
  // Right texel column is under the glass: straight alpha 128/255 of blue over green/red.
  ExpectNear(PixelAt(*cam, {-1, -1, 0}), {0, 127, 128, 255});
  ExpectNear(PixelAt(*cam, {-1, 1, 0}), {127, 0, 128, 255});
  // Glass over the background only.
  ExpectNear(PixelAt(*cam, {1, 0, 0}), {13, 13, 141, 255});
  EXPECT_TRUE(MatchesGolden(ScreenImage(), "textured_alpha.png"));
}

TEST_F(GLRender, VertexColoursAndSortingOrders) {
  Camera* cam = OrthoCamera(5, Color(0, 0, 0, 1));
  auto mat = Material::Create("Engine/VertexColor");
  // Created in the order red, green, blue; sorting orders put green on top, red at the bottom.
  MeshObject("red", Quad(4, 4, {255, 0, 0, 255}), mat, {-1, -1, 0}, 5);
  MeshObject("green", Quad(4, 4, {0, 255, 0, 255}), mat, {0, 0, 0}, 20);
  MeshObject("blue", Quad(4, 4, {0, 0, 255, 255}), mat, {1, 1, 0}, 10);
  // Gradient: vertex colours are interpolated across the quad.
  auto grad = Quad(2, 2);
  const Color32 c[] = {{0, 0, 0, 255}, {255, 0, 0, 255}, {255, 0, 0, 255}, {0, 0, 0, 255}};
  grad->SetColors(c);
  MeshObject("gradient", grad, mat, {-3.5f, 3.5f, 0}, 0);
  Frame();
  ExpectNear(PixelAt(*cam, {-0.5f, -0.5f, 0}), {0, 255, 0, 255});  // red, green overlap: green
  ExpectNear(PixelAt(*cam, {2.5f, 2.5f, 0}), {0, 0, 255, 255});    // only blue
  ExpectNear(PixelAt(*cam, {0.5f, 0.5f, 0}), {0, 255, 0, 255});    // all three: green
  ExpectNear(PixelAt(*cam, {-2.5f, -2.5f, 0}), {255, 0, 0, 255});  // only red
  const Color32 left = PixelAt(*cam, {-4.3f, 3.5f, 0}), right = PixelAt(*cam, {-2.7f, 3.5f, 0});
  EXPECT_LT(left.r, 80);
  EXPECT_GT(right.r, 175);
  ASSERT_EQ(rs->frameDraws().size(), 4u);
  EXPECT_EQ(rs->frameDraws()[0].gameObject->name(), "gradient");
  EXPECT_EQ(rs->frameDraws()[1].gameObject->name(), "red");
  EXPECT_EQ(rs->frameDraws()[2].gameObject->name(), "blue");
  EXPECT_EQ(rs->frameDraws()[3].gameObject->name(), "green");
  EXPECT_TRUE(MatchesGolden(ScreenImage(), "vertex_colors_sorting.png"));
}

TEST_F(GLRender, AdditiveQuadAddsLight) {
  Camera* cam = OrthoCamera(5, Color(0, 0, 0.2f, 1));
  auto vc = Material::Create("Engine/VertexColor");
  MeshObject("red", Quad(4, 4, {200, 0, 0, 255}), vc, {-1, 0, 0}, 0);
  auto add = Material::Create("Engine/Additive");
  add->SetColor(Color(1, 1, 1, 0.5f));  // adds half of the vertex colour
  MeshObject("glow", Quad(4, 4, {0, 255, 0, 255}), add, {1, 0, 0}, 1);
  Frame();
  ExpectNear(PixelAt(*cam, {0, 0, 0}), {200, 128, 0, 255});    // overlap: opaque red + half green
  ExpectNear(PixelAt(*cam, {2.5f, 0, 0}), {0, 128, 51, 255});  // glow over the background
  ExpectNear(PixelAt(*cam, {-2.5f, 0, 0}), {200, 0, 0, 255});
  EXPECT_TRUE(MatchesGolden(ScreenImage(), "additive.png"));
}

TEST_F(GLRender, PerspectiveCameraWithDepthTest) {
  auto* go = GameObject::Create("persp");
  go->transform()->SetPosition({0, 0, -10});
  auto* cam = go->AddComponent<Camera>();
  cam->SetFieldOfView(60);
  cam->SetBackgroundColor(Color(0, 0, 0, 1));
  auto opaque = Material::Create("Engine/UnlitOpaque");
  // The near quad is drawn first (lower sorting order): the far one must stay hidden behind it.
  MeshObject("near", Quad(4, 4, {255, 255, 0, 255}), opaque, {0, 0, 0}, 0);
  MeshObject("far", Quad(12, 12, {0, 128, 255, 255}), opaque, {0, 0, 5}, 1);
  // A tilted quad that pierces the near one: half in front, half behind.
  auto* tilted = MeshObject("tilted", Quad(6, 1, {255, 0, 255, 255}), opaque, {0, -1.5f, 0}, 2);
  tilted->transform()->SetEulerAngles({0, 40, 0});
  Frame();
  ExpectNear(PixelAt(*cam, {0, 1, 0}), {255, 255, 0, 255});
  ExpectNear(PixelAt(*cam, {5, 5, 5}), {0, 128, 255, 255});
  // 60 degrees of view: at distance 15 the view edge is 15 * tan(30) = 8.66 off the axis.
  EXPECT_NEAR(cam->WorldToViewportPoint({8.660254f, 0, 5}).x, 1.0f, 1e-4f);
  EXPECT_NEAR(cam->WorldToViewportPoint({0, -8.660254f, 5}).y, 0.0f, 1e-4f);
  // Turning +40 degrees about y brings local +x toward the camera (left-handed): the right end
  // of the tilted quad is in front of the near quad, the left end behind it.
  ExpectNear(PixelAt(*cam, {1.6f, -1.5f, -1.35f}), {255, 0, 255, 255});
  ExpectNear(PixelAt(*cam, {-1.6f, -1.5f, 1.35f}), {255, 255, 0, 255});
  EXPECT_TRUE(MatchesGolden(ScreenImage(), "depth_tested_view.png"));
}

TEST_F(GLRender, RenderTextureDrawnOntoAQuad) {
  auto rt = RenderTexture::Create(32, 32, 16);
  // Offscreen camera on layer 3: a red square on white.
  Camera* off = OrthoCamera(5, Color(1, 1, 1, 1), 0);
  off->SetTargetTexture(rt);
  off->SetCullingMask(1 << 3);
  auto vc = Material::Create("Engine/VertexColor");
  auto* inner = MeshObject("inner", Quad(5, 5, {255, 0, 0, 255}), vc, {-2.5f, -2.5f, 0});
  inner->SetLayer(3);
  // Screen camera (drawn after the offscreen one although its depth is lower) shows the texture.
  Camera* cam = OrthoCamera(5, Color(0, 0, 0, 1), -5);
  cam->SetCullingMask(1 << 0);
  auto show = Material::Create("Engine/Unlit");
  show->SetMainTexture(rt);
  MeshObject("screen", Quad(8, 8), show, {0, 0, 0});
  Frame();
  // The quad maps the texture's lower left quarter (red) to its lower left quarter.
  ExpectNear(PixelAt(*cam, {-2, -2, 0}), {255, 0, 0, 255});
  ExpectNear(PixelAt(*cam, {2, 2, 0}), {255, 255, 255, 255});
  ExpectNear(PixelAt(*cam, {4.5f, 4.5f, 0}), {0, 0, 0, 255});
  // Read back the texture itself.
  const auto px = rt->ReadPixels();
  ASSERT_EQ(px.size(), 32u * 32u * 4u);
  EXPECT_EQ(px[(5 * 32 + 5) * 4 + 0], 255);
  EXPECT_EQ(px[(5 * 32 + 5) * 4 + 1], 0);
  EXPECT_EQ(px[(28 * 32 + 28) * 4 + 1], 255);
  EXPECT_TRUE(MatchesGolden(ScreenImage(), "render_texture.png"));
}

TEST_F(GLRender, KeywordVariantsAndGlobalProperties) {
  std::string error;
  Shader* s = Shader::Register(R"(@shader Test/GlobalTint
@keywords RED_ONLY
@blend off
@vertex
out vec4 v_color;
void main() { gl_Position = _MVP * vec4(a_Position, 1.0); v_color = a_Color; }
@fragment
uniform vec4 _Tint;
in vec4 v_color;
void main() {
#ifdef RED_ONLY
  fragColor = vec4(1.0, 0.0, 0.0, 1.0) * v_color;
#else
  fragColor = _Tint * v_color;
#endif
}
)", &error);
  ASSERT_TRUE(s) << error;
  Camera* cam = OrthoCamera(5, Color(0, 0, 0, 1));
  auto plain = Material::Create(s);
  auto red = Material::Create(s);
  red->EnableKeyword("RED_ONLY");
  red->EnableKeyword("NOT_A_KEYWORD_OF_THIS_SHADER");
  MeshObject("plain", Quad(4, 4), plain, {-2.5f, 0, 0});
  MeshObject("red", Quad(4, 4), red, {2.5f, 0, 0});
  Shader::SetGlobalVector("_Tint", Vector4(0, 0.5f, 1, 1));
  Frame();
  ExpectNear(PixelAt(*cam, {-2.5f, 0, 0}), {0, 128, 255, 255});
  ExpectNear(PixelAt(*cam, {2.5f, 0, 0}), {255, 0, 0, 255});
  // A material value wins over the global one.
  plain->SetVector("_Tint", Vector4(1, 1, 0, 1));
  Frame();
  ExpectNear(PixelAt(*cam, {-2.5f, 0, 0}), {255, 255, 0, 255});
  auto* gl = dynamic_cast<GLDevice*>(&rs->device());
  ASSERT_TRUE(gl);
  EXPECT_EQ(gl->compiledPrograms(), 2);  // two variants, each compiled once
  Shader::ClearGlobals();
}

TEST_F(GLRender, BrokenShaderIsLoggedOnceAndDrawsNothing) {
  std::string error;
  Shader* s = Shader::Register("@shader Test/Broken\n@vertex\nvoid main() { gl_Position = undefinedThing; }\n@fragment\nvoid main() { fragColor = vec4(1.0); }\n", &error);
  ASSERT_TRUE(s) << error;
  Camera* cam = OrthoCamera(5, Color(0, 0, 1, 1));
  MeshObject("broken", Quad(4, 4), Material::Create(s), {0, 0, 0});
  LogCapture logs;
  Frame();
  Frame();
  EXPECT_EQ(logs.Count("Test/Broken", LogLevel::Error), 1u);
  ExpectNear(PixelAt(*cam, {0, 0, 0}), {0, 0, 255, 255});
}

TEST_F(GLRender, TextureFormatsSampleAsExpected) {
  Camera* cam = OrthoCamera(5, Color(0, 0, 0, 1));
  struct Case {
    TextureFormat format;
    Color32 in;
    Color32 shown;  // over black, with straight alpha
  };
  const Case cases[] = {
      {TextureFormat::RGBA32, {10, 200, 30, 255}, {10, 200, 30, 255}},
      {TextureFormat::RGB24, {200, 100, 50, 7}, {200, 100, 50, 255}},
      {TextureFormat::RGB565, {255, 128, 0, 255}, {255, 130, 0, 255}},
      {TextureFormat::RGBA4444, {255, 0, 255, 255}, {255, 0, 255, 255}},
      {TextureFormat::Alpha8, {0, 0, 0, 136}, {136, 136, 136, 255}},  // white with alpha 136
  };
  float x = -4;
  for (const Case& c : cases) {
    auto t = Texture2D::Create(1, 1, c.format);
    const Color32 px[] = {c.in};
    t->SetPixels32(px);
    t->Apply();
    auto m = Material::Create("Engine/Unlit");
    m->SetMainTexture(t);
    MeshObject("fmt", Quad(1.5f, 1.5f), m, {x, 0, 0});
    x += 2;
  }
  Frame();
  x = -4;
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.format));
    ExpectNear(PixelAt(*cam, {x, 0, 0}), c.shown, 3);
    x += 2;
  }
}

TEST_F(GLRender, TextureScaleOffsetAndReadPixels) {
  Camera* cam = OrthoCamera(5, Color(0, 0, 0, 1));
  auto m = Material::Create("Engine/Unlit");
  m->SetMainTexture(Checker2x2({255, 0, 0, 255}, {0, 0, 255, 255}));
  // Show only the texture's right column, stretched over the quad.
  m->SetMainTextureScale({0.5f, 1});
  m->SetMainTextureOffset({0.5f, 0});
  MeshObject("q", Quad(10, 10), m, {0, 0, 0});
  Frame();
  ExpectNear(PixelAt(*cam, {-2.5f, -2.5f, 0}), {0, 0, 255, 255});
  ExpectNear(PixelAt(*cam, {2.5f, -2.5f, 0}), {0, 0, 255, 255});
  ExpectNear(PixelAt(*cam, {2.5f, 2.5f, 0}), {255, 0, 0, 255});
  // Copy the upper half of the screen into a texture, as a screen photograph does.
  auto photo = Texture2D::Create(64, 32, TextureFormat::RGB24);
  photo->ReadPixels(Rect(0, 32, 64, 32), 0, 0);
  photo->Apply();
  const auto px = photo->GetPixels32();
  ASSERT_EQ(px.size(), 64u * 32u);
  EXPECT_EQ(px[16 * 64 + 48], Color32(255, 0, 0, 255));
  EXPECT_EQ(px[16 * 64 + 16], Color32(255, 0, 0, 255));
}

TEST_F(GLRender, ViewportRectAndClearFlags) {
  Camera* back = OrthoCamera(5, Color(1, 0, 0, 1), 0);
  Camera* front = OrthoCamera(5, Color(0, 1, 0, 1), 1);
  front->SetRect(Rect(0.5f, 0.5f, 0.5f, 0.5f));
  Frame();
  EXPECT_EQ(ScreenPixel(10, 10), Color32(255, 0, 0, 255));
  EXPECT_EQ(ScreenPixel(50, 50), Color32(0, 255, 0, 255));
  EXPECT_EQ(front->pixelWidth(), 32);
  // Depth-only and nothing keep what the camera below drew.
  front->SetClearFlags(CameraClearFlags::Depth);
  Frame();
  EXPECT_EQ(ScreenPixel(50, 50), Color32(255, 0, 0, 255));
  front->SetClearFlags(CameraClearFlags::Nothing);
  back->SetBackgroundColor(Color(0, 0, 1, 1));
  Frame();
  EXPECT_EQ(ScreenPixel(50, 50), Color32(0, 0, 255, 255));
}

namespace {

struct TempDir {
  std::filesystem::path path;
  TempDir() {
    char tmpl[] = "/tmp/pb-render-XXXXXX";
    path = mkdtemp(tmpl);
  }
  ~TempDir() { std::filesystem::remove_all(path); }
};

std::vector<std::uint8_t> ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

TEST_F(GLRender, ScreenCaptureOfTheLastFrame) {
  OrthoCamera(5, Color(0, 0, 0, 1));
  MeshObject("q", Quad(5, 10, {255, 128, 0, 255}), Material::Create("Engine/VertexColor"), {-2.5f, 0, 0});
  TempDir dir;
  const auto png = dir.path / "shot.png";
  const auto jpg = dir.path / "shot.jpg";
  ASSERT_TRUE(ScreenCapture::RenderFramesToFile(*app, 3, png.string()));
  EXPECT_EQ(rs->framesRendered(), 3u);
  auto image = ImageCodec::Decode(ReadFile(png));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 64);
  EXPECT_EQ(image->height, 64);
  EXPECT_EQ(image->channels, 3);
  // File rows run from the top: the left half is orange, the right half black.
  const auto at = [&](const Image& im, int x, int y) { return &im.pixels[(static_cast<size_t>(y) * im.width + x) * im.channels]; };
  EXPECT_EQ(at(*image, 10, 5)[0], 255);
  EXPECT_EQ(at(*image, 10, 5)[1], 128);
  EXPECT_EQ(at(*image, 50, 60)[0], 0);
  ASSERT_TRUE(ScreenCapture::CaptureScreenshot(jpg.string()));
  auto jpeg = ImageCodec::Decode(ReadFile(jpg));
  ASSERT_TRUE(jpeg);
  EXPECT_EQ(ImageCodec::Detect(ReadFile(jpg)), ImageFormat::Jpeg);
  EXPECT_NEAR(at(*jpeg, 10, 5)[0], 255, 8);
  auto tex = ScreenCapture::CaptureScreenshotAsTexture();
  ASSERT_TRUE(tex);
  EXPECT_EQ(tex->GetPixel(10, 10), Color(Color32(255, 128, 0, 255)));
  EXPECT_EQ(tex->GetPixel(50, 10), Color(0, 0, 0, 1));
}

TEST_F(GLRender, CaptureToAnUnwritablePathFails) {
  OrthoCamera(5, Color(0, 0, 0, 1));
  Frame();
  LogCapture logs;
  EXPECT_FALSE(ScreenCapture::CaptureScreenshot("/proc/definitely/not/here.png"));
  EXPECT_TRUE(logs.Contains("ScreenCapture", LogLevel::Error));
}

TEST_F(GLRender, BatchedDrawsLookLikeSeparateDraws) {
  // The same scene twice: with the batchable engine shader, and with a copy that may not batch.
  const std::string unlit = R"(@vertex
uniform vec4 _MainTex_ST;
out vec2 v_uv;
out vec4 v_color;
void main() {
  gl_Position = _MVP * vec4(a_Position, 1.0);
  v_uv = a_TexCoord0.xy * _MainTex_ST.xy + _MainTex_ST.zw;
  v_color = a_Color;
}
@fragment
uniform sampler2D _MainTex;
in vec2 v_uv;
in vec4 v_color;
void main() { fragColor = texture(_MainTex, v_uv) * v_color; }
)";
  Shader* batched = Shader::Register("@shader Test/Batched\n@batch on\n" + unlit);
  Shader* single = Shader::Register("@shader Test/Single\n" + unlit);
  ASSERT_TRUE(batched && single);
  OrthoCamera(5, Color(0.2f, 0.2f, 0.2f, 1));
  auto texA = Checker2x2({255, 0, 0, 255}, {255, 255, 0, 160});
  auto texB = Checker2x2({0, 0, 255, 200}, {0, 255, 255, 255});
  std::vector<std::shared_ptr<Material>> mats;
  for (Shader* s : {batched, single})
    for (auto& t : {texA, texB}) {
      auto m = Material::Create(s);
      m->SetMainTexture(t);
      mats.push_back(m);
    }
  std::vector<GameObject*> objects;
  // A spread grid of turned and stretched quads (these can share draws) and four overlapping
  // ones in the middle (these must keep their order).
  for (int i = 0; i < 24; ++i) {
    auto q = Quad(1.2f, 0.9f, {static_cast<uint8_t>(255 - i * 8), 255, static_cast<uint8_t>(i * 10), 255});
    const Vector3 at = i < 20 ? Vector3((i % 5) * 2.2f - 4.4f, (i / 5) * 2.4f - 3.6f, 0) : Vector3((i - 21.5f) * 0.4f, 0.3f, 0);
    auto* go = MeshObject("item", q, mats[static_cast<size_t>(i % 2)], at, i);
    go->transform()->SetEulerAngles({0, 0, i * 15.0f});
    go->transform()->SetLocalScale({1 + (i % 3) * 0.2f, 1, 1});
    objects.push_back(go);
  }
  Frame();
  const int batchedDraws = rs->frameStats().drawCalls;
  const Image withBatching = ScreenImage();
  for (int i = 0; i < 24; ++i) objects[i]->GetComponent<MeshRenderer>()->SetSharedMaterial(mats[2 + static_cast<size_t>(i % 2)]);
  Frame();
  EXPECT_EQ(rs->frameStats().drawCalls, 24);
  EXPECT_LT(batchedDraws, 24);
  const Image without = ScreenImage();
  ASSERT_EQ(withBatching.pixels.size(), without.pixels.size());
  int worst = 0;
  for (size_t i = 0; i < without.pixels.size(); ++i) worst = std::max(worst, std::abs(withBatching.pixels[i] - without.pixels[i]));
  EXPECT_LE(worst, 1);
}

TEST_F(GLRender, ResizingTheScreen) {
  Camera* cam = OrthoCamera(5, Color(0, 1, 0, 1));
  Screen::SetResolution(40, 20);
  Frame();
  EXPECT_EQ(rs->display().width(), 40);
  EXPECT_EQ(cam->pixelWidth(), 40);
  EXPECT_FLOAT_EQ(cam->aspect(), 2.0f);
  const Image img = ScreenImage();
  EXPECT_EQ(img.width, 40);
  EXPECT_EQ(img.height, 20);
  EXPECT_EQ(ScreenPixel(39, 19), Color32(0, 255, 0, 255));
}

TEST(GLDisplay, WindowRequestWithoutADisplayRunsHeadless) {
  if (std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY")) GTEST_SKIP() << "a display is available";
  const std::string saved = std::getenv("SDL_VIDEODRIVER") ? std::getenv("SDL_VIDEODRIVER") : "";
  unsetenv("SDL_VIDEODRIVER");
  DisplaySettings s;
  s.backend = RenderBackend::GL;
  s.headless = false;
  s.width = 32;
  s.height = 32;
  std::string error;
  LogCapture logs;
  auto rs = RenderSystem::Create(s, &error);
  if (!saved.empty()) setenv("SDL_VIDEODRIVER", saved.c_str(), 1);
  ASSERT_TRUE(rs) << error;
  EXPECT_TRUE(rs->display().headless());
  EXPECT_TRUE(logs.Contains("running headless", LogLevel::Warning));
}
