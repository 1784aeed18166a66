#pragma once
// The store root of the main scene: it holds the store's shared overlays, popups and settings
// and switches between the store screen and the book player. The single-book controller
// derives from it and replaces its creation step.
//
// Inside namespace VodoZadud this class hides the namespace's own name: code there that
// includes this header writes `::VodoZadud::` for a qualified name.

#include <memory>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "store/client/StoreSettings.h"

class ConnectionErrorPopup;
class LoadingScreenVeru;
namespace Engine {
class GameObject;
}
namespace ZozuVeradi {
class Player;
}

namespace VodoZadud {

class AlertPopup;
class AssetsManager;
class BasePopup;
class ExitPopup;
class LanguagesPoup;
class ParentGateNumbers;
class Preferences;
class SettingsPopup;
namespace Misc {
class BackgroundMusic;
class LoadingScreen;
}  // namespace Misc
namespace Structure {
class Book;
class Data;
}  // namespace Structure

class VodoZadud : public Engine::Behaviour {
 public:
  // The store's screen is drawn at high resolution above this share of 2048 pixels.
  static constexpr float kRetinaShare = 0.75f;
  static constexpr float kLoadingHideDelay = 1.5f;

  // Set by the base's own creation step only.
  static inline Engine::Ref<VodoZadud> instance;

  Engine::Ref<ZozuVeradi::Player> player;
  Engine::Ref<AssetsManager> assetsManager;
  Engine::Ref<Preferences> preferences;
  Engine::Ref<LoadingScreenVeru> loadingScreen;
  // The input-blocking overlay; swipes hold while it is up.
  Engine::Ref<Misc::LoadingScreen> processingScreen;
  Engine::Ref<Misc::BackgroundMusic> backgroundMusic;
  Engine::Ref<Engine::GameObject> storeCanvas;
  Engine::Ref<SettingsPopup> settingsPopup;
  Engine::Ref<ParentGateNumbers> parentsGatePopup;
  Engine::Ref<ConnectionErrorPopup> connectionErrorPopup;
  Engine::Ref<ExitPopup> exitPopup;
  Engine::Ref<LanguagesPoup> languagesPopup;
  Engine::Ref<AlertPopup> alertPopup;
  bool developerMode = false;
  std::string retinaSuffix;
  // One value with the store client's identifier.
  static inline std::string& STORE_NAME = StoreSettings::STORE_NAME;
  std::shared_ptr<Structure::Data> data;
  std::shared_ptr<Structure::Book> currentBook;
  bool loading = false;
  // The store popup on screen, if any; the back key closes it first.
  Engine::Ref<BasePopup> currentPopup;

  // The developer server (plain HTTP on the local network, port 8000); a setting, empty
  // unless given. The release server is the store client's address.
  static inline std::string developerUrl;

  // The store server's base address.
  std::string Url() const;

  // "@2x" when the larger side of a screen exceeds 1536 pixels, else "".
  static std::string RetinaSuffixFor(int width, int height);

  virtual void SwitchToPlayer(std::shared_ptr<Structure::Book> book);
  virtual void SwitchBackToStore();

  // The creation step of the multi-book store.
  void Awake() override;
  // While enabled, every store popup that starts to show becomes `currentPopup`.
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void OnApplicationPause(bool paused) override;
  void OnApplicationQuit() override;

 private:
  Engine::EventHandle popupShown_{};
};

}  // namespace VodoZadud
