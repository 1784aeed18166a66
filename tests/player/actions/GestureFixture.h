#pragma once
// Pages for the gesture actions (swipe, direction check, screen tap, instantiate, drag, spin,
// camera zone): the action page with pointer input, shown the way the player shows a page.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "engine/input/EventSystem.h"
#include "engine/input/Input.h"
#include "engine/input/ScriptedInput.h"
#include "tests/player/actions/ActionPageFixture.h"
#include "tests/player/PlayerTestAccess.h"

namespace gesturetest {

using namespace actionpage;
using Engine::Vector2;
using Engine::Vector3;

// An orthographic scene camera 20 units behind the page.
inline Value CameraNode(int id = 100) {
    return NodeTable(id, Table({"camera", Table({})}), {"position", Vector3(0, 0, -20)});
}

class GestureTest : public ActionPageTest {
protected:
    void SetUp() override {
        ActionPageTest::SetUp();
        events = EnablePointer();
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

    const Vector2 centre{512, 384};
    Engine::EventSystem* events = nullptr;
};

}  // namespace gesturetest
