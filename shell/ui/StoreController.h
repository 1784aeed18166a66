#pragma once
// What the store's small widgets take from the edition controller: the store settings, the
// store asset manager and the picture suffix of the screen's density. The edition controller
// (or whoever builds the store screen) fills a widget's `vodoZadud` field; a widget whose
// field is still empty when it is enabled asks `current` once, so the controller can also
// publish itself there at start-up.

#include <functional>
#include <string>

#include "engine/core/Ref.h"
#include "services/prefs/Preferences.h"
#include "store/assets/AssetsManager.h"

namespace VodoZadud::UI {

struct StoreController {
  Engine::Ref<Preferences> preferences;
  Engine::Ref<AssetsManager> assetsManager;
  // Appended to picture names before the extension ("" or e.g. "@2x").
  std::string retinaSuffix;

  bool empty() const { return !preferences && !assetsManager; }

  // Set by the edition controller; unset: widgets keep what they were given.
  static inline std::function<StoreController()> current;

  // Fills an empty controller from `current`.
  void Resolve() {
    if (empty() && current) *this = current();
  }
};

}  // namespace VodoZadud::UI
