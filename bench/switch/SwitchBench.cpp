// A page switch, from Player::NextPage to the switch's end callback (the player's
// onDoneSceneChange), on the null backend. Page to page the switch runs the effect that
// animates nothing (the book's default effect is replaced by it after the load), so the time is the switch's own work (stopping the old page, preparing and starting the new one)
// plus the frames it spans, not a fade's length. The clock is manual: the frames are stepped
// back to back, and "frames" tells how many one switch took.

#include <benchmark/benchmark.h>

#include <string>

#include "bench/support/BenchBook.h"
#include "player/switch/BaseEffect.h"
#include "player/switch/SceneSwitch.h"

namespace {

using namespace ZozuVeradi;

constexpr int kPages = 10;
constexpr int kMeshesPerPage = 100;
constexpr float kDt = 1.0f / 60.0f;

using bench::CameraNode;

Value MakeBook() {
  Value scenes = Value::List({Value::Map({"id", 1, "name", "Cover", "type", "mainmenu", "nodes",
                                          Value::List({CameraNode(2)})})});
  int nextId = 10;
  for (int p = 0; p < kPages; ++p) {
    auto nodes = std::make_shared<ValueList>();
    nodes->push_back(CameraNode(nextId++));
    for (int n = 0; n < kMeshesPerPage; ++n)
      nodes->push_back(Value::Map({"id", nextId++, "name", "Quad " + std::to_string(n), "position",
                                   Engine::Vector3(-7.0f + 1.4f * float(n % 10), -4.0f + 0.8f * float(n / 10), 0),
                                   "render_order", n, "components",
                                   Value::Map({"mesh", Value::Map({"width", 1.0f, "height", 0.6f})})}));
    const int actionId = nextId++;
    scenes.AsList()->push_back(Value::Map({"id", nextId++, "name", "Page " + std::to_string(p), "type", "scene2d",
                                           "nodes", Value(nodes), "actions",
                                           Value::List({Value::Map({"id", actionId, "type", "Timer",
                                                                    "autostart", true, "time", 0.5f})})}));
  }
  return Value::Map({"converter_version", 2, "uuid", "bench-switch", "name", "Switch", "type", "2d", "files",
                     Value::NewList(), "groups", Value::NewMap(), "scenes", scenes});
}

struct World : bench::BenchBook {
  World() : BenchBook(Engine::RenderBackend::Null, MakeBook()) {
    if (!rs || !loaded()) return;
    player->onDoneSceneChange.Add([this] { ++switchesDone; });
    auto* sceneSwitch = dynamic_cast<SceneSwitch*>(player->sceneSwitch.Get());
    if (!sceneSwitch) {
      error = "no scene switch";
      return;
    }
    sceneSwitch->defaultEffect = sceneSwitch->GetEffect<SceneSwitchEffects::BaseEffect>();
    ready = ToFirstPage();
    if (!ready) error = "the first page was not shown";
  }
  // Steps until one more switch has ended; the frames it took, or -1.
  int StepUntilSwitched(int before) {
    for (int i = 1; i <= 600; ++i) {
      app->Step(kDt);
      if (switchesDone > before) return i;
    }
    return -1;
  }
  bool ToFirstPage() {
    const int before = switchesDone;
    player->SwitchToPage(0);
    if (StepUntilSwitched(before) < 0) return false;
    // Let the page's own tweens settle before the next switch.
    for (int i = 0; i < 30; ++i) app->Step(kDt);
    return player->GetCurrentPageIndex() == 0;
  }
  int switchesDone = 0;
  bool ready = false;
};

void BM_NextPage(benchmark::State& state) {
  World w;
  if (!w.ready) {
    state.SkipWithError(w.error.empty() ? "no render system" : w.error.c_str());
    return;
  }
  int64_t frames = 0;
  int64_t switches = 0;
  for (auto _ : state) {
    if (w.player->IsLastPage()) {
      state.PauseTiming();
      const bool back = w.ToFirstPage();
      state.ResumeTiming();
      if (!back) {
        state.SkipWithError("cannot go back to the first page");
        return;
      }
    }
    const int before = w.switchesDone;
    w.player->NextPage();
    const int n = w.StepUntilSwitched(before);
    if (n < 0) {
      state.SkipWithError("the switch did not end");
      return;
    }
    frames += n;
    ++switches;
  }
  state.counters["frames"] = switches ? double(frames) / double(switches) : 0.0;
}

// The cost of a frame of a shown page with nothing switching, to set the switch's figure
// against.
void BM_IdlePageFrame(benchmark::State& state) {
  World w;
  if (!w.ready) {
    state.SkipWithError(w.error.empty() ? "no render system" : w.error.c_str());
    return;
  }
  for (auto _ : state) w.app->Step(kDt);
}

}  // namespace

BENCHMARK(BM_NextPage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IdlePageFrame)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
