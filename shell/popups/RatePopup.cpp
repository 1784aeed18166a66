/*
 * Asks for a rating and carries out the answers behind the parents' gate. LikeApp, Rate and
 * ContactUs hand their work to Guarded, which runs it at once when no gate is set, or after the
 * gate is passed. Rate then waits for the connection check before it goes to the store. Rate and
 * ContactUs close the popup when done, while LikeApp only records the answer and leaves the popup
 * open.
 */
#include "shell/popups/RatePopup.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/Text.h"
#include "foundation/formats/Value.h"
#include "services/analytics/AnalyticsManager.h"
#include "services/connectivity/InternetChecker.h"
#include "services/prefs/AppSettings.h"
#include "services/prefs/UserPreferences.h"
#include "shell/popups/ParentGateNumbers.h"
#include "shell/ui/BaseUIElement.h"
#include "shell/ui/MailMessage.h"
#include "shell/ui/RateManager.h"

namespace VodoZadud {

namespace {
constexpr float kButtonFade = 0.3f;

void HideRateButton() {
  RateManager* manager = RateManager::instance.Get();
  if (BaseUIElement* button = manager ? manager->rateBtn.Get() : nullptr) button->Hide(kButtonFade, nullptr);
}
}  // namespace

void RateView::Show() { gameObject()->SetActive(true); }
void RateView::Hide() { gameObject()->SetActive(false); }

void RatePopup::CheckConnection(std::function<void(bool)> onResult) {
  if (checkConnection) {
    checkConnection(std::move(onResult));
    return;
  }
  NuvoraCore::Utils::InternetConnection::InternetChecker::Instance()->CheckConnection(std::move(onResult));
}

void RatePopup::ShowConnectionError() {
  if (showConnectionError) {
    showConnectionError();
    return;
  }
  Engine::Log::Warning("no connection for the rating page");
}

void RatePopup::Show(std::function<void()> onComplete) {
  BasePopup::Show(std::move(onComplete));
  if (Engine::Text* question = _questionText.Get())
    question->SetText(AppSettings::platform == "android" ? _rateTermAndroid : _rateTermIos);
  UserPreferences* user = UserPreferences::Instance();
  // The count is raised before it is sent, so a first showing with 0 stored reports 1.
  const int32_t times = user->rateShowCount() + 1;
  user->SetRateShowCount(times);
  AnalyticsManager::Instance()->SendEvent("rate_show", Value::Map({"times", times}).AsMap());
}

void RatePopup::Hide() {
  RateView* view = currentRateView.Get();
  // Without a page, or on a page with an empty closeEvent, the popup closes and sends no event.
  if (view && !view->closeEvent.empty()) {
    BasePopup::Hide(nullptr, view->closeEvent, nullptr);
    return;
  }
  BasePopup::Hide(std::function<void()>());
}

void RatePopup::SwitchView(RateView* view) {
  // Hiding comes first, so passing the current view again still leaves it shown. Null leaves the
  // popup with no current page.
  if (RateView* current = currentRateView.Get()) current->Hide();
  if (view) view->Show();
  currentRateView = view;
}

void RatePopup::Guarded(std::function<void()> action) {
  ParentGateNumbers* gate = _parentGatePopup.Get();
  if (!gate) {
    action();
    return;
  }
  // The popup may be destroyed while the gate is open, so the callback holds a Ref and checks it.
  Engine::Ref<RatePopup> self(this);
  gate->Show(std::move(action), [self] {
    // A failed gate counts as closing: Hide sends the current page's closeEvent.
    if (RatePopup* p = self.Get()) p->Hide();
  });
}

void RatePopup::LikeApp(bool like) {
  Guarded([like] {
    UserPreferences::Instance()->SetLikeApp(like);
    if (!like) {
      HideRateButton();
      AnalyticsManager::Instance()->SendEvent("rate_dontlikeapp");
    } else {
      AnalyticsManager::Instance()->SendEvent("rate_likeapp");
    }
  });
}

void RatePopup::Rate() {
  Engine::Ref<RatePopup> self(this);
  Guarded([self] {
    CheckConnection([self](bool connected) {
      // Offline, this callback sends no event, keeps the rate button and leaves the popup open.
      if (!connected) {
        ShowConnectionError();
        return;
      }
      AnalyticsManager::Instance()->SendEvent("rate_rateapp");
      HideRateButton();
      if (RateManager* manager = RateManager::instance.Get()) {
        manager->GoToStore();
      } else {
        // Without a manager the flags and the page still follow the answer.
        RateManager::GoToStoreWithoutManager();
      }
      // The base overload is used because Hide() would also send the page's close event.
      if (RatePopup* p = self.Get()) p->BasePopup::Hide(std::function<void()>());
    });
  });
}

void RatePopup::ContactUs() {
  Engine::Ref<RatePopup> self(this);
  Guarded([self] {
    AnalyticsManager::Instance()->SendEvent("rate_writeletter");
    Mail::OpenContactUs();
    if (RatePopup* p = self.Get()) p->BasePopup::Hide(std::function<void()>());
  });
}

}  // namespace VodoZadud
