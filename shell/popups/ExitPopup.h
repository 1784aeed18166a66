#pragma once
// Asks before the app quits.

#include "shell/popups/StorePopup.h"

namespace VodoZadud {

class ExitPopup : public BasePopup {
 public:
  // Bound to the confirm button.
  void Quit();
};

}  // namespace VodoZadud
