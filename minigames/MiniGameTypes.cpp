#include "minigames/MiniGameTypes.h"

#include "minigames/maze/MazeGame.h"
#include "player/actions/ActionTypes.h"

namespace ZozuVeradi::MiniGames {

void MiniGameTypes::RegisterAll() {
    // First the player's tables: the maze's kinds are declared there, and a declared kind can be
    // given its real maker only afterwards.
    Actions::ActionTypes::RegisterAll();
    MazeGame::Register();
}

}  // namespace ZozuVeradi::MiniGames
