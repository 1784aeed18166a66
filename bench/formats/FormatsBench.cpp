// BOR encode/decode speed on a generated book index of about 10 MB, beside the
// same tree through nlohmann-json's CBOR and MessagePack.

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <random>
#include <string>
#include <vector>

#include "foundation/formats/BOR.h"

namespace {

// A book index shaped like real ones: scenes of nodes whose component tables
// repeat the same keys and carry mesh geometry as typed arrays.
Value MakeBook(int scenes, int nodesPerScene) {
  std::mt19937 rng(42);
  std::uniform_real_distribution<float> pos(-10.0f, 10.0f);
  static const char* kTypes[] = {"mesh", "text", "audio", "button", "timeline", "frame_animation"};
  static const char* kShaders[] = {"Default", "Unlit", "Popup", "ARPaint"};
  auto sceneList = std::make_shared<ValueList>();
  for (int s = 0; s < scenes; ++s) {
    auto nodes = std::make_shared<ValueList>();
    for (int n = 0; n < nodesPerScene; ++n) {
      int verts = 8 + static_cast<int>(rng() % 24);
      std::vector<Engine::Vector3> vertices(static_cast<size_t>(verts));
      for (auto& v : vertices) v = Engine::Vector3(pos(rng), pos(rng), pos(rng));
      std::vector<Engine::Vector2> uv(static_cast<size_t>(verts));
      for (auto& v : uv) v = Engine::Vector2(pos(rng) / 10, pos(rng) / 10);
      std::vector<int32_t> indices(static_cast<size_t>(verts * 3));
      for (auto& i : indices) i = static_cast<int32_t>(rng() % static_cast<unsigned>(verts));
      Value component = Value::Map({
          "type", kTypes[rng() % 6],
          "shader", kShaders[rng() % 4],
          "opacity", 1.0f,
          "vertices", Value::TypedArray(std::move(vertices)),
          "uv0", Value::TypedArray(std::move(uv)),
          "indices", Value::TypedArray(std::move(indices)),
      });
      nodes->push_back(Value::Map({
          "id", "scene" + std::to_string(s) + "-node" + std::to_string(n),
          "name", "Node " + std::to_string(n) + " of a page with a rather long descriptive name",
          "visible", (rng() & 1) != 0,
          "position", Engine::Vector3(pos(rng), pos(rng), 0),
          "scale", Engine::Vector3(1, 1, 1),
          "order", static_cast<int32_t>(rng() % 1000),
          "components", Value::List({component}),
          "actions", Value::List({Value::Map({"type", "TapTween", "target", "node" + std::to_string(n),
                                              "duration", 0.5f, "ease_type", 3})}),
      }));
    }
    sceneList->push_back(Value::Map({"id", "scene" + std::to_string(s), "type", "page", "nodes",
                                     Value(std::move(nodes))}));
  }
  return Value::Map({"converter_version", 2, "files", Value::List({"a.png", "b.ogg"}), "scenes",
                     Value(std::move(sceneList))});
}

const Value& Book() {
  static const Value book = MakeBook(440, 40);
  return book;
}

const std::vector<uint8_t>& BookBytes() {
  static const std::vector<uint8_t> bytes = BOR::Encode(Book());
  return bytes;
}

nlohmann::json ToJson(const Value& v) {
  switch (v.kind()) {
    case ValueKind::Null: return nullptr;
    case ValueKind::Bool: return v.AsBool();
    case ValueKind::Int: return v.AsInt();
    case ValueKind::Float: return v.AsFloat();
    case ValueKind::Double: return v.AsDouble();
    case ValueKind::String: return std::string(v.AsString());
    case ValueKind::Vector2: return {v.Floats()[0], v.Floats()[1]};
    case ValueKind::Vector3: return {v.Floats()[0], v.Floats()[1], v.Floats()[2]};
    case ValueKind::IntArray: return *v.AsIntArray();
    case ValueKind::Vector2Array: {
      // Flat float lists: the cheapest form the peer has.
      std::vector<float> f;
      for (const auto& e : *v.AsVector2Array()) f.insert(f.end(), {e.x, e.y});
      return f;
    }
    case ValueKind::Vector3Array: {
      std::vector<float> f;
      for (const auto& e : *v.AsVector3Array()) f.insert(f.end(), {e.x, e.y, e.z});
      return f;
    }
    case ValueKind::List: {
      nlohmann::json a = nlohmann::json::array();
      for (const Value& e : *v.AsList()) a.push_back(ToJson(e));
      return a;
    }
    case ValueKind::Map: {
      nlohmann::json o = nlohmann::json::object();
      for (const auto& [k, e] : *v.AsMap()) o[std::string(k.AsString())] = ToJson(e);
      return o;
    }
    default: return nullptr;
  }
}

const nlohmann::json& BookJson() {
  static const nlohmann::json j = ToJson(Book());
  return j;
}

void BM_BorEncode(benchmark::State& state) {
  const Value& book = Book();
  size_t bytes = 0;
  for (auto _ : state) {
    auto out = BOR::Encode(book);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_BorEncode)->Unit(benchmark::kMillisecond);

void BM_BorDecode(benchmark::State& state) {
  const auto& bytes = BookBytes();
  for (auto _ : state) {
    Value v = BOR::Decode(bytes);
    benchmark::DoNotOptimize(v.kind());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
  state.counters["MB"] = static_cast<double>(bytes.size()) / 1e6;
}
BENCHMARK(BM_BorDecode)->Unit(benchmark::kMillisecond);

void BM_PeerCborEncode(benchmark::State& state) {
  const auto& j = BookJson();
  size_t bytes = 0;
  for (auto _ : state) {
    auto out = nlohmann::json::to_cbor(j);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_PeerCborEncode)->Unit(benchmark::kMillisecond);

void BM_PeerCborDecode(benchmark::State& state) {
  const auto bytes = nlohmann::json::to_cbor(BookJson());
  for (auto _ : state) {
    auto j = nlohmann::json::from_cbor(bytes);
    benchmark::DoNotOptimize(j.size());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
  state.counters["MB"] = static_cast<double>(bytes.size()) / 1e6;
}
BENCHMARK(BM_PeerCborDecode)->Unit(benchmark::kMillisecond);

void BM_PeerMsgPackEncode(benchmark::State& state) {
  const auto& j = BookJson();
  size_t bytes = 0;
  for (auto _ : state) {
    auto out = nlohmann::json::to_msgpack(j);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_PeerMsgPackEncode)->Unit(benchmark::kMillisecond);

void BM_PeerMsgPackDecode(benchmark::State& state) {
  const auto bytes = nlohmann::json::to_msgpack(BookJson());
  for (auto _ : state) {
    auto j = nlohmann::json::from_msgpack(bytes);
    benchmark::DoNotOptimize(j.size());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
  state.counters["MB"] = static_cast<double>(bytes.size()) / 1e6;
}
BENCHMARK(BM_PeerMsgPackDecode)->Unit(benchmark::kMillisecond);

// One typed array of a million vector3 elements.
void BM_BorDecodeVector3Array(benchmark::State& state) {
  std::vector<Engine::Vector3> v(static_cast<size_t>(state.range(0)));
  for (size_t i = 0; i < v.size(); ++i) v[i] = Engine::Vector3(static_cast<float>(i), 1, 2);
  const auto bytes = BOR::Encode(Value::TypedArray(std::move(v)));
  for (auto _ : state) {
    Value d = BOR::Decode(bytes);
    benchmark::DoNotOptimize(d.AsVector3Array()->data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_BorDecodeVector3Array)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
