#pragma once
// Shared set-up of the loader tests: an engine App on the manual clock, every folder in a fresh
// temporary directory, the action and component tables filled, and the fixture books.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/core/LogCapture.h"
#include "engine/io/Files.h"
#include "engine/io/Folders.h"
#include "foundation/formats/BOR.h"
#include "foundation/formats/Lzf.h"
#include "player/actions/ActionTypes.h"

namespace booktest {

inline std::string FixtureDir(const std::string& name) { return std::string(PB_BINARY_DIR) + "/tests/books/" + name; }

class BookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/loader-test-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    Engine::Folders::UseRoot(root_);
    ZozuVeradi::Actions::ActionTypes::RegisterAll();
    app_ = std::make_unique<Engine::App>();
    log_ = std::make_unique<Engine::LogCapture>();
  }
  void TearDown() override {
    // Objects that subscribed with callbacks into the finished test body go first, so that
    // tearing the world down never calls them.
    for (auto& go : made_)
      if (go) Engine::DestroyImmediate(go.Get());
    made_.clear();
    app_.reset();
    log_.reset();
    Engine::Folders::Reset();
    std::filesystem::remove_all(root_);
  }

  void Step(int frames = 1, float dt = 1.0f / 60.0f) {
    for (int i = 0; i < frames; ++i) app_->Step(dt);
  }
  // Steps until the condition holds; false after maxFrames.
  bool StepUntil(const std::function<bool()>& done, int maxFrames = 600, float dt = 1.0f / 60.0f) {
    for (int i = 0; i < maxFrames; ++i) {
      if (done()) return true;
      app_->Step(dt);
    }
    return done();
  }

  // Steps frames while real time passes too (thread-pool work and loopback requests need it);
  // false after `seconds` of wall time.
  bool StepUntilWall(const std::function<bool()>& done, double seconds = 10.0, float dt = 0.01f) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done() && std::chrono::steady_clock::now() < end) {
      app_->Step(dt);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  }

  // A book folder of our own under the temporary root; `root` is encoded as BOR.
  std::string WriteBook(const std::string& name, const Value& rootTable, bool lzf = false) {
    const std::string dir = root_ + "/books/" + name;
    Engine::Files::CreateDirectories(dir);
    std::vector<uint8_t> bytes = BOR::Encode(rootTable);
    if (lzf) bytes = Lzf::Compress(bytes);
    Engine::Files::WriteAtomic(dir + (lzf ? "/out.datalzf" : "/out.data"), bytes);
    return dir;
  }
  // A copy of a fixture book that a test may change.
  std::string CopyFixture(const std::string& name) {
    const std::string dir = root_ + "/copies/" + name;
    std::filesystem::create_directories(dir);
    std::filesystem::copy(FixtureDir(name), dir, std::filesystem::copy_options::recursive);
    return dir;
  }

  Engine::GameObject* Track(Engine::GameObject* go) {
    made_.emplace_back(go);
    return go;
  }

  std::string root_;
  std::vector<Engine::Ref<Engine::GameObject>> made_;
  std::unique_ptr<Engine::App> app_;
  std::unique_ptr<Engine::LogCapture> log_;
};

// The text of a string value, for comparisons.
inline std::string Str(const Value& v) { return v.IsString() ? v.ToStdString() : std::string("<not a string>"); }

// A scene table with the given id, type and node ids.
inline Value SceneTable(int id, const char* type, std::vector<int> nodeIds = {}) {
  Value nodes = Value::NewList();
  for (int n : nodeIds) nodes.AsList()->push_back(Value::Map({"id", n, "name", "Node " + std::to_string(n)}));
  return Value::Map({"id", id, "name", std::string("Scene ") + std::to_string(id), "type", type, "nodes", nodes});
}

}  // namespace booktest
