// CPU cost of submitting a page: 1,000 textured meshes sharing 50 materials, drawn by one
// orthographic camera, on the GL backend (offscreen) and the null backend. Two layouts: items
// side by side with small gaps (neighbours with one material can share a draw call), and items
// that each overlap the one before (every item needs its own draw call: the worst case).

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture2D.h"

using namespace Engine;

namespace {

std::shared_ptr<Mesh> MakeQuad(float half) {
  auto mesh = Mesh::Create("quad");
  const Vector3 v[] = {{-half, -half, 0}, {half, -half, 0}, {half, half, 0}, {-half, half, 0}};
  const Vector2 uv[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  const Color32 c[] = {{255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}};
  const int tri[] = {0, 1, 2, 0, 2, 3};
  mesh->SetVertices(v);
  mesh->SetUVs(0, uv);
  mesh->SetColors(c);
  mesh->SetTriangles(tri);
  return mesh;
}

void Page(benchmark::State& state, RenderBackend backend, bool overlapping) {
  DisplaySettings s;
  s.backend = backend;
  s.headless = true;
  s.width = 256;
  s.height = 192;
  Shader::AddSearchPath(std::string(PB_SOURCE_DIR) + "/resources/shaders");
  std::string error;
  auto rs = RenderSystem::Create(s, &error);
  if (!rs) {
    state.SkipWithError(error.c_str());
    return;
  }
  {
    App app;
    auto* camGo = GameObject::Create("camera");
    camGo->transform()->SetPosition({0, 0, -10});
    auto* cam = camGo->AddComponent<Camera>();
    cam->SetOrthographic(true);
    cam->SetOrthographicSize(15);

    std::vector<std::shared_ptr<Material>> materials;
    for (int i = 0; i < 50; ++i) {
      auto tex = Texture2D::Create(16, 16);
      std::vector<Color32> px(256, Color32(static_cast<uint8_t>(i * 5), 100, 200, 255));
      tex->SetPixels32(px);
      tex->Apply();
      auto m = Material::Create("Engine/Unlit");
      m->SetMainTexture(tex);
      materials.push_back(m);
    }
    for (int i = 0; i < 1000; ++i) {
      auto* go = GameObject::Create("item");
      go->transform()->SetPosition({static_cast<float>(i % 40) - 20.0f, static_cast<float>(i / 40) - 12.0f, 0});
      // Quads 0.7 wide on a grid of 1 leave gaps; 1.8 wide ones overlap their neighbours.
      go->AddComponent<MeshFilter>(MakeQuad(overlapping ? 0.9f : 0.35f));
      auto* r = go->AddComponent<MeshRenderer>();
      // Every item its own sorting order (as the render-order allocator hands them out), with
      // the materials interleaved: the worst case for state changes.
      r->SetSortingOrder(31999 - i);
      r->SetSharedMaterial(materials[static_cast<size_t>(i % 50)]);
    }
    rs->RenderFrame();  // compile, upload
    for (auto _ : state) rs->RenderFrame();
    const RenderStats& st = rs->frameStats();
    state.counters["items"] = static_cast<double>(rs->frameDraws().size());
    state.counters["draws"] = st.drawCalls;
    state.counters["stateChanges"] = st.stateChanges();
    state.counters["programChanges"] = st.programChanges;
    state.counters["materialChanges"] = st.materialChanges;
    state.counters["textureBinds"] = st.textureBinds;
    state.counters["meshBinds"] = st.meshBinds;
  }
}

void BM_PageGL_Spread(benchmark::State& state) { Page(state, RenderBackend::GL, false); }
void BM_PageGL_Overlapping(benchmark::State& state) { Page(state, RenderBackend::GL, true); }
void BM_PageNull_Spread(benchmark::State& state) { Page(state, RenderBackend::Null, false); }
void BM_PageNull_Overlapping(benchmark::State& state) { Page(state, RenderBackend::Null, true); }

}  // namespace

BENCHMARK(BM_PageGL_Spread)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageGL_Overlapping)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageNull_Spread)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageNull_Overlapping)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
