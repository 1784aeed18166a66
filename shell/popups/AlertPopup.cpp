/*
 * Fills the popup with translated texts and keeps the caller's callback until the button has been
 * pressed and the popup is hidden.
 */
#include "shell/popups/AlertPopup.h"

#include "engine/platform/Localization.h"
#include "engine/ui/Text.h"

namespace VodoZadud {

void AlertPopup::Show(const std::string& titleTerm, const std::string& messageTerm, const std::string& buttonTerm,
                      std::function<void()> callback) {
  const Engine::Localization& loc = Engine::Localization::Instance();
  if (Engine::Text* t = titleText.Get()) t->SetText(loc.Translate(titleTerm));
  if (Engine::Text* t = messageText.Get()) t->SetText(loc.Translate(messageTerm));
  if (Engine::Text* t = buttonText.Get()) t->SetText(loc.Translate(buttonTerm));
  onButtonClick = std::move(callback);
  // The typed empty function picks the inherited one-argument Show.
  Show(std::function<void()>());
}

void AlertPopup::OnButton() {
  Engine::Ref<AlertPopup> self(this);
  Hide([self] {
    AlertPopup* p = self.Get();
    if (!p) return;
    // Taken out before it runs, so the callback can show the alert again with a new one.
    if (auto cb = std::exchange(p->onButtonClick, nullptr)) cb();
  });
}

}  // namespace VodoZadud
