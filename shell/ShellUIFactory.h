#pragma once
// Builds the shell's interface objects in code: an overlay canvas laid out for 2048 x 1536 and
// scaled to the screen by its height, the popups, gates, modal window and overlays on it.
// Each maker returns its behaviour with every reference set; popups start hidden.

#include <memory>
#include <string>

#include "engine/math/Color.h"
#include "engine/math/Vector2.h"

namespace Engine {
class Canvas;
class Font;
class RectTransform;
class Text;
class Transform;
}  // namespace Engine

class BasePopup;
class BaseUIElement;
class ConnectionErrorPopup;
class LoadingScreenVeru;
class PrivacyPolicyAlert;
class UIController;
class UIUserID;
namespace VodoZadud {
class AlertPopup;
class ExitPopup;
class ParentGateNumbers;
class ParentsGatePopup;
class RateManager;
class RatePopup;
class SettingsPopup;
}  // namespace VodoZadud
namespace VodoZadud::R3K {
class WindowAlert;
}
namespace VodoZadud::Misc {
class LoadingScreen;
class Preloader;
class ProgressBar;
}  // namespace VodoZadud::Misc

// What the shell's registry refers to; whatever is left null is made for it.
struct ShellUIParts {
  UIUserID* uiUserID = nullptr;
  VodoZadud::ParentGateNumbers* parentalGatePopup = nullptr;
  BaseUIElement* rateBtn = nullptr;
  LoadingScreenVeru* loadingScreenVeru = nullptr;
};

class ShellUIFactory {
 public:
  static constexpr float kReferenceWidth = 2048.0f;
  static constexpr float kReferenceHeight = 1536.0f;
  // Above the book's HUD canvases.
  static constexpr int kSortingOrder = 100;

  static Engine::Canvas* CreateCanvas(const std::string& name = "ShellCanvas", int sortingOrder = kSortingOrder,
                                      Engine::Transform* parent = nullptr);

  // The building blocks of the shell's screens: a rectangle of `size` units centred on its
  // parent at `position`, and a centred label on one in the default font.
  static Engine::RectTransform* CreateRect(const std::string& name, Engine::Transform* parent, Engine::Vector2 size,
                                           Engine::Vector2 position);
  static Engine::Text* CreateLabel(const std::string& name, Engine::Transform* parent, const std::string& text,
                                   int fontSize, Engine::Vector2 size, Engine::Vector2 position, const Engine::Color& color);

  static VodoZadud::ParentGateNumbers* CreateParentGate(Engine::Transform* canvas);
  static VodoZadud::ParentsGatePopup* CreateKeypadGate(Engine::Transform* canvas);
  static VodoZadud::AlertPopup* CreateAlertPopup(Engine::Transform* canvas);
  static VodoZadud::SettingsPopup* CreateSettingsPopup(Engine::Transform* canvas);
  static VodoZadud::ExitPopup* CreateExitPopup(Engine::Transform* canvas);
  static ConnectionErrorPopup* CreateConnectionErrorPopup(Engine::Transform* canvas);
  static VodoZadud::R3K::WindowAlert* CreateWindowAlert(Engine::Transform* canvas);
  // The privacy texts on an alert window: its labels, the two link buttons (terms of use,
  // privacy policy) fitted to their texts, and the views shown instead when offline.
  static PrivacyPolicyAlert* CreatePrivacyTexts(VodoZadud::R3K::WindowAlert* window);
  static LoadingScreenVeru* CreateLoadingScreen(Engine::Transform* canvas);
  static VodoZadud::Misc::LoadingScreen* CreateProcessingScreen(Engine::Transform* canvas);
  static VodoZadud::Misc::ProgressBar* CreateProgressBar(Engine::Transform* parent);
  static VodoZadud::Misc::Preloader* CreatePreloader(Engine::Transform* parent, int dots = 8);
  static UIUserID* CreateUserIdLabel(Engine::Transform* canvas);
  // The menu's rate button (top right), hidden until the rating prompts show it; a press asks
  // the rating prompts to open the popup.
  static BaseUIElement* CreateRateButton(Engine::Transform* canvas);
  // The rating popup with its three pages: the question, the invitation to rate, the offer to
  // write to the makers. Its answers pass `gate` when one is given.
  static VodoZadud::RatePopup* CreateRatePopup(Engine::Transform* canvas, VodoZadud::ParentGateNumbers* gate);
  // The rating prompts on their own object under the canvas.
  static VodoZadud::RateManager* CreateRateManager(Engine::Transform* canvas, BaseUIElement* rateBtn,
                                                   VodoZadud::RatePopup* popup);

  using UIParts = ShellUIParts;
  // The registry on its own object under the canvas.
  static UIController* CreateUIController(Engine::Transform* canvas, UIParts parts = {});
};
