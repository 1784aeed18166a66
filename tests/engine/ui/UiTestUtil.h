/*
 * Gives the UI tests one shared setup and helpers for building rects, advancing frames and playing
 * pointer scripts. SetUp() fixes the screen at 800 x 600 and creates the event system and the root
 * canvas; tests then add objects under root and call Frame() or Run() before reading results.
 */
#pragma once

// A small overlay canvas with an event system, for the UI tests.

#include <gtest/gtest.h>

#include "engine/core/Core.h"
#include "engine/input/EventSystem.h"
#include "engine/input/ScriptedInput.h"
#include "engine/render/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

namespace UiTest {

// Anchors and pivot keep their centred defaults, so anchoredPos is measured between the centres of
// parent and child.
inline Engine::RectTransform* MakeRect(const char* name, Engine::Transform* parent, Engine::Vector2 anchoredPos,
                                   Engine::Vector2 size) {
    Engine::GameObject* go = Engine::GameObject::Create<Engine::RectTransform>(name, parent);
    auto* rt = dynamic_cast<Engine::RectTransform*>(go->transform());
    rt->SetSizeDelta(size);
    rt->SetAnchoredPosition(anchoredPos);
    return rt;
}

inline Engine::UI::Image* ImageAt(const char* name, Engine::Transform* parent, Engine::Vector2 anchoredPos, Engine::Vector2 size,
                              Engine::Color color = Engine::Color::white) {
    Engine::RectTransform* rt = MakeRect(name, parent, anchoredPos, size);
    auto* img = rt->gameObject()->AddComponent<Engine::UI::Image>();
    img->SetColor(color);
    return img;
}

// A derived fixture with its own SetUp() has to call this one first, since the pointers below are
// null until then.
class UiFixture : public ::testing::Test {
protected:
    // Declared first, so it is constructed before the other members and destroyed after them. The
    // raw pointers beside it are not deleted here.
    Engine::App app;
    Engine::EventSystem* events = nullptr;
    Engine::Canvas* canvas = nullptr;
    Engine::RectTransform* root = nullptr;

    void SetUp() override {
        // Screen() below depends on this size: its 400 and 300 are half of 800 and 600.
        Engine::Screen::SetResolution(800, 600);
        events = Engine::GameObject::Create("EventSystem")->AddComponent<Engine::EventSystem>();
        root = MakeCanvas("Canvas", 0);
        canvas = root->gameObject()->GetComponent<Engine::Canvas>();
    }
    Engine::RectTransform* MakeCanvas(const char* name, int sortingOrder) {
        Engine::GameObject* go = Engine::GameObject::Create<Engine::RectTransform>(name);
        auto* c = go->AddComponent<Engine::Canvas>();
        c->SetSortingOrder(sortingOrder);
        // Lets pointer events find the graphics on this canvas.
        go->AddComponent<Engine::GraphicRaycaster>();
        return dynamic_cast<Engine::RectTransform*>(go->transform());
    }
    void Frame(int n = 1) {
        // The fixed step makes times repeatable: 60 frames are one second.
        for (int i = 0; i < n; ++i) app.Step(1.0f / 60.0f);
    }
    // Runs the script to its end plus one frame.
    void Run(Engine::ScriptedInput& s) {
        s.Start();
        // Script frames count from 0, so a last frame of 5 takes six steps to play and a seventh
        // to settle.
        Frame(s.lastFrame() + 2);
    }
    // Screen point of a canvas-local point (the canvas centre is the screen centre).
    static Engine::Vector2 Screen(Engine::Vector2 local) { return {400 + local.x, 300 + local.y}; }
};

}  // namespace UiTest
