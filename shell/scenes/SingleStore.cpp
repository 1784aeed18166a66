/*
 * Runs the single-book edition from launch to the open book. Awake connects the player's message
 * binding to this controller; Start sets the language, then either asks for consent or begins
 * loading. Loading splits in two: one routine registers the store client once there is a
 * connection, while the book goes through LoadData and LoadBook behind the loading overlay.
 * Callbacks that may come late hold an Engine::Ref and look the controller up again before
 * touching it. isReady and loadFailed record how the book's load ended, and currentPopup tells the
 * back key what to close first.
 */
#include "shell/scenes/SingleStore.h"

#include <utility>

#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Routine.h"
#include "engine/input/Input.h"
#include "engine/platform/EngineAnalytics.h"
#include "engine/platform/Localization.h"
#include "engine/platform/UrlOpener.h"
#include "player/Player.h"
#include "player/PlayerStoreBinding.h"
#include "services/analytics/AnalyticsManager.h"
#include "services/connectivity/Misc.h"
#include "services/locale/LanguageUtils.h"
#include "services/prefs/Preferences.h"
#include "services/prefs/UserPreferences.h"
#include "shell/popups/BasePopup.h"
#include "shell/popups/ExitPopup.h"
#include "shell/popups/ParentGateNumbers.h"
#include "shell/popups/RatePopup.h"
#include "shell/popups/StorePopup.h"
#include "shell/popups/WindowBase.h"
#include "shell/scenes/ScenesManager.h"
#include "shell/ui/LoadingScreen.h"
#include "shell/ui/LoadingScreenVeru.h"
#include "shell/ui/RateManager.h"
#include "shell/ui/UIController.h"
#include "store/assets/AssetsManager.h"
#include "store/catalogue/Book.h"
#include "store/catalogue/Data.h"
#include "store/client/AccountManager.h"

namespace VodoZadud::Single {

namespace {
constexpr const char* kSendEvent = "sendEvent://";

// Cuts whitespace at both ends and keeps it inside: in " a b\n" the first kept index is 1 and the
// last is 3, so three characters, "a b", remain. Text of nothing but whitespace gives an empty
// string.
std::string Trim(const std::string& text) {
  const char* space = " \t\r\n\f\v";
  const auto first = text.find_first_not_of(space);
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(space) - first + 1);
}

// Polls once a second until there is a connection, then starts the client a single time. The
// book's loading does not wait for this routine.
Engine::Routine Reachability(SingleStore* self) {
  while (!Misc::Misc::InternetAvailable()) co_await Engine::WaitSeconds{1.0f};
  // The controller registers only the client it was given; the program's store side
  // (StoreStartUp) runs its own.
  AccountManager* client = self->accountManager.Get();
  if (!client) co_return;
  Engine::Ref<SingleStore> keep(self);
  client->Initialize([keep](bool success) {
    SingleStore* s = keep.Get();
    if (!s) return;
    Engine::Log::Info("User id: " + UserPreferences::Instance()->UserID());
    // The overlay comes up whether or not the registration succeeded; only synced and
    // storeInitialized tell the two results apart.
    if (Engine::GameObject* overlay = s->overlaySingleBookUI.Get()) overlay->SetActive(true);
    if (success) s->synced = true;
    s->storeInitialized = success;
  });
}

// Waits half a second, then runs the given step. The step is a plain function pointer because
// LoadBook is private: a lambda written inside a member function may call it, this free function
// may not.
Engine::Routine BookRoutine(SingleStore* self, void (*load)(SingleStore*)) {
  co_await Engine::WaitSeconds{0.5f};
  load(self);
}
}  // namespace

void SingleStore::Awake() {
  instance = this;
  if (ZozuVeradi::Player* p = player.Get()) {
    // A binding already set on the player is reused, so handlers are added to it rather than to a
    // second component.
    ZozuVeradi::PlayerStoreBinding* binding = p->setup.playerStoreBinding.Get();
    if (!binding) {
      binding = p->gameObject()->AddComponent<ZozuVeradi::PlayerStoreBinding>();
      p->setup.playerStoreBinding = binding;
    }
    Engine::Ref<SingleStore> self(this);
    binding->onOpenUrl += [self](const std::string& url) {
      if (SingleStore* s = self.Get()) s->OnOpenUrl(url);
    };
    binding->isRated += [self] { return self ? self->IsRated() : false; };
    binding->onOpenSocialPage += [self](const std::string& url, std::function<void()> done) {
      // With the controller gone, done still runs, so whoever sent the request is not left waiting
      // for its completion.
      if (SingleStore* s = self.Get()) s->OnOpenSocialPage(url, std::move(done));
      else if (done) done();
    };
  }
  // Usage goes through the app's own analytics only.
  Engine::EngineAnalytics::SetAnalyticsEnabled(false);
  Engine::EngineAnalytics::SetDeviceStatsEnabled(false);
  Engine::EngineAnalytics::SetPerformanceReportingEnabled(false);
  // A quit handler set before Awake is kept; the app's own Quit is just the default.
  if (!quit) {
    quit = [] {
      if (Engine::App* app = Engine::App::Current()) app->Quit();
    };
  }
}

void SingleStore::OnDestroy() {
  // Clears the shared reference only if it still points here, so a controller that has since taken
  // the place stays registered.
  if (instance.Get() == this) instance = nullptr;
}

void SingleStore::OnApplicationPause(bool) {}

void SingleStore::Start() {
  // A repeated Start would prompt or load a second time, so the flag lets one call through.
  if (started_) return;
  started_ = true;
  // Must come before SetLocale, because it fills the static locale that the player is given on the
  // next line.
  LocalizeEngineTexts();
  if (ZozuVeradi::Player* p = player.Get()) p->SetLocale(locale);
  UserPreferences* prefs = UserPreferences::Instance();
  if (!prefs->privacyPolicyAccepted()) {
    ShowPrivacyPrompt();
  } else if (canLoadGameOnAwake) {
    StarLoadAfterAccept();
  }
  // The root's Awake applies this and the frame rate, but the override here does not call it, so
  // both are set again.
  Engine::Input::SetMultiTouchEnabled(false);
  if (Engine::App* app = Engine::App::Current()) app->SetTargetFrameRate(60);
}

void SingleStore::LocalizeEngineTexts() {
  UserPreferences* prefs = UserPreferences::Instance();
  // A stored language wins over the system's. With none stored, the system language is converted
  // to a name and stored, and the locale code below is derived from whatever Language() then
  // returns.
  if (prefs->Language().empty())
    prefs->SetLanguage(LanguageUtils::ConvertLanguageToName(LanguageUtils::GetSystemLanguageName()));
  else
    Engine::Localization::Instance().SetCurrentLanguage(prefs->Language());
  locale = LanguageUtils::ConvertLanguageToCode(prefs->Language());
}

void SingleStore::ShowPrivacyPrompt() {
  Engine::Ref<SingleStore> self(this);
  // Consent is stored and saved before any loading starts, and even if the controller is gone by
  // then. With canLoadGameOnAwake off, the answer is kept but no load follows.
  auto accept = [self] {
    if (SingleStore* s = self.Get()) s->waitingForConsent_ = false;
    UserPreferences::Instance()->SetPrivacyPolicyAccepted(true);
    UserPreferences::Instance()->Save();
    if (SingleStore* s = self.Get(); s && s->canLoadGameOnAwake) s->StarLoadAfterAccept();
  };
  R3K::WindowAlert* prompt = privacyPolicyInfo.Get();
  if (!prompt) {
    // Without a prompt to show there is no way to consent: the book stays closed.
    Engine::Log::Warning("No privacy prompt to show; the book waits for consent");
    return;
  }
  waitingForConsent_ = true;
  prompt->Show(accept, nullptr, nullptr);
}

void SingleStore::StarLoadAfterAccept() {
  LoadData();
  StartRoutine(Reachability(this));
}

void SingleStore::LoadData() {
  Engine::Log::Info("Assign book data");
  // The book record starts with its key alone, so currentBook is set before any catalogue has
  // arrived.
  ValueMap keyOnly;
  keyOnly.Set(Value("key"), Value(bookId));
  currentBook = std::make_shared<Structure::Book>(keyOnly);
  Engine::Log::Info("Start Loading data");
  Engine::Ref<SingleStore> self(this);
  // The asset manager is looked up when the request runs, not when it is built, so one assigned in
  // the meantime is still found.
  auto request = [self] {
    SingleStore* s = self.Get();
    if (!s) return;
    AssetsManager* assets = s->assetsManager.Get();
    if (!assets) {
      // No store: the packaged book is all there is.
      s->StartRoutine(BookRoutine(s, [](SingleStore* me) { me->LoadBook(); }));
      return;
    }
    assets->LoadData([self](std::shared_ptr<Structure::Data> catalogue, bool) {
      SingleStore* me = self.Get();
      // An answer that comes after the book has opened or failed is dropped; it would otherwise
      // replace the catalogue and schedule another load.
      if (!me || me->isReady || me->loadFailed) return;
      Engine::Log::Info("AssetsManager loaded:" + std::string(catalogue ? " catalogue" : ""));
      // A store without a catalogue must not keep the packaged book closed.
      if (catalogue) {
        me->data = catalogue;
        me->data->SetLanguageSuffix("en");
      }
      me->StartRoutine(BookRoutine(me, [](SingleStore* m) { m->LoadBook(); }));
    });
  };
  // With an overlay the request is handed to its Show; without one it runs at once.
  if (LoadingScreenVeru* overlay = loadingScreen.Get()) overlay->Show(request);
  else request();
}

void SingleStore::LoadBook() {
  ZozuVeradi::Player* p = player.Get();
  // Checked here as well as before the half-second wait, since the player may have become busy or
  // loaded a book during it.
  if (!p || isReady || p->busy || p->Loaded()) return;
  Engine::Ref<SingleStore> self(this);
  p->Load(
      bookId, bookPath,
      [self] {
        SingleStore* s = self.Get();
        if (!s) return;
        if (Engine::GameObject* canvas = s->storeCanvas.Get()) canvas->SetActive(false);
        // The state is set before onBookOpened in both callbacks, so a handler can already read
        // isReady here, or loadFailed and loadError after a failure.
        s->isReady = true;
        if (LoadingScreenVeru* overlay = s->loadingScreen.Get()) overlay->Hide();
        if (s->onBookOpened) s->onBookOpened(true);
      },
      [self](ZozuVeradi::Player::Error error) {
        SingleStore* s = self.Get();
        if (!s) return;
        s->loadFailed = true;
        s->loadError = error;
        if (LoadingScreenVeru* overlay = s->loadingScreen.Get()) overlay->Hide();
        if (s->onBookOpened) s->onBookOpened(false);
      },
      savedState);
}

void SingleStore::Update() {
  if (Engine::Input::GetKeyDown(Engine::KeyCode::Escape)) OnBackKey();
}

void SingleStore::ShowStorePopup(BasePopup* popup) {
  if (!popup) return;
  currentPopup = popup;
  popup->Show();
}

// Takes one step back per press, from the innermost layer out: the app's popup, the player's
// popup, the current page, the exit popup, and finally quit. While the player is loading, the
// press is ignored.
void SingleStore::OnBackKey() {
  ZozuVeradi::Player* p = player.Get();
  if (p && p->loading) return;
  if (BasePopup* popup = currentPopup.Get(); popup && popup->gameObject()->activeSelf()) {
    popup->Hide();
    currentPopup = nullptr;
    return;
  }
  // A popup that has already closed by itself may still be remembered here; forgetting it lets the
  // press go on to the next layer.
  currentPopup = nullptr;
  if (p && p->GetCurrentPopup()) {
    p->HidePopup();
    return;
  }
  if (p && p->Loaded() && p->GetCurrentScene() && p->GetCurrentPageIndex() >= 0) {
    if (ScenesManager* scenes = ScenesManager::instance.Get()) scenes->LoadPreviousScene();
    return;
  }
  if (ExitPopup* exit = exitPopup.Get()) {
    // This makes the exit popup current, so a second press closes it again instead of quitting.
    ShowStorePopup(exit);
    return;
  }
  if (quit) quit();
}

// Handles two kinds of address. One that starts with the event prefix becomes an analytics event
// and opens nothing; anything else is a link and goes through the parents' gate.
void SingleStore::OnOpenUrl(const std::string& url) {
  if (url.rfind(kSendEvent, 0) == 0) {
    std::string rest = url;
    for (std::size_t at; (at = rest.find(kSendEvent)) != std::string::npos;)
      rest.erase(at, std::string(kSendEvent).size());
    // Without a colon there are no parameters, so the whole rest is the event name, commas
    // included.
    if (rest.find(':') == std::string::npos) {
      AnalyticsManager::Instance()->SendEvent(rest);
      return;
    }
    auto params = std::make_shared<ValueMap>();
    std::string name;
    std::size_t start = 0;
    // Splits at commas. The first piece is the name, even if it holds a colon; later pieces are
    // key:value, and those without a colon are skipped. "open,page:3,mode:a:b,x" gives the name
    // "open" with page=3 and mode=a, since a value ends at a second colon.
    for (bool first = true;; first = false) {
      const std::size_t comma = rest.find(',', start);
      const std::string piece = rest.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
      if (first) {
        name = piece;
      } else if (const std::size_t colon = piece.find(':'); colon != std::string::npos) {
        const std::size_t second = piece.find(':', colon + 1);
        const std::string key = piece.substr(0, colon);
        // The first value given for a key is kept.
        if (!params->Contains(key))
          params->Set(Value(key), Value(piece.substr(colon + 1, second == std::string::npos ? std::string::npos
                                                                                     : second - colon - 1)));
      }
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
    AnalyticsManager::Instance()->SendEvent(name, params);
    return;
  }
  ParentGateNumbers* gate = parentsGatePopup.Get();
  if (!gate) {
    // Never open a link without the gate.
    Engine::Log::Warning("No parents' gate: the link stays closed");
    return;
  }
  // Set by hand because the gate's Show takes callbacks and cannot go through ShowStorePopup; the
  // back key needs it to close the gate.
  currentPopup = static_cast<BasePopup*>(gate);
  Engine::Ref<SingleStore> self(this);
  const std::string trimmed = Trim(url);
  gate->Show([self, trimmed] {
    if (SingleStore* s = self.Get()) s->OpenUrlOrApp(trimmed);
  }, [] {});
}

void SingleStore::OpenUrlOrApp(const std::string& url) {
  std::string target;
  // The first entry whose url matches exactly decides, with its bundle tried before its scheme.
  // Both checks answer false here, so target stays empty and the link goes to OpenURL.
  for (const StoreSchemeDetections& entry : otherAppSchemes) {
    if (entry.url != url) continue;
    if (!entry.bundleID.empty() && isBundleInstalled(entry.bundleID)) target = entry.bundleID;
    else if (isAppInstalled(entry.schemeURL)) target = entry.schemeURL;
    break;
  }
  if (target.empty()) {
    if (!Engine::UrlOpener::OpenURL(url)) Engine::Log::Warning("The link was not opened");
  } else {
    openInstalledApp(target);
  }
}

bool SingleStore::IsRated() {
  Preferences* prefs = Preferences::instance();
  // Missing preferences count as not rated.
  return prefs && prefs->RateUs();
}

// onComplete is run by both callbacks given to the gate and also when there is no gate, so the
// book can carry on whether or not the page opened.
void SingleStore::OnOpenSocialPage(const std::string& url, std::function<void()> onComplete) {
  ParentGateNumbers* gate = parentsGatePopup.Get();
  if (!gate) {
    if (onComplete) onComplete();
    return;
  }
  currentPopup = static_cast<BasePopup*>(gate);
  // Copied into a string of its own because the gate's callback may run after the caller's url is
  // gone.
  const std::string trimmed = Trim(url);
  gate->Show(
      [trimmed, onComplete] {
        Engine::UrlOpener::OpenURL(trimmed);
        if (onComplete) onComplete();
      },
      [onComplete] {
        if (onComplete) onComplete();
      });
}

// Other installed apps are a phone's business; on the desktop every link opens in the browser.
bool SingleStore::isBundleInstalled(const std::string& bundle) {
  Engine::Log::Info("isBundleInstalled:" + bundle + "  =False");
  return false;
}
bool SingleStore::isAppInstalled(const std::string&) { return false; }
bool SingleStore::openInstalledApp(const std::string&) { return false; }

// Answers from whatever exists at the moment: a missing controller, manager or popup counts as not
// shown. The blocking overlay is judged by its isShow flag, the others by whether their object is
// active.
bool SingleStore::OverlayHoldsBookInput() {
  auto shown = [](const Engine::Behaviour* b) { return b && b->gameObject()->activeSelf(); };
  if (SingleStore* store = instance.Get()) {
    if (Misc::LoadingScreen* blocking = store->processingScreen.Get(); blocking && blocking->isShow) return true;
    if (shown(store->connectionErrorPopup.Get())) return true;
  }
  if (RateManager* rate = RateManager::instance.Get(); rate && shown(rate->ratePopup.Get())) return true;
  if (UIController* ui = UIController::instance.Get(); ui && shown(ui->parentalGatePopup.Get())) return true;
  return false;
}

}  // namespace VodoZadud::Single
