/*
 * Holds the entries that tie a language code to its widgets, and the subscription that lasts from
 * OnEnable to OnDisable.
 */
#pragma once
// The list of interface languages; the current one's button is marked.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "shell/popups/StorePopup.h"

namespace Engine {
class Button;
class GameObject;
class Sprite;
class Text;
namespace UI {
class Image;
}
}  // namespace Engine

namespace VodoZadud {

class LanguagesPoup : public BasePopup {
 public:
  // Within the popup this name hides Engine::Button, which therefore has to be written in full.
  struct Button {
    // Must equal the localisation's language code exactly to be marked as current.
    std::string language;
    Engine::Ref<Engine::Button> button;
    Engine::Ref<Engine::Text> text;
    Engine::Ref<Engine::GameObject> activeBorder;
    std::shared_ptr<Engine::Sprite> flag;
  };

  std::vector<Button> buttons;
  // [0] normal, [1] pressed.
  std::vector<std::shared_ptr<Engine::Sprite>> activeSprites;
  std::vector<std::shared_ptr<Engine::Sprite>> passiveSprites;
  Engine::Ref<Engine::Text> languageText;
  Engine::Ref<Engine::UI::Image> flagImage;

  void OnLanguageChange();
  void OnEnable() override;
  void OnDisable() override;

 private:
  Engine::EventHandle handler_{};
  // Null while not subscribed; handler_ has a meaning only together with it.
  Engine::Ref<Preferences> subscribed_;
};

}  // namespace VodoZadud
