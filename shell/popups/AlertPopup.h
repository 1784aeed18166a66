#pragma once
// A one-button message: title, text and button label from localisation terms.

#include <functional>
#include <string>

#include "engine/core/Ref.h"
#include "shell/popups/StorePopup.h"

namespace Engine {
class GameObject;
class Text;
}  // namespace Engine

namespace VodoZadud {

class AlertPopup : public BasePopup {
 public:
  Engine::Ref<Engine::Text> titleText;
  Engine::Ref<Engine::Text> messageText;
  Engine::Ref<Engine::Text> buttonText;
  Engine::Ref<Engine::CanvasGroup> canvasGroup;
  Engine::Ref<Engine::GameObject> window;
  std::function<void()> onButtonClick;

  using BasePopup::Show;
  void Show(const std::string& titleTerm, const std::string& messageTerm, const std::string& buttonTerm,
            std::function<void()> onButtonClick);
  // Hides; once hidden, runs the button callback once.
  void OnButton();
};

}  // namespace VodoZadud
