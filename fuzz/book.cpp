// A whole book from its index (BOR, as a book folder's out.data): written into a book folder
// of its own, loaded by the player on the null renderer with the real component and action
// tables, played for a few dozen frames of taps, a swipe and page turns, then unloaded.
// Media the index names is missing from the folder, which a load must tolerate. Whatever the
// bytes, the load ends in a book or a reported failure, and the player is left empty and free
// to load the next book; anything else aborts.
//
// Besides libFuzzer's byte mutations, half of the mutations decode the index and change its
// tree in one place (a value of another kind, an edge number, a copy of another part, an entry
// removed or added under a key the book uses elsewhere), so that well-formed books with
// ill-typed, missing or misplaced fields are reached at once.
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/core/App.h"
#include "engine/core/Log.h"
#include "engine/input/ScriptedInput.h"
#include "engine/io/Folders.h"
#include "engine/render/RenderSystem.h"
#include "foundation/formats/BOR.h"
#include "foundation/tween/Tween.h"
#include "player/Player.h"
#include "player/PlayerFactory.h"
#include "minigames/MiniGameTypes.h"

namespace {

constexpr float kFrame = 1.0f / 30.0f;
// Frames a load or an unload may take before it counts as stuck: far more than a book without
// media needs (the index is read from a local file within a few frames, a scene switch's fade
// takes about a second).
constexpr int kMaxLoadFrames = 300;
constexpr int kMaxUnloadFrames = 300;
constexpr int kWidth = 640;
constexpr int kHeight = 480;

std::string g_root;
std::unique_ptr<Engine::RenderSystem> g_renderSystem;

void Fail(const char* what) {
  std::fprintf(stderr, "fuzz_book: %s\n", what);
  std::abort();
}

// Taps over a grid of the screen and along its edges (where page buttons sit), a swipe each way,
// and page turns in between. Returns how many frames the script runs.
int Script(Engine::ScriptedInput& input, std::vector<std::pair<int, bool>>& turns) {
  int frame = 0;
  for (float fy : {0.1f, 0.5f, 0.9f})
    for (float fx : {0.08f, 0.5f, 0.92f}) {
      input.Tap(frame, Engine::Vector2(fx * kWidth, fy * kHeight));
      frame += 3;
    }
  input.Drag(frame, {0.8f * kWidth, 0.5f * kHeight}, {0.2f * kWidth, 0.5f * kHeight}, 4);
  frame += 7;
  input.Drag(frame, {0.2f * kWidth, 0.5f * kHeight}, {0.8f * kWidth, 0.5f * kHeight}, 4);
  frame += 7;
  turns = {{2, true}, {14, true}, {20, false}, {frame, true}, {frame + 6, false}};
  return frame + 12;
}

// ---- tree mutations ----

// One place in the tree that holds a value: an entry of a map or an element of a list.
struct Slot {
  ValueMap* map = nullptr;
  ValueList* list = nullptr;
  size_t index = 0;
  Value& value() const { return map ? map->ValueAt(index) : (*list)[index]; }
};

constexpr int kMaxWalkDepth = 64;

void Collect(const Value& v, std::vector<Slot>& slots, std::vector<std::string>& keys, int depth) {
  if (depth > kMaxWalkDepth) return;
  if (v.IsMap()) {
    ValueMap& map = *v.AsMap();
    for (size_t i = 0; i < map.size(); ++i) {
      if (map.EntryAt(i).first.IsString()) keys.push_back(map.EntryAt(i).first.ToStdString());
      slots.push_back({&map, nullptr, i});
      Collect(map.ValueAt(i), slots, keys, depth + 1);
    }
  } else if (v.IsList()) {
    ValueList& list = *v.AsList();
    for (size_t i = 0; i < list.size(); ++i) {
      slots.push_back({nullptr, &list, i});
      Collect(list[i], slots, keys, depth + 1);
    }
  }
}

// A value of some kind a book reader may not expect in that place.
Value OtherValue(std::mt19937& rng, const std::vector<Slot>& slots, const std::vector<std::string>& keys) {
  static const int32_t kInts[] = {0, 1, -1, 2, 3, 7, 100, 65535, INT32_MAX, INT32_MIN};
  static const double kDoubles[] = {0.0, -0.0, 0.5, -1.5, 1e30, -1e30, HUGE_VAL, -HUGE_VAL, NAN};
  switch (rng() % 11) {
    case 0: return Value();
    case 1: return Value(rng() % 2 == 0);
    case 2: return Value(kInts[rng() % std::size(kInts)]);
    case 3: return Value(static_cast<int32_t>(rng()));
    case 4: return Value(kDoubles[rng() % std::size(kDoubles)]);
    case 5: return Value(static_cast<float>(kDoubles[rng() % std::size(kDoubles)]));
    case 6: return keys.empty() ? Value("") : Value(keys[rng() % keys.size()]);
    case 7: return Value::NewMap();
    case 8: return Value::NewList();
    case 9: return Value(Engine::Vector3(1e9f, -1e9f, 0.0f));
    default:
      // A copy of a part of the tree somewhere else (a copy, so that no cycle is made).
      return slots.empty() ? Value() : BOR::Decode(BOR::Encode(slots[rng() % slots.size()].value()));
  }
}

bool MutateTree(Value& root, std::mt19937& rng) {
  std::vector<Slot> slots;
  std::vector<std::string> keys;
  Collect(root, slots, keys, 0);
  if (slots.empty()) return false;
  const Slot& slot = slots[rng() % slots.size()];
  switch (rng() % 5) {
    case 0:  // remove the entry or element
      if (slot.map) slot.map->Remove(slot.map->EntryAt(slot.index).first);
      else slot.list->erase(slot.list->begin() + static_cast<std::ptrdiff_t>(slot.index));
      return true;
    case 1:  // repeat a list element
      if (slot.list) {
        slot.list->push_back((*slot.list)[slot.index]);
        return true;
      }
      [[fallthrough]];
    case 2:  // a key used elsewhere in the book, in this table
      if (slot.map && !keys.empty()) {
        slot.map->Set(Value(keys[rng() % keys.size()]), OtherValue(rng, slots, keys));
        return true;
      }
      [[fallthrough]];
    default: {
      Value v = OtherValue(rng, slots, keys);
      slot.value() = std::move(v);
      return true;
    }
  }
}

}  // namespace

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed) {
  std::mt19937 rng(seed);
  if (rng() % 2 == 0) {
    try {
      Value root = BOR::Decode(data, size);
      if (root.IsMap() && MutateTree(root, rng)) {
        const std::vector<uint8_t> bytes = BOR::Encode(root);
        if (bytes.size() <= maxSize) {
          std::copy(bytes.begin(), bytes.end(), data);
          return bytes.size();
        }
      }
    } catch (const BorError&) {
    }
  }
  return LLVMFuzzerMutate(data, size, maxSize);
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  // Book problems are logged by the thousand; PB_FUZZ_LOG=1 shows them (to follow one input).
  const char* log = std::getenv("PB_FUZZ_LOG");
  if (!log || std::string(log) != "1") Engine::Log::SetStderrEnabled(false);

  // $TMPDIR when given, else in memory where that is possible: every unload saves the book's
  // settings store with an fsync, which on a busy disk can take longer than the time limit.
  const char* tmpdir = std::getenv("TMPDIR");
  std::string tmpl = (tmpdir && *tmpdir)                 ? std::string(tmpdir)
                     : access("/dev/shm", W_OK) == 0 ? std::string("/dev/shm")
                                                     : std::string("/tmp");
  tmpl += "/fuzz-book-XXXXXX";
  if (!mkdtemp(tmpl.data())) Fail("cannot make a temporary folder");
  g_root = tmpl;
  Engine::Folders::UseRoot(g_root);
  std::atexit([] {
    g_renderSystem.reset();
    std::error_code ec;
    std::filesystem::remove_all(g_root, ec);
  });

  ZozuVeradi::MiniGames::MiniGameTypes::RegisterAll();
  Engine::DisplaySettings settings;
  settings.backend = Engine::RenderBackend::Null;
  settings.headless = true;
  settings.width = kWidth;
  settings.height = kHeight;
  std::string error;
  g_renderSystem = Engine::RenderSystem::Create(settings, &error);
  if (!g_renderSystem) Fail(("no null renderer: " + error).c_str());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Each input starts from empty folders: no settings store or cache of an earlier book.
  std::error_code ec;
  for (const char* sub : {"data", "cache", "book"}) std::filesystem::remove_all(g_root + "/" + sub, ec);
  const std::string folder = g_root + "/book";
  std::filesystem::create_directories(folder, ec);
  {
    std::ofstream out(folder + "/out.data", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) Fail("cannot write the book");
  }

  Engine::App app;
  ZozuVeradi::Player* player = ZozuVeradi::PlayerFactory::Create();

  // Shared with the callbacks, which must each run once and never after the other.
  struct Outcome {
    bool completed = false;
    std::optional<ZozuVeradi::Player::Error> error;
    int calls = 0;
  };
  std::vector<std::shared_ptr<Outcome>> loads;
  auto load = [&app, &loads, player, &folder] {
    auto out = std::make_shared<Outcome>();
    loads.push_back(out);
    player->Load(
        "fuzz", folder,
        [out] {
          out->completed = true;
          ++out->calls;
        },
        [out](ZozuVeradi::Player::Error e) {
          out->error = e;
          ++out->calls;
        });
    for (int i = 0; i < kMaxLoadFrames && !out->calls; ++i) app.Step(kFrame);
    if (!out->calls) Fail("the load neither completed nor failed");
    return out;
  };
  const std::shared_ptr<Outcome> first = load();
  if (first->error) {
    // A failed load leaves the player as it found it: the same book fails the same way again.
    const std::shared_ptr<Outcome> again = load();
    if (again->completed || again->error != first->error) Fail("a second load of the book ended otherwise");
  }

  if (first->completed) {
    Engine::ScriptedInput input;
    std::vector<std::pair<int, bool>> turns;
    const int frames = Script(input, turns);
    input.Start();
    size_t next = 0;
    for (int frame = 0; frame < frames; ++frame) {
      for (; next < turns.size() && turns[next].first == frame; ++next) {
        if (turns[next].second) player->NextPage();
        else player->PreviousPage();
      }
      app.Step(kFrame);
    }
    input.Stop();
  }

  bool unloaded = false;
  player->Unload([&unloaded] { unloaded = true; });
  for (int i = 0; i < kMaxUnloadFrames && !unloaded; ++i) app.Step(kFrame);
  if (!unloaded) Fail("the unload did not end");
  app.Step(kFrame);  // deferred destruction
  if (player->busy || player->project() || player->Loaded()) Fail("the player is not free for the next book");
  for (const auto& out : loads)
    if (out->calls != 1) Fail("a load reported its end more than once");
  // The tween list is process-wide and would carry this book's tweens into the next input.
  Tween::StopAll();
  return 0;
}
