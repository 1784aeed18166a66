#include "minigames/MiniGameTypes.h"

#include "minigames/jigsaw/JigsawTypes.h"
#include "minigames/maze/MazeGame.h"
#include "minigames/memory/MatchGameTypes.h"
#include "minigames/pipe/PipeTypes.h"
#include "player/actions/ActionTypes.h"

namespace ZozuVeradi::MiniGames {

void MiniGameTypes::RegisterAll() {
    // First the player's tables: the maze's kinds are declared there, and a declared kind can be
    // given its real maker only afterwards.
    Actions::ActionTypes::RegisterAll();
    Popups::Jigsaw::JigsawTypes::Register();
    Popups::MatchGame::MatchGameTypes::Register();
    Popups::Pipe::PipeTypes::Register();
    MazeGame::Register();
}

}  // namespace ZozuVeradi::MiniGames
