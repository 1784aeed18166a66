// Brush painting on a 2048 x 2048 picture (a paint layer of 1024 x 1024 texels) shown as a
// grid of 64 x 64 cells: one stroke segment per iteration, as one drag event paints it in a
// frame, walking a long diagonal stroke across the picture. Only the texels near the segment
// are visited; the counter says how many a segment blends. Target: well under a frame (16 ms),
// the layer's upload included, with the null and the offscreen GL backend.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/BenchBook.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Texture2D.h"
#include "player/actions/ColoringAction.h"
#include "player/actions/SetBrushAction.h"
#include "player/components/CameraComponent.h"
#include "player/components/MeshComponent.h"
#include "player/tree/Node.h"
#include "player/tree/Project.h"
#include "player/tree/Scene.h"

namespace {

using namespace ZozuVeradi;

constexpr int kCells = 64;
// Wide enough to fill most of the 1024 x 768 screen (about 690 pixels across).
constexpr float kSize = 26.0f;
constexpr int kPicture = 2048;
constexpr int kSegments = 200;

Value Picture() {
  std::vector<Engine::Vector3> v;
  std::vector<Engine::Vector2> uv;
  for (int j = 0; j <= kCells; ++j)
    for (int i = 0; i <= kCells; ++i) {
      const float u = float(i) / kCells, w = float(j) / kCells;
      v.emplace_back(kSize * (u - 0.5f), kSize * (w - 0.5f), 0.0f);
      uv.emplace_back(u, w);
    }
  std::vector<int32_t> tris;
  for (int j = 0; j < kCells; ++j)
    for (int i = 0; i < kCells; ++i) {
      const int a = j * (kCells + 1) + i;
      tris.insert(tris.end(), {a, a + 1, a + kCells + 2, a, a + kCells + 2, a + kCells + 1});
    }
  return Value::Map({"vertices", Value::TypedArray(v), "uv0", Value::TypedArray(uv), "indices",
                     Value::List({Value::TypedArray(tris)})});
}

Value MakeBook() {
  Value picture = Value::Map({"id", 100, "name", "Picture", "components", Value::Map({"mesh", Picture()})});
  Value brush = Value::Map({"type", "Coloring", "id", 200, "brush", true, "objects", Value::List({100})});
  Value scenes = Value::List({
      Value::Map({"id", 1, "name", "Cover", "type", "mainmenu", "nodes", Value::List({bench::CameraNode(2)})}),
      Value::Map({"id", 3, "name", "Page", "type", "scene2d", "nodes", Value::List({bench::CameraNode(10), picture}),
                  "actions", Value::List({brush})}),
  });
  return Value::Map({"converter_version", 2, "uuid", "bench-colouring", "name", "Colouring", "type", "2d", "files",
                     Value::NewList(), "groups", Value::NewMap(), "scenes", scenes});
}

// The page shown, its picture given a 2048 x 2048 main texture and the colouring action awoken
// again so that it makes the paint layer.
struct World : bench::BenchBook {
  explicit World(Engine::RenderBackend backend) : BenchBook(backend, MakeBook()) {
    if (!rs || !loaded()) return;
    player->SwitchToPage(0);
    for (int i = 0; i < 600 && (player->loading || player->GetCurrentPageIndex() != 0); ++i) app->Step(1.0f / 60.0f);
    Project* p = player->project();
    node = p ? p->GetNode(100) : nullptr;
    action = p ? std::dynamic_pointer_cast<Actions::ColoringAction>(p->GetAction(200)) : nullptr;
    mesh = node ? node->Get<Components::MeshComponent>() : nullptr;
    Scene* s = node ? node->scene.Get() : nullptr;
    camera = s && s->sceneCamera ? s->sceneCamera->renderCamera.Get() : nullptr;
    if (!action || !mesh || !camera) {
      error = std::string("missing:") + (action ? "" : " action") + (mesh ? "" : " picture") + (camera ? "" : " camera");
      return;
    }
    // The book has no picture files: the picture's material is made here, and the component
    // reset so that its per-instance copies are made from it.
    auto material = Engine::Material::Create("ZozuVeradi/Default");
    material->SetMainTexture(Engine::Texture2D::Create(kPicture, kPicture));
    mesh->materials = {material};
    mesh->Reset();
    action->ResetAction();
    action->Awake();
    if (!Actions::ColoringAction::BrushTexture(s, mesh->MaterialsClone()[0]->mainTexture().get())) {
      error = "no paint layer";
      return;
    }
    Actions::SetBrushAction::SetRadius(50.0f);
    Actions::SetBrushAction::SetHardness(5.0f);
    const Engine::Matrix4x4& m = node->transform()->localToWorldMatrix();
    const Engine::Vector3 a = camera->WorldToScreenPoint(m.MultiplyPoint3x4({-kSize / 2, -kSize / 2, 0}));
    const Engine::Vector3 b = camera->WorldToScreenPoint(m.MultiplyPoint3x4({kSize / 2, kSize / 2, 0}));
    from = {a.x, a.y};
    to = {b.x, b.y};
    // A mesh made without materials has no renderer of its own; the painter reads only the
    // renderer's materials.
    renderer = mesh->meshRenderer.Get();
    if (!renderer) {
      auto* r = Engine::GameObject::Create("renderer")->AddComponent<Engine::MeshRenderer>();
      r->SetSharedMaterials(mesh->MaterialsClone());
      renderer = r;
    }
    ready = true;
  }
  bool ready = false;
  Node* node = nullptr;
  Components::MeshComponent* mesh = nullptr;
  std::shared_ptr<Actions::ColoringAction> action;
  Engine::Camera* camera = nullptr;
  Engine::Renderer* renderer = nullptr;
  Engine::Vector2 from, to;
};

void BM_StrokeSegment(benchmark::State& state) {
  const auto backend = state.range(0) == 0 ? Engine::RenderBackend::Null : Engine::RenderBackend::GL;
  World w(backend);
  if (!w.ready) {
    state.SkipWithError(w.error.empty() ? "no render system" : w.error.c_str());
    return;
  }
  const Engine::Matrix4x4 toWorld = w.node->transform()->localToWorldMatrix();
  const Engine::Mesh& geometry = *w.mesh->GetMesh();
  Engine::Renderer* renderer = w.renderer;
  int k = 0;
  double texels = 0;
  for (auto _ : state) {
    const float t0 = float(k % kSegments) / kSegments, t1 = float(k % kSegments + 1) / kSegments;
    const Engine::Vector2 a = w.from + (w.to - w.from) * t0;
    const Engine::Vector2 b = w.from + (w.to - w.from) * t1;
    texels += w.action->DrawOnBrushTexture(renderer, geometry, toWorld, w.camera, a, b);
    ++k;
  }
  state.counters["texels/segment"] = benchmark::Counter(texels / double(state.iterations()));
  state.SetLabel(state.range(0) == 0 ? "null" : "gl");
}

}  // namespace

BENCHMARK(BM_StrokeSegment)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
