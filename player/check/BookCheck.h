#pragma once
// The book check for book makers: loads a book folder on a player with the audit of book reads
// on, builds every scene once (prepared as opening it does, and one frame run), and tells what
// the player had to guess at: values of the wrong kind, keys nobody read, files named but not
// in the folder, unknown component and action names, relations to actions that do not exist
// and ids used twice. The checker is the player itself, so it cannot disagree with it.

#include <cstddef>
#include <string>
#include <vector>

#include "player/tree/BookAudit.h"

namespace Engine {
class App;
}

namespace ZozuVeradi {

class Player;

class BookCheck {
 public:
  struct Result {
    bool loaded = false;
    std::vector<BookData::Audit::Finding> findings;
    std::size_t errors = 0;
    std::size_t warnings = 0;

    // One line a finding, in book order, then a summary line.
    std::string Text() const;
    // 1 with any error, 0 otherwise.
    int ExitCode() const { return errors > 0 ? 1 : 0; }
  };

  // The player must be empty; the folder is read, never written.
  static Result Run(Engine::App& app, Player& player, const std::string& folder);
};

}  // namespace ZozuVeradi
