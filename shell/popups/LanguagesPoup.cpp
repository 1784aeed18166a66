/*
 * Keeps the language list in step with the current language while the popup is enabled. Enabling
 * subscribes to the preferences and refreshes at once, each change refreshes again, and disabling
 * unsubscribes.
 */
#include "shell/popups/LanguagesPoup.h"

#include "engine/core/GameObject.h"
#include "engine/platform/Localization.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "services/prefs/Preferences.h"

namespace VodoZadud {

void LanguagesPoup::OnEnable() {
  Preferences* settings = preferences ? preferences.Get() : Preferences::instance();
  if (settings) {
    subscribed_ = settings;
    Engine::Ref<LanguagesPoup> self(this);
    handler_ = settings->onLanguageChange.Add(this, [self] {
      if (LanguagesPoup* p = self.Get()) p->OnLanguageChange();
    });
  }
  // Called directly because the language may have changed while nobody was listening.
  OnLanguageChange();
}

void LanguagesPoup::OnDisable() {
  // Removed from the object that was subscribed to, even if the preferences field has been changed
  // since.
  if (Preferences* p = subscribed_.Get()) p->onLanguageChange.Remove(handler_);
  subscribed_ = nullptr;
}

void LanguagesPoup::OnLanguageChange() {
  const Engine::Localization& loc = Engine::Localization::Instance();
  const std::string& code = loc.currentLanguageCode();
  // If no entry has the current code, the flag and the name stay as they were and every button
  // below is marked as not current.
  for (const Button& b : buttons) {
    if (b.language != code) continue;
    if (Engine::UI::Image* image = flagImage.Get()) image->SetSprite(b.flag);
    if (Engine::Text* t = languageText.Get()) t->SetText(loc.currentLanguage());
    break;
  }
  for (const Button& b : buttons) {
    const bool current = b.language == code;
    Engine::Button* button = b.button.Get();
    if (button) {
      // Without a pressed-sprite state on our buttons the pair's normal sprite is what shows.
      const auto& pair = current ? activeSprites : passiveSprites;
      if (!activeSprites.empty() && !pair.empty()) {
        if (auto* image = button->gameObject()->GetComponent<Engine::UI::Image>()) image->SetSprite(pair[0]);
      }
      Engine::ColorBlock colors = button->colors();
      // The current button's own graphic goes fully transparent in these three states; the others
      // stay opaque. The red, green and blue parts are kept.
      const float alpha = current ? 0.0f : 1.0f;
      colors.normalColor.a = alpha;
      colors.highlightedColor.a = alpha;
      colors.pressedColor.a = alpha;
      button->SetColors(colors);
    }
    if (Engine::GameObject* border = b.activeBorder.Get()) border->SetActive(current);
    if (Engine::Text* t = b.text.Get())
      t->SetColor(current ? Engine::Color(213.0f / 255.0f, 214.0f / 255.0f, 215.0f / 255.0f, 1.0f) : Engine::Color::white);
  }
}

}  // namespace VodoZadud
