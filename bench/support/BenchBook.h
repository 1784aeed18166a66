// A generated book loaded through the player as the app does it, for the player benchmarks:
// a temporary folder for every path, a headless render system, an App and the player; all of
// it torn down in reverse order.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/App.h"
#include "engine/core/Log.h"
#include "engine/io/Files.h"
#include "engine/io/Folders.h"
#include "engine/render/RenderSystem.h"
#include "foundation/formats/BOR.h"
#include "player/Player.h"
#include "player/PlayerFactory.h"
#include "player/actions/ActionTypes.h"

namespace bench {

// An orthographic page camera node.
inline Value CameraNode(int id, float zoom = 1.0f) {
  return Value::Map({"id", id, "name", "Camera", "position", Engine::Vector3(0, 0, -10), "components",
                     Value::Map({"camera", Value::Map({"projection", "orthographic", "zoom", zoom})})});
}

class BenchBook {
 public:
  // Loads `book` (a decoded index) with `backend`; `error` tells what failed, if anything.
  BenchBook(Engine::RenderBackend backend, const Value& book) {
    char tmpl[] = "/tmp/bench-book-XXXXXX";
    if (mkdtemp(tmpl)) root = tmpl;
    Engine::Folders::UseRoot(root);
    Engine::Log::SetStderrEnabled(false);
    Engine::DisplaySettings s;
    s.backend = backend;
    s.headless = true;
    s.width = 1024;
    s.height = 768;
    rs = Engine::RenderSystem::Create(s, &error);
    if (!rs) return;
    ZozuVeradi::Actions::ActionTypes::RegisterAll();
    app = std::make_unique<Engine::App>();
    const std::string folder = root + "/book";
    Engine::Files::CreateDirectories(folder);
    Engine::Files::WriteAtomic(folder + "/out.data", BOR::Encode(book));
    player = ZozuVeradi::PlayerFactory::Create();
    bool done = false;
    bool failed = false;
    player->Load("bench", folder, [&] { done = true; }, [&](ZozuVeradi::Player::Error) { failed = true; });
    for (int i = 0; i < 600 && !done && !failed; ++i) app->Step(1.0f / 60.0f);
    if (!done) error = "the book did not load";
  }
  ~BenchBook() {
    app.reset();
    rs.reset();
    Engine::Folders::Reset();
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  BenchBook(const BenchBook&) = delete;
  BenchBook& operator=(const BenchBook&) = delete;

  bool loaded() const { return error.empty(); }

  std::string root;
  std::string error;
  std::unique_ptr<Engine::RenderSystem> rs;
  std::unique_ptr<Engine::App> app;
  ZozuVeradi::Player* player = nullptr;
};

}  // namespace bench
