#pragma once
// The games' popup canvases on their own, without a player or a book: for tests that drive one
// game board directly.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "minigames/MiniGameTypes.h"
#include "player/switch/PopupCanvas.h"
#include "player/switch/PopupCanvasFactory.h"

namespace gameboard {

// The canvases with every game registered, active. `onScreen` draws them straight onto the
// screen, for pictures taken without a popup camera.
inline ZozuVeradi::PopupCanvas* MakeCanvases(bool onScreen = false) {
    ZozuVeradi::MiniGames::MiniGameTypes::RegisterAll();
    ZozuVeradi::PopupCanvas* canvases = ZozuVeradi::PopupCanvasFactory::Create(nullptr);
    if (!canvases) return nullptr;
    if (onScreen)
        static_cast<Engine::Canvas*>(canvases->canvas.Get())->SetRenderMode(Engine::RenderMode::ScreenSpaceOverlay);
    canvases->gameObject()->SetActive(true);
    return canvases;
}

class GameBoardTest : public ::testing::Test {
protected:
    void SetUp() override {
        app = std::make_unique<Engine::App>();
        canvases = MakeCanvases();
        ASSERT_TRUE(canvases);
    }
    void TearDown() override { app.reset(); }

    void Step(float dt, int frames = 1) {
        for (int i = 0; i < frames; ++i) app->Step(dt);
    }
    // Runs the clock for `seconds` in frames of 1/50 s.
    void Run(float seconds) { Step(0.02f, static_cast<int>(std::lround(seconds / 0.02f))); }

    std::unique_ptr<Engine::App> app;
    ZozuVeradi::PopupCanvas* canvases = nullptr;
};

}  // namespace gameboard
