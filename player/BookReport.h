#pragma once
// Loads a book folder on a player and tells, in plain words, what was built: scenes, pages,
// nodes, components and actions, the stand-ins for classes that are not built yet, and the
// load error when there is one. The app prints it for `picturebook --book DIR`.

#include <map>
#include <optional>
#include <string>

#include "player/Player.h"

namespace Engine {
class App;
}

namespace ZozuVeradi {

class BookReport {
 public:
  struct Result {
    bool loaded = false;
    std::optional<Player::Error> error;
    // Problems the book's builders wrote to the log, by kind: "Unknown component: x",
    // "Action not found", "Not Implemented: <class>" ... with how often each came.
    std::map<std::string, int> problems;
  };

  // Loads the folder (a relative path is taken from the working directory) and runs frames
  // of `app` until the load has ended, at most maxFrames. The player must be empty.
  // A given reading state is handed to the load (the player adopts it when it is the book's).
  static Result Load(Engine::App& app, Player& player, const std::string& folder, const std::string& id = "single",
                     int maxFrames = 600, MapPtr state = nullptr);

  // What the player holds now, and the result of the load, as text.
  static std::string Describe(const Player& player, const Result& result);

  static const char* ErrorName(Player::Error error);
};

}  // namespace ZozuVeradi
