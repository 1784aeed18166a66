/*
 * Plugs the maze into the player's factories: a popup kind, a maker for its board on the popup
 * canvas, a component class and four action classes, all found later by string name except the
 * board maker. Registering builds nothing. The maker creates the board when it is run on a canvas
 * and leaves it in the canvas's maze slot, where the popup looks it up.
 */
#include "minigames/maze/MazeGame.h"

#include "engine/core/GameObject.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "minigames/maze/Maze.h"
#include "minigames/maze/MazeActions.h"
#include "minigames/maze/MazeComponent.h"
#include "minigames/maze/MazePopup.h"
#include "player/Player.h"
#include "player/switch/PopupCanvas.h"
#include "player/switch/PopupCanvasFactory.h"
#include "player/switch/PopupFactory.h"
#include "player/tree/ActionFactory.h"
#include "player/tree/ComponentFactory.h"

namespace ZozuVeradi::MiniGames {

namespace {

// The board under the popup window, off until a maze scene is prepared; the picture lies
// under the popup scene's nodes, which draw later.
void MakeBoard(PopupCanvas& canvas, Engine::RectTransform& window, Player* player) {
    Engine::GameObject* go = Engine::GameObject::Create<Engine::RectTransform>("Maze", &window);
    go->SetLayer(window.gameObject()->layer());
    static_cast<Engine::RectTransform*>(go->transform())->FillParent();
    auto* board = go->AddComponent<Popups::Maze::Maze>();
    board->player = player;
    Engine::GameObject* picture = Engine::GameObject::Create<Engine::RectTransform>("Image", go->transform());
    picture->SetLayer(window.gameObject()->layer());
    auto* raw = picture->AddComponent<Engine::RawImage>();
    // The picture covers the board but is no raycast target, so it does not take taps meant for
    // the nodes of the scene.
    raw->SetRaycastTarget(false);
    board->image = raw;
    // The picture has an active flag of its own: switching the board object on does not show it
    // until the picture is switched on as well.
    picture->SetActive(false);
    go->SetActive(false);
    canvas.maze = board;
}

}  // namespace

void MazeGame::Register() {
    PopupFactory::Register("maze", [](Engine::GameObject& sceneObject) -> IScenePopup* {
        return sceneObject.AddComponent<Popups::MazePopup>();
    });
    PopupCanvasFactory::AddBoardMaker(&MakeBoard);
    ComponentFactory::RegisterClass<Components::MazeComponent>("maze_component");
    ActionFactory::RegisterClass<Actions::MazeOnCollisionAction>("MazeOnCollision");
    ActionFactory::RegisterClass<Actions::MazeOnCompleteAction>("MazeOnComplete");
    ActionFactory::RegisterClass<Actions::MazeOnSolveAction>("MazeOnSolve");
    ActionFactory::RegisterClass<Actions::MazeToggleCollisionAction>("MazeToggleCollision");
}

}  // namespace ZozuVeradi::MiniGames
