#pragma once

// Helpers for the render tests: a scene set-up shortcut and golden-image comparison.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/io/ImageCodec.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture2D.h"
#include "tests/engine/render/Headless.h"

namespace RenderTest {

// Base of render test fixtures: a render system of the given backend and size, then an App;
// both are dropped in TearDown, the App first.
class RenderFixture : public ::testing::Test {
 protected:
  void StartRenderer(Engine::RenderBackend backend, int width, int height) {
    rs = RenderTest::Headless(backend, width, height);
    ASSERT_TRUE(rs);
    app = std::make_unique<Engine::App>();
  }
  void TearDown() override {
    app.reset();
    rs.reset();
  }
  std::unique_ptr<Engine::RenderSystem> rs;
  std::unique_ptr<Engine::App> app;
};

inline std::string GoldenDir() { return std::string(PB_SOURCE_DIR) + "/tests/engine/render/golden"; }

// Compares an image (file order, rows from the top) with golden/<name>, channel by channel.
// With PB_UPDATE_GOLDEN=1 the image is written as the new golden instead, to be reviewed
// before it is committed; a missing golden fails.
inline ::testing::AssertionResult MatchesGolden(const Engine::Image& image, const std::string& name, int tolerance = 3,
                                                const std::string& goldenDir = GoldenDir()) {
  namespace fs = std::filesystem;
  const fs::path path = fs::path(goldenDir) / name;
  const char* update = std::getenv("PB_UPDATE_GOLDEN");
  if (update && std::string(update) == "1") {
    fs::create_directories(path.parent_path());
    const auto bytes = Engine::ImageCodec::EncodePng(image);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    std::cout << "[ golden ] wrote " << path << "\n";
    return ::testing::AssertionSuccess();
  }
  if (!fs::exists(path))
    return ::testing::AssertionFailure() << "no golden " << path << " (PB_UPDATE_GOLDEN=1 writes it)";
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto golden = Engine::ImageCodec::Decode(bytes);
  if (!golden) return ::testing::AssertionFailure() << "cannot decode golden " << path;
  const Engine::Image want = golden->Converted(image.channels);
  if (want.width != image.width || want.height != image.height)
    return ::testing::AssertionFailure() << "size " << image.width << "x" << image.height << " vs golden "
                                         << want.width << "x" << want.height;
  int worst = 0;
  std::size_t worstAt = 0, bad = 0;
  for (std::size_t i = 0; i < image.pixels.size(); ++i) {
    const int d = std::abs(int(image.pixels[i]) - int(want.pixels[i]));
    if (d > tolerance) ++bad;
    if (d > worst) {
      worst = d;
      worstAt = i;
    }
  }
  if (bad == 0) return ::testing::AssertionSuccess();
  const std::size_t px = worstAt / static_cast<std::size_t>(image.channels);
  // Keep the actual picture for inspection, in a folder of its own.
  const fs::path actualDir = fs::temp_directory_path() / "pb-render-golden-actual";
  fs::create_directories(actualDir);
  const fs::path actual = actualDir / name;
  const auto actualBytes = Engine::ImageCodec::EncodePng(image);
  std::ofstream(actual, std::ios::binary)
      .write(reinterpret_cast<const char*>(actualBytes.data()), static_cast<std::streamsize>(actualBytes.size()));
  return ::testing::AssertionFailure() << bad << " channel values differ by more than " << tolerance << " from "
                                       << path << "; worst " << worst << " at pixel (" << px % image.width << ", "
                                       << px / image.width << " from the top); actual written to " << actual;
}

// Pixel of the screen (x, y from the lower left) as RGBA.
inline Engine::Color32 ScreenPixel(int x, int y) {
  std::vector<std::uint8_t> px;
  Engine::RenderSystem::current()->device().ReadPixels(nullptr, x, y, 1, 1, px);
  if (px.size() < 4) return {};
  return {px[0], px[1], px[2], px[3]};
}

inline Engine::Image ScreenImage() {
  auto* rs = Engine::RenderSystem::current();
  Engine::Image img;
  img.width = rs->display().width();
  img.height = rs->display().height();
  img.channels = 4;
  rs->device().ReadPixels(nullptr, 0, 0, img.width, img.height, img.pixels);
  img.FlipRows();
  return img;
}

// Quad of size w x h centred at the origin in the xy plane, uv 0..1, one colour.
inline std::shared_ptr<Engine::Mesh> Quad(float w, float h, Engine::Color32 color = {255, 255, 255, 255}) {
  auto mesh = Engine::Mesh::Create("quad");
  const Engine::Vector3 v[] = {{-w / 2, -h / 2, 0}, {w / 2, -h / 2, 0}, {w / 2, h / 2, 0}, {-w / 2, h / 2, 0}};
  const Engine::Vector2 uv[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  const Engine::Color32 c[] = {color, color, color, color};
  const int tri[] = {0, 1, 2, 0, 2, 3};
  mesh->SetVertices(v);
  mesh->SetUVs(0, uv);
  mesh->SetColors(c);
  mesh->SetTriangles(tri);
  return mesh;
}

inline Engine::GameObject* MeshObject(const std::string& name, std::shared_ptr<Engine::Mesh> mesh,
                                      std::shared_ptr<Engine::Material> material, Engine::Vector3 position = {},
                                      int sortingOrder = 0) {
  auto* go = Engine::GameObject::Create(name);
  go->transform()->SetPosition(position);
  go->AddComponent<Engine::MeshFilter>(std::move(mesh));
  auto* r = go->AddComponent<Engine::MeshRenderer>();
  r->SetSharedMaterial(std::move(material));
  r->SetSortingOrder(sortingOrder);
  return go;
}

// Orthographic camera at z = -10 looking along +z that shows `halfHeight` world units above
// and below its centre.
inline Engine::Camera* OrthoCamera(float halfHeight, Engine::Color background, float depth = 0) {
  auto* go = Engine::GameObject::Create("camera");
  go->transform()->SetPosition({0, 0, -10});
  auto* cam = go->AddComponent<Engine::Camera>();
  cam->SetOrthographic(true);
  cam->SetOrthographicSize(halfHeight);
  cam->SetBackgroundColor(background);
  cam->SetDepth(depth);
  cam->SetNearClipPlane(0.1f);
  cam->SetFarClipPlane(100.0f);
  return cam;
}

}  // namespace RenderTest
