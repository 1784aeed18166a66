/*
 * Registers the chain's scenes and builds the main one. The hand-off scene loads the splash, and
 * the splash loads the main scene, where BuildMainScene creates the interface, the scene manager
 * and the edition controller and links them through their fields. Creation order matters: what a
 * component reads when it starts has to be assigned before its object is activated. The Config is
 * shared by the scene builders, which run after Register has returned.
 */
#include "shell/scenes/StartUpChain.h"

#include <memory>

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "player/Player.h"
#include "player/actions/SwipeAction.h"
#include "shell/ShellUIFactory.h"
#include "shell/popups/BasePopup.h"
#include "shell/popups/ExitPopup.h"
#include "shell/popups/ParentGateNumbers.h"
#include "shell/popups/RatePopup.h"
#include "shell/popups/WindowBase.h"
#include "shell/scenes/AdPlacement.h"
#include "shell/scenes/ScenesManager.h"
#include "shell/scenes/BookEditorAPIHandler.h"
#include "shell/scenes/PlayerPreferences.h"
#include "shell/scenes/SingleStore.h"
#include "shell/scenes/Splash.h"
#include "shell/ui/BaseUIElement.h"
#include "shell/ui/LoadingScreen.h"
#include "shell/ui/LoadingScreenVeru.h"
#include "shell/ui/PrivacyPolicyAlert.h"
#include "shell/ui/RateManager.h"
#include "shell/ui/UIController.h"
#include "shell/ui/UIUserID.h"
#include "store/assets/AssetsManager.h"
#include "store/client/AccountManager.h"
#include "store/client/StoreSettings.h"

namespace StartUpChain {
namespace {

// Hands over to the splash once the frame's updates are done.
class DownloadObb : public Engine::Behaviour {
 public:
  // LateUpdate runs every frame, so the flag keeps the scene from being requested again while the
  // first request is under way.
  void LateUpdate() override {
    if (asked_) return;
    asked_ = true;
    Engine::SceneManager::LoadScene(kSplashScene);
  }

 private:
  bool asked_ = false;
};

// The shell's interface beside the book: the user-id label, the rate button and the rating
// popup under the overlays and gates, which the book's messages reach through the registry.
struct ShellUI {
  UIUserID* userId = nullptr;
  BaseUIElement* rateBtn = nullptr;
  VodoZadud::RatePopup* ratePopup = nullptr;
};

// Called before the overlays and gates are made, which puts these elements beneath them on the
// canvas. The rate popup therefore starts without its gate and gets it in MakeRegistryAndRating.
ShellUI MakeShellUIBelowPopups(Engine::Transform* root) {
  ShellUI made;
  made.userId = ShellUIFactory::CreateUserIdLabel(root);
  made.rateBtn = ShellUIFactory::CreateRateButton(root);
  made.ratePopup = ShellUIFactory::CreateRatePopup(root, nullptr);
  return made;
}

// Needs the gate and the loading overlay to exist already, so BuildMainScene calls it after all
// popups are made.
void MakeRegistryAndRating(Engine::Transform* root, const ShellUI& shell, VodoZadud::ParentGateNumbers* gate,
                           LoadingScreenVeru* loading) {
  ShellUIFactory::CreateUIController(root, {shell.userId, gate, shell.rateBtn, loading});
  shell.ratePopup->_parentGatePopup = gate;
  // The rating check runs whenever a switch ends on the first page.
  VodoZadud::RateManager::subscribeVeruListSceneLoaded = [](std::function<void()> check) {
    ScenesManager::onVeruListSceneLoaded().Add(std::move(check));
  };
  VodoZadud::RatePopup::showConnectionError = [] {
    // Looked up at the time of the call, because the controller is created only after this handler
    // is set. Without a controller or popup nothing is shown.
    VodoZadud::Single::SingleStore* store = VodoZadud::Single::SingleStore::instance.Get();
    if (ConnectionErrorPopup* popup = store ? store->connectionErrorPopup.Get() : nullptr) popup->Show();
  };
  ShellUIFactory::CreateRateManager(root, shell.rateBtn, shell.ratePopup);
  // The book's swipes wait while any of these is up.
  ZozuVeradi::Actions::SwipeAction::appOverlayShown = &VodoZadud::Single::SingleStore::OverlayHoldsBookInput;
}

void BuildMainScene(const std::shared_ptr<Config>& config) {
  // The player may be null when the config has no maker; the scene is still built, and the message
  // handler below is then left out.
  ZozuVeradi::Player* player = config->makePlayer ? config->makePlayer() : nullptr;
  PlayerPreferences::Attach();
  Engine::Canvas* canvas = ShellUIFactory::CreateCanvas();
  Engine::Transform* root = canvas->transform();
  const ShellUI shell = MakeShellUIBelowPopups(root);
  LoadingScreenVeru* loading = ShellUIFactory::CreateLoadingScreen(root);
  VodoZadud::ParentGateNumbers* gate = ShellUIFactory::CreateParentGate(root);
  VodoZadud::ExitPopup* exitPopup = ShellUIFactory::CreateExitPopup(root);
  ConnectionErrorPopup* connectionError = ShellUIFactory::CreateConnectionErrorPopup(root);
  VodoZadud::R3K::WindowAlert* prompt = MakePrivacyPrompt(root);
  VodoZadud::Misc::LoadingScreen* processing = ShellUIFactory::CreateProcessingScreen(root);
  MakeRegistryAndRating(root, shell, gate, loading);

  Engine::GameObject* scenesObject = Engine::GameObject::Create("ScenesManager");
  // Inactive while its fields are filled, so the manager does not start without its player and
  // overlay.
  scenesObject->SetActive(false);
  auto* scenes = scenesObject->AddComponent<ScenesManager>();
  scenes->player = player;
  scenes->loadingScreenVeru = loading;
  scenesObject->SetActive(true);

  // The controller comes before the asset manager, which reads the store's address from it.
  Engine::GameObject* storeObject = Engine::GameObject::Create("SingleStore");
  // The same pattern matters more here: Awake connects the player's binding, and Start reads the
  // prompt, the book path and the saved state through the steps it begins.
  storeObject->SetActive(false);
  auto* store = storeObject->AddComponent<VodoZadud::Single::SingleStore>();
  store->player = player;
  // The book's messages to the app arrive on the player's object.
  if (player) player->gameObject()->AddComponent<BookEditorAPIHandler>();
  // The same overlay goes to the scene manager, the interface registry and this controller, so
  // they all show and hide one object.
  store->loadingScreen = loading;
  store->processingScreen = processing;
  store->parentsGatePopup = gate;
  store->exitPopup = exitPopup;
  store->connectionErrorPopup = connectionError;
  store->privacyPolicyInfo = prompt;
  store->bookPath = config->bookPath;
  store->savedState = config->savedState;
  // Left unset without a store, in which case the controller's registration routine ends without
  // doing anything.
  if (config->store) store->accountManager = VodoZadud::AccountManager::instance();
  // Runs after the defaults are in and before activation, so the callback can replace any of them,
  // or set quit before Awake fills it in.
  if (config->onController) config->onController(*store);
  storeObject->SetActive(true);

  if (config->store) {
    // Set before the asset manager is created. It is a function, so the address, Url + "/" +
    // STORE_NAME, is put together at each call.
    VodoZadud::AssetsManager::baseUrl = [] {
      return VodoZadud::StoreSettings::Url + "/" + VodoZadud::StoreSettings::STORE_NAME;
    };
    // Assigned after the controller's activation, which works because LoadData looks the asset
    // manager up only when its request runs and opens the packaged book directly if there is none.
    store->assetsManager = Engine::GameObject::Create("AssetsManager")->AddComponent<VodoZadud::AssetsManager>();
  }
  AdPlacement::Create(config->adsUrl);
}

}  // namespace

VodoZadud::R3K::WindowAlert* MakePrivacyPrompt(Engine::Transform* canvas) {
  VodoZadud::R3K::WindowAlert* window = ShellUIFactory::CreateWindowAlert(canvas);
  window->gameObject()->SetName("PrivacyPolicyAlert");
  // The label's parent is the button itself, so hiding the parent removes the whole button and not
  // just its text.
  if (Engine::Text* cancel = window->lblCancel.Get()) cancel->transform()->parent()->gameObject()->SetActive(false);
  // The one button left goes to the middle.
  if (Engine::Text* ok = window->lblOk.Get())
    if (auto* button = dynamic_cast<Engine::RectTransform*>(ok->transform()->parent()))
      button->SetAnchoredPosition(Engine::Vector2(0.0f, button->anchoredPosition().y));
  ShellUIFactory::CreatePrivacyTexts(window);
  return window;
}

void Register(Config config) {
  // Held by shared_ptr because the splash and main builders both keep it and may run long after
  // this function returns.
  auto shared = std::make_shared<Config>(std::move(config));
  Engine::SceneManager::RegisterScene("DownloadObb", kHandOffScene, [] {
    Engine::GameObject::Create("DownloadObb")->AddComponent<DownloadObb>();
  });
  Engine::SceneManager::RegisterScene("Splash", kSplashScene, [shared] { Splash::Create(shared->splashClip); });
  Engine::SceneManager::RegisterScene("Main", kMainScene, [shared] { BuildMainScene(shared); });
}

}  // namespace StartUpChain
