#pragma once
// A fresh app with an asset manager on the fixture books, shared by the asset manager tests.

#include "player/assets/AssetsManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>

#include "engine/audio/AudioClip.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/io/Files.h"
#include "engine/io/ImageCodec.h"
#include "engine/io/ThreadPool.h"
#include "engine/render/Texture2D.h"
#include "player/assets/LoadScheduler.h"
#include "player/tree/Node.h"
#include "player/tree/Project.h"
#include "player/tree/Scene.h"
#include "tests/player/BookTestSupport.h"

using namespace ZozuVeradi;
using booktest::FixtureDir;
using Texture = std::shared_ptr<Engine::Texture2D>;
using Clip = std::shared_ptr<Engine::AudioClip>;

namespace assetstest {

class AssetsManagerTest : public booktest::BookTest {
 protected:
  void SetUp() override {
    BookTest::SetUp();
    host_ = Engine::GameObject::Create("Assets");
    assets_ = host_->AddComponent<AssetsManager>();
  }

  // Reads a book's index; true when it arrived.
  bool Open(const std::string& folder) {
    bool done = false, failed = false;
    assets_->Initialize(folder, [&](const MapPtr&) { done = true; }, [&] { failed = true; });
    StepUntilWall([&] { return done || failed; });
    return done;
  }

  // A scene object standing for a scope.
  Scene* MakeScene(int id) {
    auto* go = Track(Engine::GameObject::Create("Scene " + std::to_string(id)));
    auto* s = go->AddComponent<Scene>();
    s->id = id;
    s->scene = s;
    return s;
  }
  Node* MakeNode(Scene* scene, int id) {
    auto* go = Engine::GameObject::Create("Node " + std::to_string(id), scene->transform());
    auto* n = go->AddComponent<Node>();
    n->id = id;
    n->scene = scene;
    return n;
  }

  // Loads a scene's scope and waits for the run to end.
  void LoadScene(Scene* s) {
    bool done = false;
    assets_->Load(s, [&] { done = true; });
    ASSERT_TRUE(StepUntilWall([&] { return done; }));
  }

  int Count(const std::string& key) {
    AssetsManager::Resource* r = assets_->resources.count(key) ? assets_->resources[key].get() : nullptr;
    return r ? r->referenceCount : -1;
  }

  Engine::GameObject* host_ = nullptr;
  AssetsManager* assets_ = nullptr;
};

}  // namespace assetstest
