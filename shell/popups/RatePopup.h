#pragma once
// The rating popup: a first question whether the app is liked, then either the invitation to
// rate or the offer to write to the makers. Every answer that leaves the app, or that changes
// what is asked later, passes the parents' gate first when one is set.

#include <functional>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "shell/popups/StorePopup.h"

namespace Engine {
class Text;
}

namespace VodoZadud {

class ParentGateNumbers;

// One page of the rating popup; closing the popup on it sends `closeEvent`.
class RateView : public Engine::Behaviour {
 public:
  std::string closeEvent;
  void Show();
  void Hide();
};

class RatePopup : public BasePopup {
 public:
  Engine::Ref<RateView> currentRateView;
  Engine::Ref<Engine::Text> _questionText;
  std::string _rateTermAndroid;
  std::string _rateTermIos;
  Engine::Ref<ParentGateNumbers> _parentGatePopup;

  // The connectivity check the answers use; unset: the process's internet checker.
  static inline std::function<void(std::function<void(bool)>)> checkConnection;
  // Shows the edition controller's connection-error popup; unset: only logged.
  static inline std::function<void()> showConnectionError;

  using BasePopup::Show;
  // Opens the popup and counts the showing.
  void Show(std::function<void()> onComplete) override;
  // The close button: closes with the current page's close event.
  void Hide() override;
  using BasePopup::Hide;

  void SwitchView(RateView* view);
  void LikeApp(bool like);
  void Rate();
  void ContactUs();

  static void CheckConnection(std::function<void(bool)> onResult);
  static void ShowConnectionError();

 private:
  // Runs `action` once the parents' gate is passed; a failed or closed gate closes the popup.
  void Guarded(std::function<void()> action);
};

}  // namespace VodoZadud
