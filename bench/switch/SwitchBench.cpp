// A page switch, from Player::NextPage to the switch's end callback (the player's
// onDoneSceneChange), on the null backend. Page to page the switch runs the effect that
// animates nothing (the book's default effect is replaced by it after the load), so the time is the switch's own work (stopping the old page, preparing and starting the new one)
// plus the frames it spans, not a fade's length. The clock is manual: the frames are stepped
// back to back, and "frames" tells how many one switch took.
//
// BM_TurnToPicturePage turns from a plain page to one showing three 2048 x 1536 PNG pictures
// and reports the longest frame of the turn: "longest_frame_cpu_ms", the main thread's CPU time
// in App::Step, and "longest_frame_ms", its wall time (which a busy machine stretches), and the
// frames the turn took. Decoding off the main thread keeps every one of them short.

#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/io/Files.h"
#include "engine/io/ImageCodec.h"

#include "bench/support/BenchBook.h"
#include "player/switch/BaseEffect.h"
#include "player/switch/SceneSwitch.h"

namespace {

using namespace ZozuVeradi;

constexpr int kPages = 10;
constexpr int kPictures = 3;
constexpr int kPictureWidth = 2048;
constexpr int kPictureHeight = 1536;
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
  // The picture page comes last: three full-screen pictures, side by side.
  auto nodes = std::make_shared<ValueList>();
  nodes->push_back(CameraNode(nextId++));
  auto files = std::make_shared<ValueList>();
  for (int i = 0; i < kPictures; ++i) {
    const std::string key = "big" + std::to_string(i);
    files->push_back(Value(key + ".png"));
    const float x = -5.0f + 5.0f * float(i);
    nodes->push_back(Value::Map(
        {"id", nextId++, "name", "Picture " + std::to_string(i), "render_order", i, "components",
         Value::Map({"mesh",
                     Value::Map({"materials", Value::List({Value::Map({"key", key})}), "vertices",
                                 Value::TypedArray(std::vector<Engine::Vector3>{
                                     {x - 2.4f, -1.8f, 0}, {x + 2.4f, -1.8f, 0}, {x + 2.4f, 1.8f, 0}, {x - 2.4f, 1.8f, 0}}),
                                 "uv0",
                                 Value::TypedArray(std::vector<Engine::Vector2>{{0, 0}, {1, 0}, {1, 1}, {0, 1}}),
                                 "indices", Value::List({Value::TypedArray(std::vector<int32_t>{0, 1, 2, 0, 2, 3})})})})}));
  }
  scenes.AsList()->push_back(Value::Map({"id", nextId++, "name", "Pictures", "type", "scene2d", "nodes", Value(nodes)}));
  return Value::Map({"converter_version", 2, "uuid", "bench-switch", "name", "Switch", "type", "2d", "files",
                     Value(files), "groups", Value::NewMap(), "scenes", scenes});
}

// CPU time of the calling (main) thread: what a frame costs us, whatever else the machine runs.
double ThreadCpuMs() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// A noisy picture, so that the PNG is as costly to decode as a painted page.
std::vector<uint8_t> BigPicture(int seed) {
  Engine::Image img;
  img.width = kPictureWidth;
  img.height = kPictureHeight;
  img.channels = 4;
  img.pixels.resize(size_t(kPictureWidth) * kPictureHeight * 4);
  uint32_t state = 2463534242u + uint32_t(seed);
  for (size_t i = 0; i < img.pixels.size(); i += 4) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    const size_t px = i / 4;
    img.pixels[i] = uint8_t((px % kPictureWidth) / 8 + (state & 7));
    img.pixels[i + 1] = uint8_t((px / kPictureWidth) / 6 + ((state >> 3) & 7));
    img.pixels[i + 2] = uint8_t(state >> 24);
    img.pixels[i + 3] = 255;
  }
  return Engine::ImageCodec::EncodePng(img);
}

struct World : bench::BenchBook {
  World() : BenchBook(Engine::RenderBackend::Null, MakeBook()) {
    if (!rs || !loaded()) return;
    for (int i = 0; i < kPictures; ++i)
      Engine::Files::WriteAtomic(player->path() + "/big" + std::to_string(i) + ".png", BigPicture(i));
    player->onDoneSceneChange.Add([this] { ++switchesDone; });
    auto* sceneSwitch = dynamic_cast<SceneSwitch*>(player->sceneSwitch());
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
    if (w.player->GetCurrentPageIndex() >= kPages - 1) {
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

// The turn from the last plain page to the picture page and back; the longest frame of the
// turn to the pictures counts. Frames are stepped in real time (1 ms apart at the least), as
// the pictures arrive from the thread pool.
void BM_TurnToPicturePage(benchmark::State& state) {
  World w;
  if (!w.ready) {
    state.SkipWithError(w.error.empty() ? "no render system" : w.error.c_str());
    return;
  }
  double longest = 0.0;
  double longestCpu = 0.0;
  int64_t frames = 0;
  int64_t turns = 0;
  for (auto _ : state) {
    state.PauseTiming();
    w.player->SwitchToPage(kPages - 1);
    if (w.StepUntilSwitched(w.switchesDone) < 0) {
      state.SkipWithError("cannot reach the last plain page");
      return;
    }
    for (int i = 0; i < 30; ++i) w.app->Step(kDt);
    state.ResumeTiming();
    const int before = w.switchesDone;
    w.player->NextPage();
    int n = 0;
    for (; n < 2000 && w.switchesDone <= before; ++n) {
      const double cpuStart = ThreadCpuMs();
      const auto start = std::chrono::steady_clock::now();
      w.app->Step(kDt);
      const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      longest = std::max(longest, ms);
      longestCpu = std::max(longestCpu, ThreadCpuMs() - cpuStart);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (w.switchesDone <= before) {
      state.SkipWithError("the turn to the pictures did not end");
      return;
    }
    frames += n;
    ++turns;
  }
  state.counters["longest_frame_ms"] = longest;
  state.counters["longest_frame_cpu_ms"] = longestCpu;
  state.counters["frames"] = turns ? double(frames) / double(turns) : 0.0;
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
BENCHMARK(BM_TurnToPicturePage)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_IdlePageFrame)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
