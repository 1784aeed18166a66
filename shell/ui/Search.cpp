/*
 * Keeps the typed text in capitals and switches between two pictures. Text changes arrive through
 * the field's event, while focus is polled in Update and compared with searchFieldFocus.
 */
#include "shell/ui/Search.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "shell/ui/TextCase.h"

namespace VodoZadud::UI {

void Search::OnValueChanged() {
  Engine::InputField* field = searchField.Get();
  if (!field) return;
  const std::string upper = TextCase::Upper(field->text());
  // Without notifying, so the change does not come back here.
  if (upper != field->text()) field->SetTextWithoutNotify(upper);
}

void Search::OnFocusChanged(bool force) {
  Engine::InputField* field = searchField.Get();
  // Focus forces the active picture even on an empty field; without focus the text decides, so a
  // field left holding "AB" stays active.
  const bool active = force || (field && !field->text().empty());
  if (Engine::UI::Image* a = activeImage.Get()) a->gameObject()->SetActive(active);
  if (Engine::UI::Image* p = passiveImage.Get()) p->gameObject()->SetActive(!active);
}

void Search::OnEnable() {
  Engine::InputField* field = searchField.Get();
  if (field && !subscribedTo_) {
    Engine::Ref<Search> self(this);
    subscription_ = field->onValueChanged().Add(this, [self](const std::string&) {
      if (Search* s = self.Get()) s->OnValueChanged();
    });
    // Remembers which field the handle belongs to, so OnDisable unsubscribes from that one even if
    // searchField has been changed since.
    subscribedTo_ = Engine::Ref<Engine::InputField>(field);
  }
  // Takes the current focus as the starting point, so Update reacts only to later changes.
  searchFieldFocus = field && field->isFocused();
  OnFocusChanged(searchFieldFocus);
}

void Search::OnDisable() {
  if (Engine::InputField* field = subscribedTo_.Get()) field->onValueChanged().Remove(subscription_);
  subscribedTo_ = nullptr;
}

void Search::Update() {
  Engine::InputField* field = searchField.Get();
  const bool focused = field && field->isFocused();
  if (focused != searchFieldFocus) {
    searchFieldFocus = focused;
    OnFocusChanged(searchFieldFocus);
  }
}

}  // namespace VodoZadud::UI
