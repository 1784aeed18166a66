#pragma once
// A small book whose page opens a game's popup scene (see SceneActionsFixture.h), with the
// player's HUD and popup canvases, and taps through the real pointer input on the game board.

#include <string>

#include "engine/core/Component.h"
#include "engine/input/EventSystem.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransformUtility.h"
#include "minigames/MiniGameTypes.h"
#include "player/switch/PopupCanvas.h"
#include "player/switch/PopupCanvasFactory.h"
#include "player/switch/PopupFactory.h"
#include "tests/player/actions/SceneActionsFixture.h"

namespace gameplay {

using namespace sceneactions;

class GamePlayTest : public SceneActionsTest {
protected:
    // The popup kind the test plays; unregistered again at the end.
    explicit GamePlayTest(std::string popupKind) : popupKind_(std::move(popupKind)) {}

    void SetUp() override {
        // The games first: the fixture's recorder takes over one of the maze's action kinds.
        MiniGames::MiniGameTypes::RegisterAll();
        SceneActionsTest::SetUp();
        Engine::Screen::SetResolution(1024, 768);
        Track(Engine::GameObject::Create("events"))->AddComponent<Engine::EventSystem>();
        hud = MakeHud();
        canvases = PopupCanvasFactory::Create(player_);
        Track(canvases->gameObject());
    }
    void TearDown() override {
        PopupFactory::Unregister(popupKind_);
        SceneActionsTest::TearDown();
    }

    void Press(Engine::InputEvent::Type type, Engine::Vector2 at) {
        Engine::InputEvent e;
        e.type = type;
        e.position = at;
        Engine::Input::Queue(e);
        Step(1);
    }
    // A press and, a frame later, the release on the board object's place on the screen.
    void TapOn(Engine::Component* c) {
        auto* canvas = static_cast<Engine::Canvas*>(canvases->canvas.Get());
        const Engine::Vector2 at =
            Engine::RectTransformUtility::WorldToScreenPoint(canvas->worldCamera(), c->transform()->position());
        Press(Engine::InputEvent::Type::MouseDown, at);
        Press(Engine::InputEvent::Type::MouseUp, at);
    }

    HUD* hud = nullptr;
    PopupCanvas* canvases = nullptr;

private:
    std::string popupKind_;
};

}  // namespace gameplay
