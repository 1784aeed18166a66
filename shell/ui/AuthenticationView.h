#pragma once
// The view of the store's account form: a clean form each time it is shown, and a place for
// the store's error message. Every part is optional.

#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"

namespace Engine {
class InputField;
class Text;
class Toggle;
}  // namespace Engine

namespace VodoZadud {

class AuthenticationView : public Engine::Behaviour {
 public:
  Engine::Ref<Engine::InputField> email;
  Engine::Ref<Engine::InputField> password;
  Engine::Ref<Engine::InputField> userName;
  Engine::Ref<Engine::Toggle> sendNotification;
  Engine::Ref<Engine::Text> errorText;
  Engine::Ref<Engine::Text> infoText;

  void ShowError(const std::string& error);

  void OnEnable() override;
};

}  // namespace VodoZadud
