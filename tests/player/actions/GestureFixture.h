#pragma once
// Pages for the gesture actions (swipe, direction check, screen tap, instantiate): the
// page-component set-up with an event system on a 1024 x 768 screen, recording probe actions
// (type "Counter", noting "start <id>") and scripted pointer input.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "engine/input/EventSystem.h"
#include "engine/input/Input.h"
#include "engine/input/ScriptedInput.h"
#include "engine/render/Screen.h"
#include "player/PhysicsRaycaster2D.h"
#include "player/actions/ActionTypes.h"
#include "player/tree/ActionFactory.h"
#include "tests/player/BookTreeFixture.h"
#include "tests/player/components/PageComponentFixture.h"
#include "tests/player/PlayerTestAccess.h"

namespace gesturetest {

using namespace pagetest;
using booktree::ProbeAction;
using Engine::Vector2;
using Engine::Vector3;

constexpr const char* kProbeType = "Counter";

inline Value Rel(int target, const char* in, const char* out) {
    return Value::Map({"action", target, "in", in, "out", out});
}

inline Value Probe(int id) { return Value::Map({"type", kProbeType, "id", id}); }

// An action table of `type` with relations and extra key/value pairs.
inline Value ActionTable(const char* type, int id, std::initializer_list<Value> relations,
                         std::initializer_list<Value> extra = {}) {
    Value a = Value::Map({"type", type, "id", id, "relations", Value::List(relations)});
    const ValueList items(extra);
    for (std::size_t i = 0; i + 1 < items.size(); i += 2) a.AsMap()->Set(items[i], items[i + 1]);
    return a;
}

// An orthographic scene camera 20 units behind the page.
inline Value CameraNode(int id = 100) {
    return NodeTable(id, Table({"camera", Table({})}), {"position", Vector3(0, 0, -20)});
}

class GestureTest : public PageComponentTest {
protected:
    void SetUp() override {
        PageComponentTest::SetUp();
        ZozuVeradi::Actions::ActionTypes::RegisterAll();
        ASSERT_TRUE(ZozuVeradi::ActionFactory::RegisterClass<ProbeAction>(kProbeType));
        ProbeAction::journal = &journal;
        ZozuVeradi::Misc::PhysicsRaycaster2D::touchesEnabled = true;
        Engine::Screen::SetResolution(1024, 768);
        events = Engine::GameObject::Create("events")->AddComponent<Engine::EventSystem>();
    }

    void TearDown() override {
        ProbeAction::journal = nullptr;
        PageComponentTest::TearDown();
        ZozuVeradi::ActionFactory::Unregister(kProbeType);
        ZozuVeradi::Actions::ActionTypes::RegisterAll();
    }

    // Builds the scenes, shows the first as the current scene the way the player does
    // (reset, awake, start) and lets a frame pass.
    Scene* Page(std::initializer_list<Value> scenes) {
        Build(scenes);
        Scene* s = project->scenes.at(0).Get();
        Play(s);
        Frame();
        journal.clear();
        return s;
    }

    void Play(Scene* s) {
        Show(s);
        s->AwakeActions();
        s->StartPlaying();
    }

    // Runs a script of input events to its end, plus one frame.
    void Run(Engine::ScriptedInput& script, float dt = 1.0f / 60.0f) {
        script.Start();
        for (int i = 0; i <= script.lastFrame() + 1; ++i) Frame(dt);
    }

    // One raw event, applied in the next frame's input phase.
    static void Queue(Engine::InputEvent::Type type, int finger, Vector2 at) {
        Engine::InputEvent e;
        e.type = type;
        e.fingerId = finger;
        e.position = at;
        Engine::Input::Queue(e);
    }

    template <class T>
    T* Action(int id) {
        return dynamic_cast<T*>(project->GetAction(id).get());
    }
    Node* N(int id) { return project->GetNode(id); }

    std::vector<std::string> Take() {
        std::vector<std::string> out = std::move(journal);
        journal.clear();
        return out;
    }

    const Vector2 centre{512, 384};
    std::vector<std::string> journal;
    Engine::EventSystem* events = nullptr;
};

}  // namespace gesturetest
