#pragma once
// The single-book edition's controller: language, the privacy consent on the first start, the
// store's catalogue, then the packaged book; registration once online; the back key; and the
// links the book opens.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "foundation/formats/Value.h"
#include "player/Player.h"
#include "shell/scenes/VodoZadud.h"

namespace VodoZadud {
class AccountManager;
namespace R3K {
class WindowAlert;
}
}  // namespace VodoZadud

namespace VodoZadud::Single {

struct StoreSchemeDetections {
  std::string platform;
  std::string schemeURL;
  std::string bundleID;
  std::string url;
};

// The store root's fields (player, overlays, popups, catalogue, current book) are inherited;
// its creation step is replaced by this controller's own, so the root's `instance` stays unset.
class SingleStore : public ::VodoZadud::VodoZadud {
 public:
  static inline std::string locale = "en";
  static inline Engine::Ref<SingleStore> instance;

  std::string bookId = "single";
  // The packaged book's folder and the reading state it opens with.
  std::string bookPath;
  MapPtr savedState;
  bool canLoadGameOnAwake = true;
  bool isReady = false;
  Engine::Ref<Engine::GameObject> overlaySingleBookUI;
  Engine::Ref<R3K::WindowAlert> privacyPolicyInfo;
  bool synced = false;
  std::vector<StoreSchemeDetections> otherAppSchemes;
  // The store client this controller registers once online; unset: none.
  Engine::Ref<AccountManager> accountManager;
  bool loadFailed = false;
  std::optional<ZozuVeradi::Player::Error> loadError;
  // The store client's answer to its start, once it came.
  std::optional<bool> storeInitialized;

  // Called once the packaged book is in (or its load failed).
  std::function<void(bool loaded)> onBookOpened;
  // Ends the app; the app's own Quit unless set.
  std::function<void()> quit;

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;
  // The store root saves its settings on pause; this edition does not.
  void OnApplicationPause(bool paused) override;

  // One of the app's overlays or popups that the book's swipes wait for is up: the blocking
  // overlay, the rate popup, the parents' gate or the connection error.
  static bool OverlayHoldsBookInput();

  void OnOpenUrl(const std::string& url);
  void OpenUrlOrApp(const std::string& url);
  bool IsRated();
  void OnOpenSocialPage(const std::string& url, std::function<void()> onComplete);

  void LocalizeEngineTexts();
  void StarLoadAfterAccept();
  void LoadData();
  // What the back key does; Update calls it when Escape went down.
  void OnBackKey();
  // The first start's prompt is up and nothing loads until it is answered.
  bool waitingForConsent() const { return waitingForConsent_; }
  // Shows the popup and makes it the one the back key closes.
  void ShowStorePopup(BasePopup* popup);

  bool isBundleInstalled(const std::string& bundle);
  bool isAppInstalled(const std::string& bundleId);
  bool openInstalledApp(const std::string& bundleId);

 private:
  bool started_ = false;
  bool waitingForConsent_ = false;
  void ShowPrivacyPrompt();
  void LoadBook();
};

}  // namespace VodoZadud::Single
