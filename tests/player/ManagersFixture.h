#pragma once
// Set-up shared by the tests of the player's managers: a player object with its asset manager
// opened on the "assets" fixture book, and scene, node and project objects standing for the
// scopes of a loaded book (made by hand, without building a whole tree).

#include <gtest/gtest.h>

#include <string>

#include "engine/audio/AudioSystem.h"
#include "engine/core/GameObject.h"
#include "foundation/tween/Tween.h"
#include "player/assets/AssetsManager.h"
#include "player/tree/Node.h"
#include "player/Player.h"
#include "player/tree/Project.h"
#include "player/tree/Scene.h"
#include "tests/player/BookTestSupport.h"
#include "tests/player/PlayerTestAccess.h"

namespace managers {

class ManagersTest : public booktest::BookTest {
protected:
    void SetUp() override {
        BookTest::SetUp();
        // Sounds mix into memory at the pace of the manual clock.
        Engine::AudioSystem::Open(Engine::AudioSystem::Backend::Memory);
        playerObject_ = Engine::GameObject::Create("Player");
        player_ = playerObject_->AddComponent<ZozuVeradi::Player>();
        assets_ = playerObject_->AddComponent<ZozuVeradi::AssetsManager>();
        assets_->player = player_;
        ZozuVeradi::PlayerTestAccess::SetAssetsManager(*player_, assets_);
    }
    void TearDown() override { BookTest::TearDown(); }

    // Reads the fixture book's index; true when it arrived.
    bool OpenAssets(const std::string& fixture = "assets") {
        bool done = false, failed = false;
        assets_->Initialize(booktest::FixtureDir(fixture), [&](const MapPtr&) { done = true; }, [&] { failed = true; });
        StepUntil([&] { return done || failed; }, 60);
        return done;
    }

    ZozuVeradi::Scene* MakeScene(int id) {
        auto* go = Track(Engine::GameObject::Create("Scene " + std::to_string(id)));
        auto* s = go->AddComponent<ZozuVeradi::Scene>();
        s->id = id;
        s->scene = s;
        s->player = player_;
        return s;
    }
    ZozuVeradi::Node* MakeNode(ZozuVeradi::Scene* scene, int id) {
        auto* go = Engine::GameObject::Create("Node " + std::to_string(id), scene->transform());
        auto* n = go->AddComponent<ZozuVeradi::Node>();
        n->id = id;
        n->scene = scene;
        n->player = player_;
        return n;
    }
    ZozuVeradi::Project* MakeProject(int id) {
        auto* go = Track(Engine::GameObject::Create("Project"));
        auto* p = go->AddComponent<ZozuVeradi::Project>();
        p->id = id;
        p->player = player_;
        ZozuVeradi::PlayerTestAccess::SetProject(*player_, p);
        return p;
    }

    // Loads a scene's scope and waits for the run to end.
    void LoadScene(ZozuVeradi::Scene* s) {
        bool done = false;
        assets_->Load(s, [&] { done = true; });
        ASSERT_TRUE(StepUntil([&] { return done; }, 120));
    }
    void UnloadScene(ZozuVeradi::Scene* s) {
        bool done = false;
        assets_->Unload(s, [&] { done = true; });
        ASSERT_TRUE(StepUntil([&] { return done; }, 120));
    }

    // Reference count of a key's resource; -1 when it has none.
    int Count(const std::string& key) {
        auto it = assets_->resources.find(key);
        return it == assets_->resources.end() ? -1 : it->second->referenceCount;
    }
    std::shared_ptr<Engine::Object> Asset(const std::string& key) {
        auto it = assets_->resources.find(key);
        return it == assets_->resources.end() ? nullptr : it->second->asset;
    }

    Engine::GameObject* playerObject_ = nullptr;
    ZozuVeradi::Player* player_ = nullptr;
    ZozuVeradi::AssetsManager* assets_ = nullptr;
};

}  // namespace managers
