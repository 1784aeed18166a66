/*
 * Resets the account form on every enable and writes error text on request, skipping parts that
 * are not set.
 */
#include "shell/ui/AuthenticationView.h"

#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"

namespace VodoZadud {

void AuthenticationView::ShowError(const std::string& error) {
  if (Engine::Text* t = errorText.Get()) t->SetText(error);
}

void AuthenticationView::OnEnable() {
  for (Engine::Ref<Engine::InputField>* field : {&email, &password, &userName})
    if (Engine::InputField* f = field->Get()) f->SetText("");
  if (Engine::Text* t = errorText.Get()) t->SetText("");
  // Notifications go back to on, so a choice made before the form was hidden is lost.
  if (Engine::Toggle* t = sendNotification.Get()) t->SetIsOn(true);
}

}  // namespace VodoZadud
