#pragma once

namespace ZozuVeradi::MiniGames {

// Fills the player's factories with everything of the player's own libraries
// (Actions::ActionTypes::RegisterAll) and then with the mini-games: their popup kinds, the
// boards of the popup canvas, and the maze's component and actions, which take over from the
// stand-ins of the player's tables. Call once at start-up, before the player is made.
class MiniGameTypes {
public:
    static void RegisterAll();
};

}  // namespace ZozuVeradi::MiniGames
