#pragma once
// The look of the store's search field: the active picture while it is being edited or holds
// text, the passive one otherwise; what is typed becomes capitals.

#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"

namespace Engine {
namespace UI {
class Image;
}
class InputField;
}  // namespace Engine

namespace VodoZadud::UI {

class Search : public Engine::Behaviour {
 public:
  Engine::Ref<Engine::InputField> searchField;
  Engine::Ref<Engine::UI::Image> activeImage;
  Engine::Ref<Engine::UI::Image> passiveImage;
  bool searchFieldFocus = false;

  void OnValueChanged();
  void OnFocusChanged(bool force);

  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  Engine::EventHandle subscription_ = 0;
  Engine::Ref<Engine::InputField> subscribedTo_;
};

}  // namespace VodoZadud::UI
