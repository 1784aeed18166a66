#pragma once
// picturebook's window carries the name of the open book (its index's "name"). Header only,
// so that the tests use it as the program does.

#include <string>

#include "engine/render/Display.h"
#include "player/Player.h"
#include "player/tree/BookData.h"
#include "player/tree/Project.h"

// Names the window after the book the player has open; a book without a name (or no book)
// leaves the title as it is.
inline void NameWindowAfterBook(Engine::Display& display, const ZozuVeradi::Player& player) {
  const ZozuVeradi::Project* project = player.project();
  if (!project) return;
  const std::string name = ZozuVeradi::BookData::String(project->data, "name");
  if (!name.empty()) display.SetTitle(name);
}
