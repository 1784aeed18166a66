#include "minigames/pipe/PipeTypes.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/RectTransform.h"
#include "minigames/pipe/Pipe.h"
#include "minigames/pipe/PipePopup.h"
#include "player/Player.h"
#include "player/switch/PopupCanvas.h"
#include "player/switch/PopupCanvasFactory.h"
#include "player/switch/PopupFactory.h"

namespace ZozuVeradi::Popups::Pipe {

namespace {

// The board object fills the popup window; its tiles sit on a centred rectangle with its own
// canvas, so that the render-order item can place it under the popup scene's nodes.
void MakeBoard(PopupCanvas& canvas, Engine::RectTransform& window, Player* player) {
    Engine::GameObject* go = Engine::GameObject::Create<Engine::RectTransform>("Pipe", &window);
    go->SetLayer(window.gameObject()->layer());
    auto* rect = static_cast<Engine::RectTransform*>(go->transform());
    rect->FillParent();
    Engine::GameObject* boardGo = Engine::GameObject::Create<Engine::RectTransform>("Board", rect);
    boardGo->SetLayer(go->layer());
    auto* boardCanvas = boardGo->AddComponent<Engine::Canvas>();
    boardCanvas->SetOverrideSorting(true);
    // A canvas of its own answers the pointer for its graphics.
    boardGo->AddComponent<Engine::GraphicRaycaster>();
    auto* pipe = go->AddComponent<Pipe>();
    pipe->player = player;
    pipe->board = static_cast<Engine::RectTransform*>(boardGo->transform());
    pipe->pipeCanvas = boardCanvas;
    go->SetActive(false);
    canvas.pipe = pipe;
}

}  // namespace

void PipeTypes::Register() {
    if (!PopupFactory::IsRegistered("pipe")) {
        PopupFactory::Register("pipe", [](Engine::GameObject& sceneObject) -> IScenePopup* {
            return sceneObject.AddComponent<PipePopup>();
        });
    }
    PopupCanvasFactory::AddBoardMaker(&MakeBoard);
}

}  // namespace ZozuVeradi::Popups::Pipe
