// Loading a book from index bytes to a built object tree, stage by stage: reading the index
// file, LZF decompression, BOR decoding and building the project, scenes, nodes and actions
// (no textures). The full size is 200 scenes, 20,000 nodes and 5,000 actions; the half size
// shows that the cost grows linearly. Target: under 150 ms for all stages together.
// Each figure is the median of five repetitions, each after a short warm-up, so that one
// disturbed run on a shared machine does not decide it.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/io/Files.h"
#include "engine/io/Folders.h"
#include "foundation/formats/BOR.h"
#include "foundation/formats/Lzf.h"
#include "player/Player.h"
#include "player/tree/Project.h"
#include "player/actions/ActionTypes.h"

namespace {

using namespace ZozuVeradi;

// A book index shaped like real ones: every scene has a camera, a tree of nodes with
// transforms (some with a mesh quad) and actions wired by relations.
Value MakeBook(int scenes, int nodesPerScene, int actionsPerScene) {
  auto sceneList = std::make_shared<ValueList>();
  int nextId = 1;
  for (int s = 0; s < scenes; ++s) {
    const int sceneId = nextId++;
    auto topNodes = std::make_shared<ValueList>();
    ListPtr group;
    for (int n = 0; n < nodesPerScene; ++n) {
      auto node = std::make_shared<ValueMap>();
      const int nodeId = nextId++;
      node->Set(Value("id"), Value(nodeId));
      node->Set(Value("name"), Value("Node " + std::to_string(n)));
      node->Set(Value("position"), Value(Engine::Vector3(float(n % 16), float(n / 16), 0.0f)));
      node->Set(Value("scale"), Value(Engine::Vector3(1, 1, 1)));
      node->Set(Value("rotation"), Value(Engine::Vector3(0, 0, float(n % 360))));
      node->Set(Value("render_order"), Value(n));
      if (n % 4 == 0)
        node->Set(Value("components"),
                  Value::Map({"mesh", Value::Map({"width", 1.0f, "height", 1.0f, "shader", "Default"})}));
      // Groups of ten: one parent, nine children.
      if (n % 10 == 0) {
        group = std::make_shared<ValueList>();
        node->Set(Value("nodes"), Value(group));
        topNodes->push_back(Value(node));
      } else {
        group->push_back(Value(node));
      }
    }
    auto actions = std::make_shared<ValueList>();
    for (int a = 0; a < actionsPerScene; ++a) {
      const int actionId = nextId++;
      actions->push_back(Value::Map({
          "id", actionId,
          "type", a % 2 == 0 ? "TapTween" : "Timer",
          "autostart", a == 0,
          "time", 0.25f,
          "object", sceneId + 1 + (a % nodesPerScene),
          "relations", Value::List({Value::Map({"action", actionId + 1, "in", "Start", "out", "Complete"})}),
      }));
    }
    sceneList->push_back(Value::Map({
        "id", sceneId,
        "name", "Page " + std::to_string(s),
        "type", s == 0 ? "mainmenu" : "scene2d",
        "filter", "ALL",
        "nodes", Value(topNodes),
        "actions", Value(actions),
    }));
  }
  return Value::Map({"converter_version", 2, "uuid", "bench-book", "name", "Bench", "type", "2d", "files",
                     Value::NewList(), "groups", Value::NewMap(), "scenes", Value(sceneList)});
}

struct Book {
  std::string folder;
  std::vector<uint8_t> compressed;
  std::vector<uint8_t> plain;
  Value tree;
};

// One book per size, written once.
const Book& BookOfSize(int scale) {
  static std::unique_ptr<Book> books[3];
  std::unique_ptr<Book>& b = books[scale];
  if (!b) {
    b = std::make_unique<Book>();
    const int scenes = 100 * scale;
    Value tree = MakeBook(scenes, 100, 25);
    b->plain = BOR::Encode(tree);
    b->compressed = Lzf::Compress(b->plain);
    b->folder = Engine::Folders::temporaryCachePath() + "/bench-load-" + std::to_string(scale);
    Engine::Files::WriteAtomic(b->folder + "/out.datalzf", b->compressed);
  }
  return *b;
}

// The engine world in which the trees are built, shared by the runs.
struct World {
  World() {
    char tmpl[] = "/tmp/bench-load-XXXXXX";
    if (mkdtemp(tmpl)) root = tmpl;
    Engine::Folders::UseRoot(root);
    Engine::Log::SetStderrEnabled(false);
    Actions::ActionTypes::RegisterAll();
    app = std::make_unique<Engine::App>();
    player = Engine::GameObject::Create("Player")->AddComponent<Player>();
    player->player = player;
  }
  ~World() {
    app.reset();
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  std::string root;
  std::unique_ptr<Engine::App> app;
  Player* player = nullptr;
};

World& TheWorld() {
  static World w;
  return w;
}

void SetCounters(benchmark::State& state, int scale) {
  state.counters["scenes"] = 100.0 * scale;
  state.counters["nodes"] = 10000.0 * scale;
  state.counters["actions"] = 2500.0 * scale;
}

void BM_Read(benchmark::State& state) {
  TheWorld();
  const Book& book = BookOfSize(int(state.range(0)));
  for (auto _ : state) {
    auto bytes = Engine::Files::ReadAll(book.folder + "/out.datalzf");
    benchmark::DoNotOptimize(bytes);
  }
  SetCounters(state, int(state.range(0)));
}

void BM_Lzf(benchmark::State& state) {
  TheWorld();
  const Book& book = BookOfSize(int(state.range(0)));
  for (auto _ : state) {
    auto bytes = Lzf::Decompress(book.compressed);
    benchmark::DoNotOptimize(bytes);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(book.plain.size()));
  SetCounters(state, int(state.range(0)));
}

void BM_Decode(benchmark::State& state) {
  TheWorld();
  const Book& book = BookOfSize(int(state.range(0)));
  for (auto _ : state) {
    Value root = BOR::Decode(book.plain);
    benchmark::DoNotOptimize(root);
  }
  SetCounters(state, int(state.range(0)));
}

// Builds the tree from a freshly decoded root (the build takes keys out of the tables).
void BM_Tree(benchmark::State& state) {
  World& w = TheWorld();
  const Book& book = BookOfSize(int(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    MapPtr root = BOR::Decode(book.plain).AsMap();
    state.ResumeTiming();
    Project* project = w.player->CreateChild<Project>(root);
    benchmark::DoNotOptimize(project);
    state.PauseTiming();
    if (project) Engine::DestroyImmediate(project->gameObject());
    state.ResumeTiming();
  }
  SetCounters(state, int(state.range(0)));
}

// All stages in a row: file, LZF, BOR, tree.
void BM_All(benchmark::State& state) {
  World& w = TheWorld();
  const Book& book = BookOfSize(int(state.range(0)));
  for (auto _ : state) {
    auto bytes = Engine::Files::ReadAll(book.folder + "/out.datalzf");
    MapPtr root = BOR::Decode(Lzf::Decompress(*bytes)).AsMap();
    Project* project = w.player->CreateChild<Project>(root);
    benchmark::DoNotOptimize(project);
    state.PauseTiming();
    if (project) Engine::DestroyImmediate(project->gameObject());
    state.ResumeTiming();
  }
  SetCounters(state, int(state.range(0)));
}

void Staged(benchmark::internal::Benchmark* b) {
  b->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.2)->Repetitions(5)->ReportAggregatesOnly(true);
}

}  // namespace

BENCHMARK(BM_Read)->Apply(Staged);
BENCHMARK(BM_Lzf)->Apply(Staged);
BENCHMARK(BM_Decode)->Apply(Staged);
BENCHMARK(BM_Tree)->Apply(Staged);
BENCHMARK(BM_All)->Apply(Staged);

BENCHMARK_MAIN();
