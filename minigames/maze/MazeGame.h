#pragma once

namespace ZozuVeradi::MiniGames {

// The maze's part of start-up: the "maze" popup kind, the maze board of the popup canvas, and
// the maze component and actions, which take over the stand-ins of the player's tables (call
// after Actions::ActionTypes::RegisterAll).
class MazeGame {
public:
    static void Register();
};

}  // namespace ZozuVeradi::MiniGames
