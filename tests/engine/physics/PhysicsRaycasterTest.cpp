/*
 * Checks how a raycaster on an orthographic camera turns pointer positions into hits on box
 * colliders, nearest first. The fixture sets up an 800 by 600 screen, an event system and one
 * camera, so world positions can be worked out straight from pixels. The first test goes the long
 * way: scripted taps run through app frames, reach event triggers and raise click counters. The
 * second calls the raycaster directly and reads the result list.
 */
#include <gtest/gtest.h>

#include "engine/core/Core.h"
#include "engine/input/EventSystem.h"
#include "engine/input/EventTrigger.h"
#include "engine/input/ScriptedInput.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsRaycaster.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"

using namespace Engine;

namespace {

class PhysicsRaycasterTest : public ::testing::Test {
protected:
    App app;
    Camera* cam = nullptr;
    PhysicsRaycaster* caster = nullptr;
    void SetUp() override {
        Screen::SetResolution(800, 600);
        GameObject::Create("EventSystem")->AddComponent<EventSystem>();
        GameObject* camGo = GameObject::Create("camera");
        camGo->transform()->SetPosition({0, 0, -10});
        cam = camGo->AddComponent<Camera>();
        cam->SetOrthographic(true);
        cam->SetOrthographicSize(3);  // 6 units over 600 pixels: 100 px per unit
        caster = camGo->AddComponent<PhysicsRaycaster>();
    }
    GameObject* Box(const char* name, Vector3 pos, int layer = 0) {
        GameObject* go = GameObject::Create(name);
        go->transform()->SetPosition(pos);
        go->SetLayer(layer);
        go->AddComponent<BoxCollider>()->SetSize({1, 1, 0});
        return go;
    }
    // Returns an index into counters. The listener keeps the raw pointer to a heap int, so the
    // vector can grow without moving the number it raises.
    int Clicks(GameObject* go) {
        int* n = new int(0);
        counters.emplace_back(n);
        go->AddComponent<EventTrigger>()->GetOrAdd(EventTriggerType::PointerClick).callback.AddListener([n](BaseEventData&) { ++*n; });
        return static_cast<int>(counters.size()) - 1;
    }
    // Three frames are enough for the tap to arrive as a click, so a caller can read the counters
    // as soon as this returns.
    void Tap(Vector2 p) {
        ScriptedInput s;
        s.Tap(0, p);
        s.Start();
        for (int i = 0; i < 3; ++i) app.Step(1.0f / 60.0f);
    }
    std::vector<std::unique_ptr<int>> counters;
};

}  // namespace

TEST_F(PhysicsRaycasterTest, TapReachesTheNearestColliderUnderThePointer) {
    GameObject* front = Box("front", {0, 0, 0});
    GameObject* back = Box("back", {0, 0, 5});
    GameObject* side = Box("side", {2, 0, 0});
    const int f = Clicks(front), b = Clicks(back), s = Clicks(side);
    Tap({400, 300});
    EXPECT_EQ(*counters[f], 1);
    EXPECT_EQ(*counters[b], 0);
    Tap({600, 300});  // two units right of the centre
    EXPECT_EQ(*counters[s], 1);
    // Pixel 100 is (100 - 400) / 100 = -3 units, where no box stands, so the sum stays at 2.
    Tap({100, 300});
    EXPECT_EQ(*counters[f] + *counters[b] + *counters[s], 2);

    // The event mask and the camera's culling mask both limit the layers.
    front->SetLayer(9);
    // With layer 9 masked out the ray passes front, and the click goes to back behind it.
    caster->SetEventMask(~(1 << 9));
    Tap({400, 300});
    EXPECT_EQ(*counters[b], 1);
    caster->SetEventMask(PhysicsRaycaster::kNoEventMaskSet);
    // The camera now leaves layer 9 alone. finalEventMask combines both masks, and an unset event
    // mask takes nothing away from the camera's.
    cam->SetCullingMask(1 << 9);
    Tap({400, 300});
    EXPECT_EQ(*counters[f], 2);
    EXPECT_EQ(caster->finalEventMask(), 1 << 9);
    EXPECT_EQ(caster->depth(), 0);
}

TEST_F(PhysicsRaycasterTest, ResultsCarryHitDataAndRespectTheLimit) {
    Box("a", {0, 0, 0});
    Box("b", {0, 0, 1});
    Box("c", {0, 0, 2});
    PointerEventData e(EventSystem::current());
    e.position = {400, 300};
    std::vector<RaycastResult> results;
    caster->Raycast(e, results);
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0].gameObject->name(), "a");
    // The distance counts from the near plane, not from the camera at z -10.
    EXPECT_NEAR(results[0].distance, 10 - cam->nearClipPlane(), 1e-3f);
    EXPECT_NEAR(results[0].worldPosition.z, 0, 1e-4f);
    EXPECT_EQ(results[0].module, caster);
    EXPECT_EQ(results[2].index, 2);
    caster->SetMaxRayIntersections(2);
    results.clear();
    caster->Raycast(e, results);
    EXPECT_EQ(results.size(), 2u);
    // Outside the camera's viewport: nothing.
    cam->SetRect(Rect(0.5f, 0, 0.5f, 1));
    results.clear();
    e.position = {100, 300};
    caster->Raycast(e, results);
    EXPECT_TRUE(results.empty());
}
