#pragma once
// The shell's registry of its interface objects, with the stack of open shell popups.

#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"

class BasePopup;
class BaseUIElement;
class LoadingScreenVeru;
class UIUserID;
namespace VodoZadud {
class ParentGateNumbers;
}

class UIController : public Engine::Behaviour {
 public:
  Engine::Ref<UIUserID> uiUserID;
  Engine::Ref<VodoZadud::ParentGateNumbers> parentalGatePopup;
  Engine::Ref<BaseUIElement> rateBtn;
  Engine::Ref<LoadingScreenVeru> loadingScreenVeru;
  std::vector<Engine::Ref<BasePopup>> _popupsAtScene;

  static inline Engine::Ref<UIController> instance;

  UIController();

  int PopupsAtScene() const { return static_cast<int>(_popupsAtScene.size()); }
  static void AddPopup(BasePopup* popup);
  // The flag changes nothing; callers say whether a hide asked for it.
  static void RemoveLastPopup(bool isFromHidding);
};
