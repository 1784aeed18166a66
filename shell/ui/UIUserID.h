#pragma once
// The label that shows the user's id.

#include "engine/core/Ref.h"
#include "shell/ui/BaseUIElement.h"

namespace Engine {
class Text;
}

class UIUserID : public BaseUIElement {
 public:
  Engine::Ref<Engine::Text> text;

  void Refresh();
  // Fades in over fadeOutTime after delay seconds.
  void Show(float fadeOutTime, float delay);
  void Hide(float fadeInTime, std::function<void()> onComplete) override;
  using BaseUIElement::Hide;

 private:
  void KillFades();
};
