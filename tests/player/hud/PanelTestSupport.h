#pragma once
// Shared set-up of the HUD panel tests: a book with one HUD scene, an orthographic camera that
// maps screen pixels onto the panel plane (1000 x 1000 pixels onto -5..5), and pointer events
// as the event system hands them over.

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/input/BaseRaycaster.h"
#include "engine/input/PointerEventData.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "tests/player/components/PageComponentFixture.h"

namespace paneltest {

// Reports its camera; the tests fill the raycast results themselves.
class CameraRaycaster : public Engine::BaseRaycaster {
public:
    void Raycast(const Engine::PointerEventData&, std::vector<Engine::RaycastResult>&) override {}
    Engine::Camera* eventCamera() const override { return camera; }
    Engine::Camera* camera = nullptr;
};

class PanelTest : public pagetest::PageComponentTest {
protected:
    void SetUp() override {
        PageComponentTest::SetUp();
        Engine::Screen::SetResolution(1000, 1000);
        Engine::GameObject* go = Engine::GameObject::Create("camera");
        go->transform()->SetPosition(Engine::Vector3(0, 0, -10));
        camera = go->AddComponent<Engine::Camera>();
        camera->SetOrthographic(true);
        camera->SetOrthographicSize(5.0f);
        raycaster = go->AddComponent<CameraRaycaster>();
        raycaster->camera = camera;
    }

    // The screen pixel over a world point of the z = 0 plane.
    static Engine::Vector2 Pixel(float x, float y) { return {500.0f + x * 100.0f, 500.0f + y * 100.0f}; }

    // A press at world point (x, y), as the raycaster reports it.
    Engine::PointerEventData PressAt(float x, float y) {
        Engine::PointerEventData e;
        e.position = Pixel(x, y);
        e.pressPosition = e.position;
        e.pointerPressRaycast.module = raycaster;
        e.pointerPressRaycast.worldPosition = Engine::Vector3(x, y, 0);
        e.pointerCurrentRaycast = e.pointerPressRaycast;
        return e;
    }

    // Runs the frames of `seconds`.
    void Run(float seconds) {
        for (float t = 0.0f; t < seconds; t += 1.0f / 60.0f) Frame();
    }

    Engine::Transform* TransformOf(int nodeId) const { return project->GetNode(nodeId)->transform(); }

    Engine::Camera* camera = nullptr;
    CameraRaycaster* raycaster = nullptr;
};

}  // namespace paneltest
