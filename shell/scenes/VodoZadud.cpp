/*
 * Holds the store root: it loads the catalogue behind an overlay and switches between the store
 * and the book player. Both switches follow one pattern: raise the loading flag, show the overlay,
 * let the player load or unload, then swap the store canvas and lower the flag in the callback.
 * While the flag is up, further switches are refused. Settings are saved on pause and on quit.
 */
#include "shell/scenes/VodoZadud.h"

#include <algorithm>
#include <utility>

#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/platform/Localization.h"
#include "engine/render/Screen.h"
#include "engine/ui/CanvasGroup.h"
#include "foundation/prefs/Prefs.h"
#include "foundation/tween/Tween.h"
#include "player/Player.h"
#include "shell/popups/StorePopup.h"
#include "shell/ui/BackgroundMusic.h"
#include "shell/ui/LoadingScreenVeru.h"
#include "store/assets/AssetsManager.h"
#include "store/catalogue/Book.h"
#include "store/catalogue/Data.h"

namespace VodoZadud {

namespace {
// A failed save is logged and goes no further, so an exception cannot break off the pause or quit
// that called it.
void SaveDefaultPrefs() {
  try {
    ::Prefs::Save(false);
  } catch (const std::exception& e) {
    Engine::Log::Error(std::string("cannot save the settings: ") + e.what());
  }
}
}  // namespace

std::string VodoZadud::Url() const { return developerMode ? developerUrl : StoreSettings::Url; }

// Judges by the longer side, so both orientations give the same suffix: 1024x768 and 768x1024 both
// compare 0.5 with kRetinaShare. A share exactly equal to the limit gets no suffix.
std::string VodoZadud::RetinaSuffixFor(int width, int height) {
  return static_cast<float>(std::max(width, height)) / 2048.0f > kRetinaShare ? "@2x" : "";
}

void VodoZadud::Awake() {
  instance = this;
  if (Engine::App* app = Engine::App::Current()) app->SetTargetFrameRate(60);
  Engine::Input::SetMultiTouchEnabled(false);
  retinaSuffix = RetinaSuffixFor(Engine::Screen::width(), Engine::Screen::height());
  if (LoadingScreenVeru* overlay = loadingScreen.Get()) {
    overlay->gameObject()->SetActive(true);
    // The overlay covers the store until the catalogue is in.
    if (Engine::CanvasGroup* group = overlay->canvasGroup.Get()) group->SetAlpha(1.0f);
  }
  AssetsManager* assets = assetsManager.Get();
  // Initialize comes before LoadData, with the music started in between so that it plays while the
  // catalogue loads.
  if (assets) assets->Initialize();
  if (Misc::BackgroundMusic* music = backgroundMusic.Get()) music->Play();
  if (!assets) return;
  Engine::Ref<VodoZadud> self(this);
  assets->LoadData([self](std::shared_ptr<Structure::Data> catalogue, bool) {
    VodoZadud* store = self.Get();
    if (!store || !catalogue) return;
    store->data = std::move(catalogue);
    // The overlay stays for kLoadingHideDelay after the data is stored. The store is looked up
    // again when the delay ends, as it may be gone by then.
    Tween::Delay(kLoadingHideDelay, [self] {
      VodoZadud* s = self.Get();
      if (LoadingScreenVeru* overlay = s ? s->loadingScreen.Get() : nullptr) overlay->Hide();
    })->Start();
  });
}

// Any popup that starts to show becomes currentPopup, even if it was not opened through the store.
// The handle kept in popupShown_ is what OnDisable needs to remove the handler, so the two must
// stay paired.
void VodoZadud::OnEnable() {
  Engine::Ref<VodoZadud> self(this);
  popupShown_ = BasePopup::onShowStarted().Add(this, [self](BasePopup* popup) {
    if (VodoZadud* s = self.Get()) s->currentPopup = popup;
  });
}

void VodoZadud::OnDisable() { BasePopup::onShowStarted().Remove(popupShown_); }

void VodoZadud::OnDestroy() {
  if (instance.Get() == this) instance = nullptr;
}

// Opens a book in the player. The checks come before the loading flag is raised, so a refused call
// does not block later ones.
void VodoZadud::SwitchToPlayer(std::shared_ptr<Structure::Book> book) {
  if (loading) return;
  ZozuVeradi::Player* p = player.Get();
  if (!p || !book) {
    Engine::Log::Error("No player or no book to switch to");
    return;
  }
  loading = true;
  if (Misc::BackgroundMusic* music = backgroundMusic.Get()) music->Stop();
  currentBook = book;
  p->SetLocale(Engine::Localization::Instance().currentLanguageCode());
  AssetsManager* assets = assetsManager.Get();
  // Without an asset manager the path is empty. It is copied into the callbacks, which outlive
  // this call.
  const std::string path = assets ? assets->GetBookPath(book.get()) : std::string();
  Engine::Ref<VodoZadud> self(this);
  auto load = [self, path] {
    VodoZadud* s = self.Get();
    ZozuVeradi::Player* pl = s ? s->player.Get() : nullptr;
    if (!pl) {
      // The player may vanish while the overlay is coming up; the flag has to be lowered here too,
      // or no switch would be possible afterwards.
      if (s) s->loading = false;
      return;
    }
    pl->Load(
        pl->projectId(), path,
        [self] {
          VodoZadud* st = self.Get();
          if (!st) return;
          // The canvas is hidden only once the book is in, and before the overlay goes, so the
          // store does not show through.
          if (Engine::GameObject* canvas = st->storeCanvas.Get()) canvas->SetActive(false);
          if (LoadingScreenVeru* overlay = st->loadingScreen.Get()) overlay->Hide();
          st->loading = false;
        },
        // A book that does not open leaves the store on screen and usable again.
        [self, path](ZozuVeradi::Player::Error) {
          Engine::Log::Error("The book in \"" + path + "\" did not open");
          VodoZadud* st = self.Get();
          if (!st) return;
          st->currentBook = nullptr;
          if (LoadingScreenVeru* overlay = st->loadingScreen.Get()) overlay->Hide();
          // The music was stopped before loading, so a failed load has to start it again.
          if (Misc::BackgroundMusic* music = st->backgroundMusic.Get()) music->Play();
          st->loading = false;
        });
  };
  if (LoadingScreenVeru* overlay = loadingScreen.Get()) overlay->Show(load);
  else load();
}

// The way back: the canvas returns only after the player has unloaded, still behind the overlay,
// and then the music resumes. currentBook is cleared at once, before the unload has finished.
void VodoZadud::SwitchBackToStore() {
  if (loading) return;
  ZozuVeradi::Player* p = player.Get();
  if (!p) return;
  loading = true;
  currentBook = nullptr;
  Engine::Ref<VodoZadud> self(this);
  auto unload = [self] {
    VodoZadud* s = self.Get();
    ZozuVeradi::Player* pl = s ? s->player.Get() : nullptr;
    if (!pl) {
      if (s) s->loading = false;
      return;
    }
    pl->Unload([self] {
      VodoZadud* st = self.Get();
      if (!st) return;
      if (Engine::GameObject* canvas = st->storeCanvas.Get()) canvas->SetActive(true);
      if (LoadingScreenVeru* overlay = st->loadingScreen.Get()) overlay->Hide();
      if (Misc::BackgroundMusic* music = st->backgroundMusic.Get()) music->Play();
      st->loading = false;
    });
  };
  if (LoadingScreenVeru* overlay = loadingScreen.Get()) overlay->Show(unload);
  else unload();
}

void VodoZadud::OnApplicationPause(bool paused) {
  // Saves when going into the background; coming back needs no save.
  if (paused) SaveDefaultPrefs();
}

void VodoZadud::OnApplicationQuit() { SaveDefaultPrefs(); }

}  // namespace VodoZadud
