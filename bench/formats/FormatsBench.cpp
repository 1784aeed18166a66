// BOR encode/decode speed on a generated book index of about 10 MB, beside the
// same tree through nlohmann-json's CBOR and MessagePack, the C MessagePack library
// (zone-allocated objects) and libcbor. A peer is named BM_Peer<Library>_<Step> and
// compared with BM_Bor<Step>; the ratios (peer time / ours) are printed after the runs.
//
// How the BOR/C MessagePack pairs are measured, so that neither gains from the heap
// the other left behind:
// - the allocator's policy is fixed for the whole process before anything runs: freed
//   memory stays in the heap (no trimming) and blocks up to 32 MiB come from the heap
//   (not from a fresh mapping each time), so no run pays page faults that another avoided;
// - each benchmark of a pair warms up (0.3 s of untimed iterations) before it is timed;
// - it runs kReps repetitions, and the repetitions of all benchmarks are interleaved in
//   random order (--benchmark_enable_random_interleaving, on unless given otherwise);
// - the figure reported (and used for the ratio) is the median of the repetitions.
#include <benchmark/benchmark.h>

#include <cbor.h>
#include <msgpack.h>
#include <nlohmann/json.hpp>

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include <random>
#include <string>
#include <vector>

#include "foundation/formats/BOR.h"

namespace {

// Times encoding and decoding of one generated book in several formats and sets the results side
// by side. The book is built once as a Value tree. Lazily filled statics derive each library's own
// tree and bytes from it, outside the timed loops, so the benchmarks can run in any order. The
// benchmark names carry the pairing, as the reporter files each time under its function name and
// main matches peers to BOR by the part after the last underscore. main must set the allocator
// policy and adjust the arguments before the library starts.
constexpr int kReps = 7;

// The measurement of a BOR/peer pair (see the top of the file).
void Paired(benchmark::internal::Benchmark* b) {
  // Seven is odd, so the median is one of the measured times and not the mean of two. With
  // aggregates only, the console reporter receives the median and the other statistics instead of
  // the seven single runs.
  b->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.3)->Repetitions(kReps)->ReportAggregatesOnly(true);
}

// A book index shaped like real ones: scenes of nodes whose component tables
// repeat the same keys and carry mesh geometry as typed arrays.
Value MakeBook(int scenes, int nodesPerScene) {
  // The fixed seed gives the same book on each run of one build, so times can be compared between
  // runs. Another standard library may produce other values, because the standard does not fix the
  // algorithm of uniform_real_distribution.
  std::mt19937 rng(42);
  std::uniform_real_distribution<float> pos(-10.0f, 10.0f);
  static const char* kTypes[] = {"mesh", "text", "audio", "button", "timeline", "frame_animation"};
  static const char* kShaders[] = {"Default", "Unlit", "Popup", "ARPaint"};
  auto sceneList = std::make_shared<ValueList>();
  for (int s = 0; s < scenes; ++s) {
    auto nodes = std::make_shared<ValueList>();
    for (int n = 0; n < nodesPerScene; ++n) {
      // Gives 8 to 31 vertices, never zero, which the modulo for the indices below depends on.
      int verts = 8 + static_cast<int>(rng() % 24);
      std::vector<Engine::Vector3> vertices(static_cast<size_t>(verts));
      for (auto& v : vertices) v = Engine::Vector3(pos(rng), pos(rng), pos(rng));
      std::vector<Engine::Vector2> uv(static_cast<size_t>(verts));
      for (auto& v : uv) v = Engine::Vector2(pos(rng) / 10, pos(rng) / 10);
      // Three indices per vertex, so a mesh of 8 vertices gets 24 indices and one of 31 gets 93.
      // Each index stays below verts and so refers to an existing vertex.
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

// Built on the first call, which comes from a benchmark body and so after main has set the
// allocator policy. 440 scenes of 40 nodes make 17,600 nodes. With 19.5 vertices on average and 12
// + 8 + 12 = 32 bytes of array data per vertex, the typed arrays alone hold about 11 MB in memory.
const Value& Book() {
  static const Value book = MakeBook(440, 40);
  return book;
}

// Encoded independently of BM_BorEncode, so the decode benchmark also works when a filter runs it
// alone.
const std::vector<uint8_t>& BookBytes() {
  static const std::vector<uint8_t> bytes = BOR::Encode(Book());
  return bytes;
}

// Converts recursively, depth first. Null and kinds without a case of their own end up as JSON
// null.
nlohmann::json ToJson(const Value& v) {
  switch (v.kind()) {
    case ValueKind::Null: return nullptr;
    case ValueKind::Bool: return v.AsBool();
    case ValueKind::Int: return v.AsInt();
    case ValueKind::Float: return v.AsFloat();
    case ValueKind::Double: return v.AsDouble();
    case ValueKind::String: return std::string(v.AsString());
    // A braced list of plain numbers becomes a JSON array. The library makes an object from braces
    // only if each element is a pair that starts with a string.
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
      // Keys must be strings here, unlike in PackMsgpack and ToCbor, which convert a key like any
      // other value. nlohmann::json keeps its object keys sorted, so the order of entries in the
      // peer's bytes can differ from that in the book.
      for (const auto& [k, e] : *v.AsMap()) o[std::string(k.AsString())] = ToJson(e);
      return o;
    }
    default: return nullptr;
  }
}

// Callers fetch the tree before their timed loop, so the conversion from Value does not count in
// the peer's time.
const nlohmann::json& BookJson() {
  static const nlohmann::json j = ToJson(Book());
  return j;
}

// Each pass encodes into a new buffer that is released at the end of the pass, so allocation and
// release are part of the time.
void BM_BorEncode(benchmark::State& state) {
  const Value& book = Book();
  size_t bytes = 0;
  for (auto _ : state) {
    auto out = BOR::Encode(book);
    // The size is saved inside the loop because out no longer exists after it.
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  // Throughput is counted in the bytes of this format. Formats of different size therefore reach
  // different MB/s at the same time per book, which is why the final ratios use times and not
  // throughput.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
  state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_BorEncode)->Apply(Paired);

// The decoded tree is destroyed at the end of each pass, so the time covers building and freeing
// it. The peers' decoders are measured the same way.
void BM_BorDecode(benchmark::State& state) {
  const auto& bytes = BookBytes();
  for (auto _ : state) {
    Value v = BOR::Decode(bytes);
    benchmark::DoNotOptimize(v.kind());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
  state.counters["MB"] = static_cast<double>(bytes.size()) / 1e6;
}
BENCHMARK(BM_BorDecode)->Apply(Paired);

void BM_PeerJsonCbor_Encode(benchmark::State& state) {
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
// Not registered through Paired, so by default there are no repetitions and no median.
// RatioReporter then uses the time of the plain run. The unit is still milliseconds like that of
// the BOR benchmarks, which the division in main relies on.
BENCHMARK(BM_PeerJsonCbor_Encode)->Unit(benchmark::kMillisecond);

void BM_PeerJsonCbor_Decode(benchmark::State& state) {
  // Encoding happens once, before the loop. from_cbor throws on malformed input by default, so the
  // loop has no error check.
  const auto bytes = nlohmann::json::to_cbor(BookJson());
  for (auto _ : state) {
    auto j = nlohmann::json::from_cbor(bytes);
    benchmark::DoNotOptimize(j.size());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
  state.counters["MB"] = static_cast<double>(bytes.size()) / 1e6;
}
BENCHMARK(BM_PeerJsonCbor_Decode)->Unit(benchmark::kMillisecond);

void BM_PeerJsonMsgPack_Encode(benchmark::State& state) {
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
BENCHMARK(BM_PeerJsonMsgPack_Encode)->Unit(benchmark::kMillisecond);

void BM_PeerJsonMsgPack_Decode(benchmark::State& state) {
  // As with CBOR, the input is prepared before the timing starts.
  const auto bytes = nlohmann::json::to_msgpack(BookJson());
  for (auto _ : state) {
    auto j = nlohmann::json::from_msgpack(bytes);
    benchmark::DoNotOptimize(j.size());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
  state.counters["MB"] = static_cast<double>(bytes.size()) / 1e6;
}
BENCHMARK(BM_PeerJsonMsgPack_Decode)->Unit(benchmark::kMillisecond);

// -- the C MessagePack library: the tree packed with its packer, typed arrays as
// lists of separate numbers (the format has no packed form).
void PackMsgpack(msgpack_packer* pk, const Value& v) {
  switch (v.kind()) {
    case ValueKind::Bool: v.AsBool() ? msgpack_pack_true(pk) : msgpack_pack_false(pk); return;
    // Despite its name the call picks the shortest form that holds the value, so 3 takes one byte
    // and 1000 takes three.
    case ValueKind::Int: msgpack_pack_int32(pk, v.AsInt()); return;
    case ValueKind::Float: msgpack_pack_float(pk, v.AsFloat()); return;
    case ValueKind::Double: msgpack_pack_double(pk, v.AsDouble()); return;
    case ValueKind::String: {
      std::string_view s = v.AsString();
      // The header announces the length and the body must follow with exactly that many bytes, or
      // a reader would take the next item for part of the string.
      msgpack_pack_str(pk, s.size());
      msgpack_pack_str_body(pk, s.data(), s.size());
      return;
    }
    case ValueKind::Vector2:
    case ValueKind::Vector3: {
      const int n = v.kind() == ValueKind::Vector2 ? 2 : 3;
      msgpack_pack_array(pk, static_cast<size_t>(n));
      for (int i = 0; i < n; ++i) msgpack_pack_float(pk, v.Floats()[i]);
      return;
    }
    case ValueKind::IntArray:
      msgpack_pack_array(pk, v.AsIntArray()->size());
      for (int32_t i : *v.AsIntArray()) msgpack_pack_int32(pk, i);
      return;
    case ValueKind::Vector2Array:
      // The header must announce the count of separate numbers, not of vectors: 10 uv pairs are
      // announced as 20 and followed by 20 floats. A wrong count would shift everything packed
      // after it.
      msgpack_pack_array(pk, v.AsVector2Array()->size() * 2);
      for (const auto& e : *v.AsVector2Array()) {
        msgpack_pack_float(pk, e.x);
        msgpack_pack_float(pk, e.y);
      }
      return;
    case ValueKind::Vector3Array:
      msgpack_pack_array(pk, v.AsVector3Array()->size() * 3);
      for (const auto& e : *v.AsVector3Array()) {
        msgpack_pack_float(pk, e.x);
        msgpack_pack_float(pk, e.y);
        msgpack_pack_float(pk, e.z);
      }
      return;
    case ValueKind::List:
      msgpack_pack_array(pk, v.AsList()->size());
      for (const Value& e : *v.AsList()) PackMsgpack(pk, e);
      return;
    case ValueKind::Map:
      // A map header counts pairs, so a map of 3 entries is announced as 3 and followed by 6
      // items, key and value in turn.
      msgpack_pack_map(pk, v.AsMap()->size());
      for (const auto& [k, e] : *v.AsMap()) {
        PackMsgpack(pk, k);
        PackMsgpack(pk, e);
      }
      return;
    default: msgpack_pack_nil(pk); return;
  }
}

const std::vector<char>& MsgpackBytes() {
  static const std::vector<char> bytes = [] {
    msgpack_sbuffer sb;
    msgpack_sbuffer_init(&sb);
    msgpack_packer pk;
    msgpack_packer_init(&pk, &sb, msgpack_sbuffer_write);
    PackMsgpack(&pk, Book());
    // The bytes are copied out before the destroy call below, which frees the buffer that sb.data
    // points to.
    std::vector<char> out(sb.data, sb.data + sb.size);
    msgpack_sbuffer_destroy(&sb);
    return out;
  }();
  return bytes;
}

// Unpacks the bytes into zone-allocated objects and frees the zone, as a reader would.
void BM_PeerMsgpackC_Decode(benchmark::State& state) {
  const auto& bytes = MsgpackBytes();
  for (auto _ : state) {
    msgpack_unpacked result;
    msgpack_unpacked_init(&result);
    // The unpacker starts at this offset and moves it past the object it read. It has to return to
    // 0 on each pass, otherwise the second pass would start at the end of the input.
    size_t off = 0;
    if (msgpack_unpack_next(&result, bytes.data(), bytes.size(), &off) != MSGPACK_UNPACK_SUCCESS) {
      state.SkipWithError("msgpack: unpack failed");
      msgpack_unpacked_destroy(&result);
      break;
    }
    // Reading the map member of the union is valid because the root of the book is a map.
    benchmark::DoNotOptimize(result.data.via.map.size);
    // Frees the zone with all its objects at once. It stays inside the loop so that release is
    // timed, as it is for the BOR tree.
    msgpack_unpacked_destroy(&result);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
  state.counters["MB"] = static_cast<double>(bytes.size()) / 1e6;
}
BENCHMARK(BM_PeerMsgpackC_Decode)->Apply(Paired);

// Packs the library's own object tree (the decoded book) into a fresh buffer.
void BM_PeerMsgpackC_Encode(benchmark::State& state) {
  const auto& bytes = MsgpackBytes();
  // Unpacked once before the loop, so only packing is timed. The strings in the tree point into
  // bytes, which must outlive it; the static in MsgpackBytes ensures that.
  msgpack_unpacked tree;
  msgpack_unpacked_init(&tree);
  size_t off = 0;
  if (msgpack_unpack_next(&tree, bytes.data(), bytes.size(), &off) != MSGPACK_UNPACK_SUCCESS) {
    state.SkipWithError("msgpack: unpack failed");
    msgpack_unpacked_destroy(&tree);
    return;
  }
  size_t size = 0;
  for (auto _ : state) {
    // The buffer starts empty on each pass and grows while the packer writes, so the cost of
    // growing it is included.
    msgpack_sbuffer sb;
    msgpack_sbuffer_init(&sb);
    msgpack_packer pk;
    msgpack_packer_init(&pk, &sb, msgpack_sbuffer_write);
    msgpack_pack_object(&pk, tree.data);
    size = sb.size;
    benchmark::DoNotOptimize(sb.data);
    msgpack_sbuffer_destroy(&sb);
  }
  // Only after the loop, since each pass reads the objects held in the tree's zone.
  msgpack_unpacked_destroy(&tree);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
  state.counters["MB"] = static_cast<double>(size) / 1e6;
}
BENCHMARK(BM_PeerMsgpackC_Encode)->Apply(Paired);

// -- libcbor: the tree as its items, typed arrays as lists of floats and integers.
cbor_item_t* ToCbor(const Value& v) {
  // CBOR stores a negative number n as the unsigned value -1 - n, so -5 is stored as 4. Adding 1
  // before negating keeps the smallest int32 in range: -2147483648 becomes 2147483647, whereas
  // negating it directly would overflow. The items are 32 bits wide whatever the value, so even 3
  // is written as five bytes.
  auto number = [](int32_t i) {
    return i >= 0 ? cbor_build_uint32(static_cast<uint32_t>(i))
                  : cbor_build_negint32(static_cast<uint32_t>(-(i + 1)));
  };
  auto floats = [](const float* f, size_t n) {
    cbor_item_t* a = cbor_new_definite_array(n);
    // The array takes its own reference to a pushed item. cbor_move gives up the builder's
    // reference without freeing the item, so the array ends up as sole owner and releasing the
    // root frees the whole tree.
    for (size_t i = 0; i < n; ++i) cbor_array_push(a, cbor_move(cbor_build_float4(f[i])));
    return a;
  };
  switch (v.kind()) {
    case ValueKind::Bool: return cbor_build_bool(v.AsBool());
    case ValueKind::Int: return number(v.AsInt());
    case ValueKind::Float: return cbor_build_float4(v.AsFloat());
    case ValueKind::Double: return cbor_build_float8(v.AsDouble());
    case ValueKind::String: {
      std::string_view s = v.AsString();
      return cbor_build_stringn(s.data(), s.size());
    }
    case ValueKind::Vector2: return floats(v.Floats(), 2);
    case ValueKind::Vector3: return floats(v.Floats(), 3);
    case ValueKind::IntArray: {
      cbor_item_t* a = cbor_new_definite_array(v.AsIntArray()->size());
      for (int32_t i : *v.AsIntArray()) cbor_array_push(a, cbor_move(number(i)));
      return a;
    }
    case ValueKind::Vector2Array:
      // Reads the vectors as one run of floats, so 4 uv pairs become 8 numbers. This holds only
      // while Vector2 consists of exactly two adjacent floats; the Vector3 case below needs three.
      return floats(&v.AsVector2Array()->data()->x, v.AsVector2Array()->size() * 2);
    case ValueKind::Vector3Array:
      return floats(&v.AsVector3Array()->data()->x, v.AsVector3Array()->size() * 3);
    case ValueKind::List: {
      cbor_item_t* a = cbor_new_definite_array(v.AsList()->size());
      for (const Value& e : *v.AsList()) cbor_array_push(a, cbor_move(ToCbor(e)));
      return a;
    }
    case ValueKind::Map: {
      // Room is reserved for exactly the number of pairs added below. The map takes references to
      // key and value, so both go through cbor_move as in the arrays.
      cbor_item_t* m = cbor_new_definite_map(v.AsMap()->size());
      for (const auto& [k, e] : *v.AsMap())
        cbor_map_add(m, cbor_pair{cbor_move(ToCbor(k)), cbor_move(ToCbor(e))});
      return m;
    }
    default: return cbor_new_null();
  }
}

// Shared by CborBytes and the encode benchmark and kept until the process ends, so callers must
// not release it.
cbor_item_t* CborTree() {
  static cbor_item_t* const tree = ToCbor(Book());
  return tree;
}

const std::vector<uint8_t>& CborBytes() {
  static const std::vector<uint8_t> bytes = [] {
    unsigned char* buf = nullptr;
    size_t cap = 0;
    // The library allocates the buffer and leaves it to the caller, hence the free below. n is the
    // number of bytes written, while cap is the size of the allocation.
    size_t n = cbor_serialize_alloc(CborTree(), &buf, &cap);
    std::vector<uint8_t> out(buf, buf + n);
    std::free(buf);
    return out;
  }();
  return bytes;
}

void BM_PeerLibcbor_Decode(benchmark::State& state) {
  const auto& bytes = CborBytes();
  for (auto _ : state) {
    cbor_load_result r;
    cbor_item_t* item = cbor_load(bytes.data(), bytes.size(), &r);
    // A null item means the bytes could not be loaded. The loop must be left after SkipWithError,
    // and there is no item to release.
    if (!item) {
      state.SkipWithError("libcbor: load failed");
      break;
    }
    benchmark::DoNotOptimize(item);
    // Drops the only reference, which frees the whole tree within the timed pass.
    cbor_decref(&item);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
  state.counters["MB"] = static_cast<double>(bytes.size()) / 1e6;
}
BENCHMARK(BM_PeerLibcbor_Decode)->Unit(benchmark::kMillisecond);

void BM_PeerLibcbor_Encode(benchmark::State& state) {
  cbor_item_t* tree = CborTree();
  size_t size = 0;
  for (auto _ : state) {
    unsigned char* buf = nullptr;
    size_t cap = 0;
    size = cbor_serialize_alloc(tree, &buf, &cap);
    benchmark::DoNotOptimize(buf);
    // Each pass gets a new buffer from the library, so it is freed here and its release is timed
    // too.
    std::free(buf);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
  state.counters["MB"] = static_cast<double>(size) / 1e6;
}
BENCHMARK(BM_PeerLibcbor_Encode)->Unit(benchmark::kMillisecond);

// One typed array of a million vector3 elements.
void BM_BorDecodeVector3Array(benchmark::State& state) {
  std::vector<Engine::Vector3> v(static_cast<size_t>(state.range(0)));
  for (size_t i = 0; i < v.size(); ++i) v[i] = Engine::Vector3(static_cast<float>(i), 1, 2);
  // Encoded once outside the loop. A million elements of three floats are 12 MB of raw numbers, so
  // this shows the speed of bulk array data almost without the cost of keys and small values.
  const auto bytes = BOR::Encode(Value::TypedArray(std::move(v)));
  for (auto _ : state) {
    Value d = BOR::Decode(bytes);
    benchmark::DoNotOptimize(d.AsVector3Array()->data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_BorDecodeVector3Array)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// Keeps every benchmark's figure (the median of its repetitions where it has them) so
// that the peers can be set against ours at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // The library calls this with batches of finished runs. The figures are picked out first, then
  // the batch goes on to the console reporter for the usual table.
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      // A failed run has no usable time. Without an entry in times, its ratio is left out at the
      // end.
      if (r.error_occurred) continue;
      // The function name has no arguments, repetition or warm-up suffixes, which the full run
      // name would carry, so main can look up plain names such as BM_BorDecode.
      const std::string& name = r.run_name.function_name;
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
        times[name] = r.GetAdjustedRealTime();
        medians[name] = true;
      } else if (r.run_type == Run::RT_Iteration && !medians[name]) {
        times[name] = r.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // Ordered by name, which is also the order of the ratio table.
  std::map<std::string, double> times;
  std::map<std::string, bool> medians;
};

}  // namespace

// The order matters: allocator policy, then the arguments, then Initialize, the runs and last the
// ratio table, which needs the complete figures.
int main(int argc, char** argv) {
  // One allocator policy for every run: keep freed memory, take big blocks from the heap.
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  // 32 << 20 is 32 MiB, or 33,554,432 bytes. Setting the threshold also turns off glibc's own
  // adjustment of it while the program runs.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  std::vector<char*> args(argv, argv + argc);
  bool interleaving = false;
  for (char* a : args)
    if (std::strncmp(a, "--benchmark_enable_random_interleaving", 38) == 0) interleaving = true;
  // A writable static array, because argv holds char pointers that are not const and the text must
  // outlive the parsing.
  static char interleave[] = "--benchmark_enable_random_interleaving=true";
  if (!interleaving) args.insert(args.begin() + 1, interleave);
  argc = static_cast<int>(args.size());
  // Added after argc was taken, so it is not counted and argv still ends with a null pointer as
  // usual. No insertion may follow once argv points into the vector, since the vector could move
  // its storage.
  args.push_back(nullptr);
  argv = args.data();
  benchmark::Initialize(&argc, argv);
  // Initialize has already removed the flags it knows, so whatever remains besides the program
  // name is a mistake and ends the program with 1.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  bool header = false;
  for (const auto& [name, t] : reporter.times) {
    const size_t sep = name.rfind('_');
    if (name.rfind("BM_Peer", 0) != 0 || sep == std::string::npos) continue;
    // BM_PeerJsonCbor_Decode gives the step Decode and so looks up BM_BorDecode. A new peer needs
    // a last part that matches a BOR benchmark exactly to appear in the table.
    auto ours = reporter.times.find("BM_Bor" + name.substr(sep + 1));
    // The BOR figure may be absent, for example when a filter excluded it or its run failed. The
    // test for zero protects the division below.
    if (ours == reporter.times.end() || ours->second <= 0) continue;
    if (!header) std::printf("\nPeer time / BOR time, medians where repeated (above 1: BOR is faster)\n");
    header = true;
    // Skips the three characters of BM_ in the name. A peer at 80 ms against 40 ms for BOR prints
    // 2.00.
    std::printf("  %-32s %6.2f\n", name.c_str() + 3, t / ours->second);
  }
  benchmark::Shutdown();
  return 0;
}
