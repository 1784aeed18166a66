/*
 * Lets the book player read the app's preferences through its own interface: Attach installs one
 * adapter that asks UserPreferences on each call and answers with an empty language or false when
 * there are none.
 */
#include "shell/scenes/PlayerPreferences.h"

#include <string>

#include "player/Player.h"
#include "player/PlayerServices.h"
#include "services/prefs/UserPreferences.h"

namespace PlayerPreferences {
namespace {

class FromUserPreferences final : public ZozuVeradi::IUserPreferences {
 public:
  std::string Language() const override {
    VodoZadud::UserPreferences* prefs = VodoZadud::UserPreferences::Instance();
    return prefs ? prefs->Language() : std::string();
  }
  bool IsTutorialHandHintComplete() const override {
    VodoZadud::UserPreferences* prefs = VodoZadud::UserPreferences::Instance();
    return prefs && prefs->IsTutorialHandHintComplete();
  }
};

}  // namespace

void Attach() {
  // Static because the player keeps its address after this call returns.
  static FromUserPreferences preferences;
  ZozuVeradi::Player::userPreferences = &preferences;
}

}  // namespace PlayerPreferences
