// One frame of a page with 500 mesh nodes: the whole App step (update, late update and the
// render phase), with the null backend and the offscreen GL backend. Target: under 2 ms of
// CPU time a frame.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/support/BenchBook.h"

namespace {

using namespace ZozuVeradi;

constexpr int kMeshes = 500;

using bench::CameraNode;

// A cover and one page; the page holds a camera and a 25 x 20 grid of small quads in view,
// every one with its own draw order.
Value MakeBook() {
  auto nodes = std::make_shared<ValueList>();
  nodes->push_back(CameraNode(10));
  for (int n = 0; n < kMeshes; ++n) {
    const float x = -7.2f + 0.6f * float(n % 25);
    const float y = -4.0f + 0.42f * float(n / 25);
    nodes->push_back(Value::Map({"id", 100 + n, "name", "Quad " + std::to_string(n), "position",
                                 Engine::Vector3(x, y, 0), "render_order", n, "components",
                                 Value::Map({"mesh", Value::Map({"width", 0.5f, "height", 0.35f})})}));
  }
  Value scenes = Value::List({
      Value::Map({"id", 1, "name", "Cover", "type", "mainmenu", "nodes", Value::List({CameraNode(2)})}),
      Value::Map({"id", 3, "name", "Page", "type", "scene2d", "nodes", Value(nodes)}),
  });
  return Value::Map({"converter_version", 2, "uuid", "bench-frame", "name", "Frame", "type", "2d", "files",
                     Value::NewList(), "groups", Value::NewMap(), "scenes", scenes});
}

// The book loaded and its page shown, past the switch's last tweens.
struct World : bench::BenchBook {
  explicit World(Engine::RenderBackend backend) : BenchBook(backend, MakeBook()) {
    if (!rs || !loaded()) return;
    player->SwitchToPage(0);
    for (int i = 0; i < 600 && (player->loading || player->GetCurrentPageIndex() != 0); ++i) app->Step(1.0f / 60.0f);
    if (player->GetCurrentPageIndex() != 0) {
      error = "the page was not shown";
      return;
    }
    for (int i = 0; i < 120; ++i) app->Step(1.0f / 60.0f);
    ready = true;
  }
  bool ready = false;
};

void BM_PageFrame(benchmark::State& state) {
  const auto backend = state.range(0) == 0 ? Engine::RenderBackend::Null : Engine::RenderBackend::GL;
  World w(backend);
  if (!w.ready) {
    state.SkipWithError(w.error.empty() ? "no render system" : w.error.c_str());
    return;
  }
  for (auto _ : state) w.app->Step(1.0f / 60.0f);
  state.counters["draws"] = double(w.rs->frameStats().drawCalls);
  state.counters["meshes"] = kMeshes;
  state.SetLabel(state.range(0) == 0 ? "null" : "gl");
}

}  // namespace

BENCHMARK(BM_PageFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
