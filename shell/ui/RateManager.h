#pragma once
// When the menu's rate button may appear and when the rating popup opens by itself, from the
// session number, this run's dinosaur-page entries and the flags kept in the user's settings.
// Each automatic prompt opens at most once per installation and at most one per run.
//
// Hooks to the parts it does not own:
// - `ShowRateInAvailable()` is to run whenever a scene change ends on the dinosaur list page
//   and when the book asks for the rate button. The scene manager registers that through
//   `subscribeVeruListSceneLoaded`: when set, the manager hands it its check the first time it
//   is enabled (once per manager, never removed).
// - The connection-error popup and the connectivity check go through RatePopup's hooks.

#include <functional>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"

class BaseUIElement;

namespace VodoZadud {

class RatePopup;
class UserPreferences;

class RateManager : public Engine::Behaviour {
 public:
  Engine::Ref<::BaseUIElement> rateBtn;
  Engine::Ref<RatePopup> ratePopup;
  UserPreferences* _userPreferences = nullptr;
  bool _isRateBtnShownInSession = false;
  bool _isRateShownInSession = false;

  static inline Engine::Ref<RateManager> instance;

  static inline std::function<void(std::function<void()>)> subscribeVeruListSceneLoaded;
  // The product web site; the rating page is this + "/i/rr0oy?szde=" + the language name.
  // Empty: no page is opened, only the flags are set.
  static inline std::string webSite;
  // Opens a link; unset: the system's URL opener.
  static inline std::function<bool(const std::string&)> openUrl;

  bool isRateBtnShownInSession() const { return _isRateBtnShownInSession; }

  bool canShowRateBtn();
  void SetCanShowRateBtn(bool value);
  bool _canShowFirstRate();
  void SetCanShowFirstRate(bool value);
  bool _canShowThirdRate();
  void SetCanShowThirdRate(bool value);
  bool _canShowFourthRate();
  void SetCanShowFourthRate(bool value);

  void ShowRateInAvailable();
  void ShowRatePopup();
  void OnRateBtnPress();
  void GoToStore();
  // What GoToStore does; the popup uses it when no manager exists.
  static void GoToStoreWithoutManager();

  // The rating page's address; empty without a web site.
  static std::string RatingPage();
  // Whether the device counts as Android (the platform word of the app's settings).
  static bool IsAndroid();

  void Awake() override;
  void OnEnable() override;

 private:
  UserPreferences& User();
  bool subscribed_ = false;
};

}  // namespace VodoZadud
