#pragma once
// Shared set-up of the 3D book tests: a player with the animated switch and the real book
// template, small three-dimensional books written into the test's folder, and helpers that
// find points of the open book on the screen through the book's own camera.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/input/EventSystem.h"
#include "engine/input/ScriptedInput.h"
#include "engine/math/Bounds.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Ray.h"
#include "engine/render/Screen.h"
#include "flipbook/Book.h"
#include "flipbook/BookTemplate.h"
#include "flipbook/CameraControl.h"
#include "flipbook/Cover.h"
#include "player/assets/AssetsManager.h"
#include "tests/player/SwitchTestSupport.h"

namespace flipbooktest {

using namespace ZozuVeradi;
using FlipBook::Book;
using FlipBook::Cover;

class BookFixture : public switchtest::SwitchTest {
 protected:
  static constexpr int kFirstPageId = 11;
  static constexpr int kPopupId = 90;

  void SetUp() override {
    SwitchTest::SetUp();
    Engine::Screen::SetResolution(1024, 768);
    Track(Engine::GameObject::Create("events"))->AddComponent<Engine::EventSystem>();
    template_ = Track(FlipBook::BookTemplate::Create());
    player_->flipBookTemplate = template_;
  }

  // A 3D book whose pages have the given scene types ("read_page", "scene3d", ...), ids 11 on,
  // and a popup scene 90. pictures[i], when not empty, is the left page picture of page i
  // (a file of the fixture book "assets").
  std::string WriteBook3D(const std::string& name, const std::vector<std::string>& types,
                          const std::vector<std::string>& pictures = {}, Value settings = Value()) {
    Value scenes = Value::NewList();
    std::vector<std::string> files;
    for (size_t i = 0; i < types.size(); ++i) {
      Value scene = Value::Map({"id", kFirstPageId + static_cast<int>(i), "type", types[i], "name",
                                "Page " + std::to_string(i), "nodes", Value::NewList(), "actions", Value::NewList()});
      if (i < pictures.size() && !pictures[i].empty()) {
        scene.AsMap()->Set(Value("left_page"), Value(pictures[i]));
        files.push_back(pictures[i]);
      }
      scenes.AsList()->push_back(scene);
    }
    scenes.AsList()->push_back(Value::Map({"id", kPopupId, "type", "popup", "name", "Popup", "nodes",
                                           Value::NewList(), "actions", Value::NewList()}));
    if (settings.IsMap())
      for (const auto& [key, value] : *settings.AsMap()) {
        (void)key;
        if (value.IsString() && std::find(files.begin(), files.end(), value.ToStdString()) == files.end())
          files.push_back(value.ToStdString());
      }
    Value fileList = Value::NewList();
    for (const std::string& f : files) fileList.AsList()->push_back(Value(f + ".png"));
    Value root = Value::Map({"converter_version", 2, "uuid", "book-" + name, "type", "3d", "files", fileList,
                             "groups", Value::NewMap(), "scenes", scenes});
    if (settings.IsMap()) root.AsMap()->Set(Value("settings"), settings);
    const std::string dir = WriteBook(name, root);
    for (const std::string& f : files)
      if (!std::filesystem::exists(dir + "/" + f + ".png"))
        std::filesystem::copy_file(std::string(PB_SOURCE_DIR) + "/tests/books/assets/files/" + f + ".png", dir + "/" + f + ".png");
    return dir;
  }

  // Loads the book and waits until the first page lies open and nothing moves.
  bool Open(const std::string& name, const std::vector<std::string>& types,
            const std::vector<std::string>& pictures = {}) {
    if (!LoadBook(WriteBook3D(name, types, pictures))) return false;
    return Settle();
  }

  bool Settle(int frames = 600) {
    return StepUntil(
        [&] {
          Book* b = book();
          if (!b || b->processing() || player_->loading || b->CameraMoving() != 0) return false;
          // A book on screen lies open and has started; one put away for a 2D page only waits.
          return !b->gameObject()->activeInHierarchy() || (b->startCalled() && b->CoverProgress() == 0.0f);
        },
        frames);
  }

  Book* book() const { return dynamic_cast<Book*>(player_->flipBook.Get()); }
  Cover* cover() const { return book() ? book()->cover.Get() : nullptr; }
  Scene* Page(int index) const {
    Project* p = player_->project.Get();
    return p && index >= 0 && index < static_cast<int>(p->pages.size()) ? p->pages[index].Get() : nullptr;
  }

  // The screen point (pixels, y up) over world point (x, z) of the book's drag area.
  Engine::Vector2 ScreenAt(float x, float z) const {
    Cover* c = cover();
    auto* area = c->GetComponent<Engine::BoxCollider>();
    const float y = area->bounds().center.y;
    const Engine::Vector3 s = book()->RayCamera()->WorldToScreenPoint(Engine::Vector3(x, y, z));
    return {s.x, s.y};
  }
  // The world depth of the middle of the open book.
  float MiddleZ() const { return cover()->GetComponent<Engine::BoxCollider>()->bounds().center.z; }

  // The world point the book's camera ray through a screen point meets on the drag area.
  bool DragAreaHit(const Engine::Vector2& screen, Engine::Vector3& point) const {
    const Engine::Ray ray = book()->RayCamera()->ScreenPointToRay(Engine::Vector3(screen.x, screen.y, 0.0f));
    for (const Engine::RaycastHit& hit : Engine::Physics::RaycastAll(ray, 1000.0f)) {
      if (hit.collider && hit.collider->gameObject() == cover()->gameObject()) {
        point = hit.point;
        return true;
      }
    }
    return false;
  }

  // Runs a scripted pointer sequence to its end, then `after` more frames.
  void Play(Engine::ScriptedInput& input, int after) {
    input.Start();
    const int last = input.lastFrame();
    Step(last + 1 + after);
  }

  static std::shared_ptr<Engine::Material> Marked(float mark, const char* shader = "FlipBook/PageText") {
    auto m = Engine::Material::Create(shader);
    m->SetFloat("_From", mark);
    return m;
  }

  Engine::GameObject* template_ = nullptr;
};

}  // namespace flipbooktest
