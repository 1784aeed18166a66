/*
 * Turns session counters and stored flags into two offers: a rate button and a popup that opens by
 * itself. ShowRateInAvailable, reached through the scene hook, checks the shared conditions, then
 * the button rule, then the three prompt rules. ShowRatePopup spends the stored flag of the prompt
 * that is due. GoToStoreWithoutManager marks the app as rated, and that mark stops
 * ShowRateInAvailable at its first check.
 */
#include "shell/ui/RateManager.h"

#include "engine/platform/UrlOpener.h"
#include "services/connectivity/Misc.h"
#include "services/prefs/AppSettings.h"
#include "services/prefs/Preferences.h"
#include "services/prefs/SyncQueue.h"
#include "services/prefs/UserPreferences.h"
#include "shell/popups/RatePopup.h"
#include "shell/ui/BaseUIElement.h"

namespace VodoZadud {

namespace {
constexpr float kButtonFade = 0.5f;

constexpr const char* kShowButton = "show_rate_button";
constexpr const char* kFirst = "show_native_first_rate";
constexpr const char* kThird = "show_native_third_rate";
constexpr const char* kFourth = "show_native_fourth_rate";

void Store(const char* key, bool value) {
  Prefs::Data& prefs = UserPreferences::Instance()->prefs();
  prefs.Set(key, Value(value));
  SharedStores::SaveLogged(prefs);
}
// The prompt rules pass true as the fallback, so a missing key means that the prompt has not been
// spent yet.
bool Read(const char* key, bool fallback) { return UserPreferences::Instance()->prefs().Get<bool>(key, fallback); }
}  // namespace

UserPreferences& RateManager::User() {
  if (!_userPreferences) _userPreferences = UserPreferences::Instance();
  return *_userPreferences;
}

void RateManager::Awake() { instance = this; }

void RateManager::OnEnable() {
  // While the hook is unset, subscribed_ stays false, so a later enable tries again.
  if (subscribed_ || !subscribeVeruListSceneLoaded) return;
  subscribed_ = true;
  Engine::Ref<RateManager> self(this);
  // The registration can outlive this manager, so the callback holds a Ref and looks the manager
  // up at each call.
  subscribeVeruListSceneLoaded([self] {
    if (RateManager* m = self.Get()) m->ShowRateInAvailable();
  });
}

bool RateManager::IsAndroid() { return AppSettings::platform == "android"; }

bool RateManager::canShowRateBtn() {
  Prefs::Data& prefs = User().prefs();
  // A stored answer wins over the counters. Once true is saved, the button stays allowed in a new
  // run that has no page entries yet.
  if (prefs.HasKey(kShowButton)) return prefs.Get<bool>(kShowButton, false);
  if (User().Session() >= 2 && User().veruEnterCountInSession >= 1) {
    SetCanShowRateBtn(true);
    return true;
  }
  return false;
}
void RateManager::SetCanShowRateBtn(bool value) { Store(kShowButton, value); }

bool RateManager::_canShowFirstRate() {
  // Stricter than the button rule: in session 2 the first page entry allows the button, the second
  // one this prompt.
  return Read(kFirst, true) && User().veruEnterCountInSession > 1 && User().Session() > 1;
}
void RateManager::SetCanShowFirstRate(bool value) { Store(kFirst, value); }

// Session 16 is the first that passes.
bool RateManager::_canShowThirdRate() { return Read(kThird, true) && User().Session() > 15; }
void RateManager::SetCanShowThirdRate(bool value) { Store(kThird, value); }

bool RateManager::_canShowFourthRate() { return IsAndroid() && Read(kFourth, true) && User().Session() >= 32; }
void RateManager::SetCanShowFourthRate(bool value) { Store(kFourth, value); }

void RateManager::ShowRateInAvailable() {
  if (UserPreferences::isRated() || !User().likeApp() || !Misc::Misc::InternetAvailable()) return;
  if (canShowRateBtn()) {
    if (BaseUIElement* button = rateBtn.Get()) button->Show(kButtonFade, nullptr);
    _isRateBtnShownInSession = true;
  }
  if (!_isRateShownInSession && User().isStartFromVeru &&
      (_canShowFirstRate() || _canShowThirdRate() || _canShowFourthRate()))
    ShowRatePopup();
}

// Spends one flag per call, in the order first, third, fourth. In session 40 on Android with two
// page entries and no flag spent, this run clears the first flag and leaves the other two for
// later runs.
void RateManager::ShowRatePopup() {
  if (RatePopup* popup = ratePopup.Get()) popup->Show();
  if (_canShowFirstRate()) SetCanShowFirstRate(false);
  else if (_canShowThirdRate()) SetCanShowThirdRate(false);
  else if (_canShowFourthRate()) SetCanShowFourthRate(false);
  _isRateShownInSession = true;
}

void RateManager::OnRateBtnPress() {
  Engine::Ref<RateManager> self(this);
  RatePopup::CheckConnection([self](bool connected) {
    if (!connected) {
      RatePopup::ShowConnectionError();
      return;
    }
    // The answer comes through a callback, so the manager is looked up again before its popup is
    // used.
    RateManager* m = self.Get();
    if (RatePopup* popup = m ? m->ratePopup.Get() : nullptr) popup->Show();
  });
}

std::string RateManager::RatingPage() {
  if (webSite.empty()) return {};
  return webSite + "/i/rr0oy?szde=" + UserPreferences::Instance()->Language();
}

void RateManager::GoToStore() { GoToStoreWithoutManager(); }

void RateManager::GoToStoreWithoutManager() {
  if (Preferences* store = Preferences::instance()) {
    store->SetRateUs(true);
    store->Save();
  }
  // Both marks are saved before the page is opened, so they hold even when there is no page
  // address.
  UserPreferences::SetIsRated(true);
  UserPreferences::Instance()->Save();
  // Every platform this program runs on opens the page: the answer passed the gate already.
  const std::string page = RatingPage();
  if (page.empty()) return;
  if (openUrl) openUrl(page);
  else Engine::UrlOpener::OpenURL(page);
}

}  // namespace VodoZadud
