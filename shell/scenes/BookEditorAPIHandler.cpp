/*
 * Turns a book's text messages into calls on the shell. RecieveMessage has ParseMessage split the
 * text into a method and arguments, then picks a handler by the method's name; malformed text and
 * unknown names are logged and go no further. Handlers look up the shell's objects through static
 * instances at the time of each message, so they also run in scenes that lack some of them. Little
 * is remembered between messages: mainly whether the settings are open, which decides if the user
 * id returns after the locales table closes.
 */
#include "shell/scenes/BookEditorAPIHandler.h"

#include <cctype>
#include <functional>
#include <memory>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Messages.h"
#include "engine/platform/SignalHub.h"
#include "engine/platform/UrlOpener.h"
#include "foundation/formats/Value.h"
#include "foundation/tween/Tween.h"
#include "player/Player.h"
#include "services/analytics/AnalyticsManager.h"
#include "services/prefs/UserPreferences.h"
#include "shell/popups/ParentGateNumbers.h"
#include "shell/scenes/SingleStore.h"
#include "shell/ui/BaseUIElement.h"
#include "shell/ui/LoadingScreenVeru.h"
#include "shell/ui/MailMessage.h"
#include "shell/ui/PrivacyPolicyAlert.h"
#include "shell/ui/RateManager.h"
#include "shell/ui/UIController.h"
#include "shell/ui/UIUserID.h"
#include "store/ads/AdSignals.h"

namespace {

using Engine::Log;

// The initializer runs for its side effect: it registers the method under the name books send,
// before any handler object exists. The text must keep the books' spelling.
const bool g_registered =
    Engine::Messages::RegisterOpenToBooks<BookEditorAPIHandler>("RecieveMessage", &BookEditorAPIHandler::RecieveMessage);

// Returns null after logging a warning, so callers only need to test the pointer. `command` serves
// the log text alone.
UIController* Ui(const char* command) {
  UIController* ui = UIController::instance.Get();
  if (!ui) Log::Warning(std::string("No shell interface in this scene: \"") + command + "\" does nothing");
  return ui;
}

// Trims and turns every run of white space into one space.
std::string Normalize(const std::string& text) {
  std::string out;
  bool space = false;
  for (char c : text) {
    // The cast matters for bytes above 127, such as those of UTF-8 text: std::isspace is undefined
    // for negative values.
    if (std::isspace(static_cast<unsigned char>(c))) {
      space = true;
      continue;
    }
    // A space is written only when another character follows and something came before it, so "  a
    // b " becomes "a b" with nothing left at either end.
    if (space && !out.empty()) out.push_back(' ');
    space = false;
    out.push_back(c);
  }
  return out;
}

}  // namespace

Engine::Event<>& BookEditorAPIHandler::MainMenuLoaded() {
  // Created on the first call, so a subscriber may come at any time, even during static
  // initialization.
  static Engine::Event<> event;
  return event;
}

Engine::Event<>& BookEditorAPIHandler::VeruSceneEntered() {
  static Engine::Event<> event;
  return event;
}

void BookEditorAPIHandler::Start() {
  (void)g_registered;
  // Tells ShowPrivacy that the search for the gate has been done, so it does not search again.
  started_ = true;
  if (!parentGatePopup) parentGatePopup = Engine::GameObject::FindObjectOfType<VodoZadud::ParentGateNumbers>(true);
}

bool BookEditorAPIHandler::ParseMessage(const std::string& message, std::string& method, Arguments& args,
                                        std::string* error) {
  // A refusal does not undo what was already read: "method=a b" returns false with `method` set to
  // "a". Callers must go by the result.
  auto fail = [error](std::string reason) {
    if (error) *error = std::move(reason);
    return false;
  };
  method.clear();
  args.clear();
  const std::string text = Normalize(message);
  std::size_t begin = 0;
  while (true) {
    const std::size_t end = text.find(' ', begin);
    const std::string token = text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
    const std::size_t eq = token.find('=');
    if (eq == std::string::npos) return fail("the token \"" + token + "\" has no \"=\"");
    const std::string key = token.substr(0, eq);
    const std::size_t second = token.find('=', eq + 1);
    // The value ends at a second "=": "event=a=b" gives the key "event" and the value "a", and the
    // rest is dropped.
    std::string value = token.substr(eq + 1, second == std::string::npos ? std::string::npos : second - eq - 1);
    if (key == "method") {
      // The method never enters `args`, so Analytics does not send it along as a parameter.
      method = std::move(value);
    } else if (!args.emplace(key, std::move(value)).second) {
      return fail("the key \"" + key + "\" is given twice");
    }
    if (end == std::string::npos) break;
    begin = end + 1;
  }
  return true;
}

std::string BookEditorAPIHandler::PrivacyPageUrl() {
  if (PrivacyPolicyAlert::webSite.empty()) return {};
  return PrivacyPolicyAlert::webSite + (VodoZadud::RateManager::IsAndroid() ? "/privacy_android.html" : "/privacy.html");
}

void BookEditorAPIHandler::RecieveMessage(const std::string& message) {
  std::string method;
  Arguments args;
  std::string error;
  if (!ParseMessage(message, method, args, &error)) {
    Log::Error("The book's message \"" + message + "\" is refused: " + error);
    return;
  }
  // Checked before the dispatch because args.at("locale") below would throw without the key. An
  // empty value, as in "locale=", still passes.
  if (method == "changeLocale" && !args.count("locale")) {
    Log::Error("The book's message \"" + message + "\" is refused: changeLocale needs a locale");
    return;
  }

  if (method == "settingsBtnPressed") {
    _isSettings = true;
    ShowUserId(0.5f, 0.5f);
  } else if (method == "backBtnPressed") {
    _isSettings = false;
    HideUserId(0.35f);
  } else if (method == "localesTableShow") {
    // Leaves `_isSettings` as it is; that is how localesTableHide knows whether the id was on show
    // before the table covered it.
    HideUserId(0.3f);
  } else if (method == "localesTableHide") {
    if (_isSettings) ShowUserId(0.3f, 0.0f);
  } else if (method == "changeLocale") {
    ChangeLocale(args.at("locale"));
  } else if (method == "CompleteTutorial") {
    VodoZadud::UserPreferences::Instance()->SetIsTutorialHandHintComplete(true);
  } else if (method == "analytics") {
    Analytics(args);
  } else if (method == "veruEntered") {
    VeruEntered(args);
  } else if (method == "OnMainMenuLoaded") {
    OnMainMenuLoaded();
  } else if (method == "contactUsPressed") {
    ContactUs();
  } else if (method == "showPrivacy") {
    ShowPrivacy();
  } else if (method == "rateBtnShow") {
    RateButtonShow();
  } else if (method == "rateBtnHide") {
    RateButtonHide();
  } else if (method == "OnShowBanner") {
    // Sent as a signal, so this class needs no pointer to the button. Both banner commands use the
    // same signal and differ only in the flag.
    Engine::SignalHub::Get<VodoZadud::Scripts::Advertising::Signals::ShowAdButtonSignal>().Dispatch(true);
  } else if (method == "OnHideBanner") {
    Engine::SignalHub::Get<VodoZadud::Scripts::Advertising::Signals::ShowAdButtonSignal>().Dispatch(false);
  } else if (method == "OpenFreeVeru") {
    OpenFreeVeru();
  } else {
    Log::Error("Action with this method name '" + method + "' is not defined");
  }
}

void BookEditorAPIHandler::ShowUserId(float fadeTime, float delay) {
  UIController* ui = Ui("show the user id");
  if (!ui) return;
  if (UIUserID* label = ui->uiUserID.Get()) label->Show(fadeTime, delay);
}

void BookEditorAPIHandler::HideUserId(float fadeTime) {
  UIController* ui = Ui("hide the user id");
  if (!ui) return;
  if (UIUserID* label = ui->uiUserID.Get()) label->Hide(fadeTime, nullptr);
}

void BookEditorAPIHandler::ChangeLocale(const std::string& locale) {
  VodoZadud::UserPreferences* prefs = VodoZadud::UserPreferences::Instance();
  // An unchanged language ends here, before the loading overlay is shown.
  if (locale == prefs->Language()) return;
  // The overlay goes up before the language is stored, so it already covers whatever the change
  // sets off. Without an interface or overlay the language still changes.
  if (UIController* ui = Ui("changeLocale"))
    if (LoadingScreenVeru* loading = ui->loadingScreenVeru.Get()) loading->Show();
  prefs->SetLanguage(locale);
}

void BookEditorAPIHandler::Analytics(const Arguments& args) {
  auto name = args.find("event");
  // An event without a name is dropped without a log entry.
  if (name == args.end() || name->second.empty()) return;
  // For "method=analytics event=veru_open page=3" the event is "veru_open" and the map holds only
  // page = "3". Values are sent as text, numbers included.
  auto params = std::make_shared<ValueMap>();
  for (const auto& [key, value] : args)
    if (key != "event") params->Set(Value(key), Value(value));
  AnalyticsManager::Instance()->SendEventAppMetrica(name->second, params);
}

void BookEditorAPIHandler::VeruEntered(const Arguments& args) {
  // Raised before the status is looked at, so listeners hear of the entry even when the status is
  // missing or unknown.
  VeruSceneEntered().Raise();
  auto it = args.find("status");
  if (it == args.end()) return;
  const std::string& status = it->second;
  Log::Info("Veru entered, status " + status);
  // Only "free" and "paid" count as an entry. "notfree" is a known status that changes nothing,
  // and any other word is logged.
  if (status == "free" || status == "paid") {
    VodoZadud::UserPreferences* prefs = VodoZadud::UserPreferences::Instance();
    ++prefs->veruEnterCountInSession;
    prefs->isStartFromVeru = true;
  } else if (status != "notfree") {
    Log::Warning(status + " is unknown veru status!");
  }
}

void BookEditorAPIHandler::OnMainMenuLoaded() {
  VodoZadud::Single::SingleStore* store = VodoZadud::Single::SingleStore::instance.Get();
  ZozuVeradi::Player* player = store ? store->player.Get() : nullptr;
  // A book opened on its own (picturebook --book) has no edition controller: the bridge sits on
  // that book's player.
  if (!player) player = gameObject()->GetComponent<ZozuVeradi::Player>();
  if (player) {
    player->CallLocalizeEvent();
    player->TutorialStatus();
  } else {
    Log::Warning("No player: the main menu's language and tutorial stay as they are");
  }
  // Raised with or without a player, and after the player has been given its language and tutorial
  // calls.
  MainMenuLoaded().Raise();
}

void BookEditorAPIHandler::ContactUs() {
  UIController* ui = Ui("contactUsPressed");
  VodoZadud::ParentGateNumbers* gate = ui ? ui->parentalGatePopup.Get() : nullptr;
  // Ui has already warned when the whole interface is missing, so the warning here is for a
  // missing gate alone.
  if (!gate) {
    // The mail leaves the app: never without the gate.
    if (ui) Log::Warning("No parents' gate: the contact mail stays closed");
    return;
  }
  // The mail is opened from the gate's callback, not by this method.
  gate->Show([] { Mail::OpenContactUs(); });
}

void BookEditorAPIHandler::ShowPrivacy() {
  // A message can arrive before Start has run; the gate is then searched for here.
  if (!started_ && !parentGatePopup)
    parentGatePopup = Engine::GameObject::FindObjectOfType<VodoZadud::ParentGateNumbers>(true);
  // The address is put together when this runs, not when the gate appears, so it uses the site and
  // platform of that moment.
  auto open = [] {
    const std::string url = PrivacyPageUrl();
    if (url.empty()) {
      Log::Warning("No makers' site is set: the privacy page cannot open");
      return;
    }
    Engine::UrlOpener::OpenURL(url);
  };
  if (VodoZadud::ParentGateNumbers* gate = parentGatePopup.Get())
    gate->Show(open);
  else
    open();
}

void BookEditorAPIHandler::RateButtonShow() {
  if (VodoZadud::RateManager* rate = VodoZadud::RateManager::instance.Get())
    rate->ShowRateInAvailable();
  else
    Log::Warning("No rating prompts in this scene: \"rateBtnShow\" does nothing");
}

void BookEditorAPIHandler::RateButtonHide() {
  UIController* ui = Ui("rateBtnHide");
  if (!ui) return;
  if (BaseUIElement* button = ui->rateBtn.Get()) button->Hide(0.5f, nullptr);
}

void BookEditorAPIHandler::OpenFreeVeru() {
  std::vector<std::string> candidates = veruList;
  // Keeps the list from being empty, where size() - 1 would wrap around. With the default eight
  // names there are nine candidates, and "Ankilozavr" has two chances in nine against one for each
  // other name.
  candidates.push_back("Ankilozavr");
  std::uniform_int_distribution<std::size_t> pick(0, candidates.size() - 1);
  const std::string method = "StartWith" + candidates[pick(random)];
  Log::Info("The book starts at " + method);
  // Captures only the method's name, so the handler may be destroyed during the delay. Store and
  // player are looked up when the delay ends, and a missing player or a refused call is only
  // logged.
  Tween::Delay(0.1f, [method] {
    VodoZadud::Single::SingleStore* store = VodoZadud::Single::SingleStore::instance.Get();
    ZozuVeradi::Player* player = store ? store->player.Get() : nullptr;
    if (!player || !player->CallMethod(method)) Log::Warning("The book did not take " + method);
  })->Start();
}
