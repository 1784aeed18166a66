/*
 * Quits the current app, or does nothing when there is none.
 */
#include "shell/popups/ExitPopup.h"

#include "engine/core/App.h"

namespace VodoZadud {

void ExitPopup::Quit() {
  if (Engine::App* app = Engine::App::Current()) app->Quit();
}

}  // namespace VodoZadud
