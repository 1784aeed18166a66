/*
 * Wires a player with the managers that page components need, builds books from tables and steps
 * the app one frame at a time. Tables made by the builders go into Build, which registers the
 * project with the player; Show then makes one of its scenes current, and MeshOf and CameraOf
 * reach the components through the stored project. No asset manager is set up, so Show does not
 * wait for a load. Rendering is optional and is decided by a flag that has to be set before SetUp
 * runs.
 */
#pragma once
// Shared set-up of the page-component tests: an App on the manual clock, a player object with
// the material pool, render-order manager and orientation manager that components reach
// through it, the component table filled, and small builders for book tables.

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>

#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/core/LogCapture.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Shader.h"
#include "foundation/formats/Value.h"
#include "player/tree/ComponentFactory.h"
#include "player/assets/MaterialPool.h"
#include "player/tree/Node.h"
#include "player/Player.h"
#include "player/tree/Project.h"
#include "player/RenderOrderManager.h"
#include "player/tree/Scene.h"
#include "player/ScreenOrientationManager.h"
#include "player/components/CameraComponent.h"
#include "player/components/ComponentTypes.h"
#include "player/components/MeshComponent.h"
#include "tests/player/PlayerTestAccess.h"
#include "tests/engine/render/Headless.h"

namespace pagetest {

using ZozuVeradi::Node;
using ZozuVeradi::Player;
using ZozuVeradi::Project;
using ZozuVeradi::Scene;
using ZozuVeradi::Components::CameraComponent;
using ZozuVeradi::Components::MeshComponent;

// A table from alternating keys and values.
inline Value Table(std::initializer_list<Value> keysAndValues) { return Value::Map(keysAndValues); }

// The entries in `extra` alternate between key and value and are added on top of the id and the
// components.
inline Value NodeTable(int id, const Value& components, std::initializer_list<Value> extra = {}) {
    Value m = Value::Map({"id", id, "components", components});
    const ValueList items(extra);
    // An unpaired last key is left out, here and in the other builders with the same loop.
    for (std::size_t i = 0; i + 1 < items.size(); i += 2) m.AsMap()->Set(items[i], items[i + 1]);
    return m;
}

// Unlike the nodes, a scene's actions have no parameter of their own; they can be passed through
// `extra` as "actions" and a list.
inline Value SceneTable(int id, const std::string& type, std::initializer_list<Value> nodes,
                        std::initializer_list<Value> extra = {}) {
    Value m = Value::Map({"id", id, "type", type, "nodes", Value::List(nodes)});
    const ValueList items(extra);
    for (std::size_t i = 0; i + 1 < items.size(); i += 2) m.AsMap()->Set(items[i], items[i + 1]);
    return m;
}

// Only the size is fixed, so QuadMesh(4, 3, {"k", 1}) yields width 4, height 3 and k 1.
inline Value QuadMesh(float w, float h, std::initializer_list<Value> extra = {}) {
    Value m = Value::Map({"width", w, "height", h});
    const ValueList items(extra);
    for (std::size_t i = 0; i + 1 < items.size(); i += 2) m.AsMap()->Set(items[i], items[i + 1]);
    return m;
}

class PageComponentTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Read once, here: a derived fixture sets the flag in its constructor or before it calls
        // this method. The renderer is made before the app, so it is there for everything the app
        // creates.
        if (withGL) {
            renderSystem = RenderTest::Headless(Engine::RenderBackend::GL, 64, 64);
            ASSERT_TRUE(renderSystem);
        }
        app = std::make_unique<Engine::App>();
        ZozuVeradi::Components::ComponentTypes::RegisterAll();
        // Shader globals are shared by the whole process. They are cleared here and again in
        // TearDown, so no value passes from one test to another.
        Engine::Shader::ClearGlobals();
        playerObject = Engine::GameObject::Create("player");
        player = playerObject->AddComponent<Player>();
        // The player's own back link, which components otherwise use to find their player, leads
        // to itself.
        player->player = player;
        pool = playerObject->AddComponent<ZozuVeradi::MaterialPool>();
        player->setup.materialPool = pool;
        renderOrder = playerObject->AddComponent<ZozuVeradi::RenderOrderManager>();
        ZozuVeradi::PlayerTestAccess::SetRenderOrderManager(*player, renderOrder);
        orientation = playerObject->AddComponent<ZozuVeradi::ScreenOrientationManager>();
        ZozuVeradi::PlayerTestAccess::SetScreenOrientationManager(*player, orientation);
    }

    void TearDown() override {
        // The app is dropped before the renderer, so that objects holding render resources can let
        // go of them while the renderer still exists.
        app.reset();
        renderSystem.reset();
        Engine::Shader::ClearGlobals();
    }

    // `extra` adds pairs at book level, beside the uuid and the scenes. The new project replaces
    // the one the lookups use, but a previous one is not destroyed here; a test that builds twice
    // does that itself.
    Project* Build(std::initializer_list<Value> scenes, std::initializer_list<Value> extra = {}) {
        Value book = Value::Map({"uuid", "book-1", "scenes", Value::List(scenes)});
        const ValueList items(extra);
        for (std::size_t i = 0; i + 1 < items.size(); i += 2) book.AsMap()->Set(items[i], items[i + 1]);
        project = player->CreateChild<Project>(book.AsMap());
        ZozuVeradi::PlayerTestAccess::SetProject(*player, project);
        return project;
    }

    // Shows a scene the way the player does: reset to its data (placements, zoom, opacity),
    // its object active, made the current scene.
    void Show(Scene* scene) {
        scene->PreparePlaying();
        scene->gameObject()->SetActive(true);
        player->SetCurrentScene(scene);
    }

    // Null when there is no project or no such node, so a test asserts on the result before using
    // it.
    MeshComponent* MeshOf(int nodeId) const {
        Node* n = project ? project->GetNode(nodeId) : nullptr;
        return n ? n->Get<ZozuVeradi::Components::MeshComponent>() : nullptr;
    }

    CameraComponent* CameraOf(int nodeId) const {
        Node* n = project ? project->GetNode(nodeId) : nullptr;
        return n ? n->Get<ZozuVeradi::Components::CameraComponent>() : nullptr;
    }

    void Frame(float dt = 1.0f / 60.0f) { app->Step(dt); }

    // Set by fixtures that draw: a headless GL renderer of 64 x 64 pixels.
    bool withGL = false;
    // Stays null unless withGL is set. It is declared before the app, so member destruction, which
    // runs backwards, also ends the app first.
    std::unique_ptr<Engine::RenderSystem> renderSystem;
    std::unique_ptr<Engine::App> app;
    Engine::LogCapture log;
    Engine::GameObject* playerObject = nullptr;
    Player* player = nullptr;
    ZozuVeradi::MaterialPool* pool = nullptr;
    ZozuVeradi::RenderOrderManager* renderOrder = nullptr;
    ZozuVeradi::ScreenOrientationManager* orientation = nullptr;
    Project* project = nullptr;
};

}  // namespace pagetest
