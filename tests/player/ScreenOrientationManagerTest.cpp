/*
 * Checks that the manager stays in landscape whatever is asked of it, through its own enum methods
 * and through the numeric service interface, and that no refused request raises the change event.
 */
#include "player/ScreenOrientationManager.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/App.h"
#include "engine/core/GameObject.h"

using ZozuVeradi::ScreenOrientationManager;
using Orientation = ScreenOrientationManager::ScreenOrientation;

TEST(ScreenOrientationManager, OrientationIsFixedToLandscape) {
    Engine::App app;
    auto* manager = Engine::GameObject::Create("Player")->AddComponent<ScreenOrientationManager>();
    int raised = 0;
    manager->onOrientationChange.Add([&](Orientation) { ++raised; });
    EXPECT_EQ(manager->Orientation(), Orientation::Landscape);
    EXPECT_EQ(manager->screenOrientation, ScreenOrientationManager::DeviceOrientation::LandscapeLeft);

    manager->SetOrientation(Orientation::Portrait);
    EXPECT_EQ(manager->Orientation(), Orientation::Landscape);
    // The player's view of it: as numbers.
    ZozuVeradi::IScreenOrientationManager* asService = manager;
    // The request goes in as 0 and the answer stays 1, so the numeric route refuses just as the
    // enum route does.
    asService->SetOrientation(0);
    EXPECT_EQ(asService->GetOrientation(), 1);
    // One frame is stepped before the count is read, so an event put off to the next update would
    // be caught too.
    app.Step(1.0f / 60.0f);
    EXPECT_EQ(raised, 0);
}
