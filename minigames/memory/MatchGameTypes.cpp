#include "minigames/memory/MatchGameTypes.h"

#include "engine/core/GameObject.h"
#include "engine/math/Vector2.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "minigames/memory/MatchGame.h"
#include "minigames/memory/MatchGamePopup.h"
#include "player/Player.h"
#include "player/switch/PopupCanvas.h"
#include "player/switch/PopupCanvasFactory.h"
#include "player/switch/PopupFactory.h"

namespace ZozuVeradi::Popups::MatchGame {

namespace {

// The board object fills the popup window: the background picture behind, and the cards on a
// centred card area with its own canvas, which takes the popup scene's sorting order.
void MakeBoard(PopupCanvas& canvas, Engine::RectTransform& window, Player* player) {
    const int layer = window.gameObject()->layer();
    Engine::GameObject* go = Engine::GameObject::Create<Engine::RectTransform>("MatchGame", &window);
    go->SetLayer(layer);
    auto* rect = static_cast<Engine::RectTransform*>(go->transform());
    rect->FillParent();

    Engine::GameObject* backGo = Engine::GameObject::Create<Engine::RectTransform>("Background", rect);
    backGo->SetLayer(layer);
    static_cast<Engine::RectTransform*>(backGo->transform())->FillParent();
    auto* background = backGo->AddComponent<Engine::RawImage>();
    background->SetRaycastTarget(false);

    Engine::GameObject* cardsGo = Engine::GameObject::Create<Engine::RectTransform>("Cards", rect);
    cardsGo->SetLayer(layer);
    static_cast<Engine::RectTransform*>(cardsGo->transform())
        ->SetSizeDelta(Engine::Vector2(MatchGame::kBoardWidth, MatchGame::kBoardHeight));
    auto* cardsCanvas = cardsGo->AddComponent<Engine::Canvas>();
    cardsCanvas->SetOverrideSorting(true);
    // A canvas of its own answers the pointer for its graphics.
    cardsGo->AddComponent<Engine::GraphicRaycaster>();

    auto* game = go->AddComponent<MatchGame>();
    game->player = player;
    game->background = background;
    game->board = cardsCanvas;
    go->SetActive(false);
    canvas.matchGame = game;
}

}  // namespace

void MatchGameTypes::Register() {
    if (!PopupFactory::IsRegistered("match_game")) {
        PopupFactory::Register("match_game", [](Engine::GameObject& sceneObject) -> IScenePopup* {
            return sceneObject.AddComponent<MatchGamePopup>();
        });
    }
    PopupCanvasFactory::AddBoardMaker(&MakeBoard);
}

}  // namespace ZozuVeradi::Popups::MatchGame
