/*
 * Holds the working parts of several independent interface behaviours. The safe-area resizer polls
 * the screen and moves its panels when the area changes. The language switches share
 * LocalizeBehaviour, which calls their Refresh on enabling and on a language change; each Refresh
 * looks for the first entry with the current language code.
 */
#include "shell/ui/ShellComponents.h"

#include "engine/core/GameObject.h"
#include "engine/platform/Localization.h"
#include "engine/render/Screen.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "foundation/extensions/BehaviourExtensions.h"
#include "services/prefs/Preferences.h"

void UISafeAreaResizer::Update() {
  if (panels.empty()) return;
  const Engine::Rect area = Engine::Screen::safeArea();
  if (!(area == _lastSafeArea)) ApplySafeArea(area);
}

void UISafeAreaResizer::ApplySafeArea(const Engine::Rect& area) {
  const float w = static_cast<float>(Engine::Screen::width());
  const float h = static_cast<float>(Engine::Screen::height());
  // A screen of no size has no anchors to give; keep the panels as they are.
  if (w > 0.0f && h > 0.0f) {
    // Anchors are fractions of the screen. On a 1000 by 2000 screen, an area with y 100 and height
    // 1800 gives vertical anchors 0.05 and 0.95.
    ApplyAnchorsToPanels(Engine::Vector2(area.x / w, area.y / h),
                         Engine::Vector2((area.x + area.width) / w, (area.y + area.height) / h));
  }
  _lastSafeArea = area;
}

void UISafeAreaResizer::ApplyAnchorsToPanels(const Engine::Vector2& anchorMin, const Engine::Vector2& anchorMax) {
  for (const auto& ref : panels) {
    if (Engine::RectTransform* panel = ref.Get()) {
      panel->SetAnchorMin(anchorMin);
      panel->SetAnchorMax(anchorMax);
    }
  }
}

namespace Common {

void ButtonResizer::Resize() {
  Engine::Text* label = text.Get();
  Engine::RectTransform* r = rect.Get();
  if (!label || !r) return;
  // Measures the label at the moment of the call, so a later text or font change needs another
  // call. A preferred width of 140 with addedWidth 24 gives 164.
  r->SetSizeWithCurrentAnchors(Engine::RectTransform::Axis::Horizontal, label->preferredWidth() + addedWidth);
}

}  // namespace Common

namespace VodoZadud::Misc {

void ButtonSound::PlaySound() {
  Engine::Behaviour* player = parent ? parent.Get() : this;
  if (!player) player = this;
  const Preferences* settings = Preferences::instance();
  // Without a Preferences instance the sound plays at full volume.
  BehaviourExtensions::PlaySound(player, audioClip, settings ? settings->SoundFXVolume() : 1.0f);
}

void ButtonSound::OnPointerClick(Engine::PointerEventData&) {
  if (tapBybutton) return;
  PlaySound();
}

}  // namespace VodoZadud::Misc

VodoZadud::FontManager::FontManager() { intstance = this; }

void LocalizeBehaviour::Awake() {
  Engine::Ref<LocalizeBehaviour> self(this);
  handler_ = Engine::Localization::Instance().onLanguageChanged.Add(this, [self] {
    // The subscription lasts from Awake to OnDestroy, so it also fires while the behaviour is
    // disabled. Such a change is skipped here and made up for by the Refresh in OnEnable.
    if (LocalizeBehaviour* b = self.Get(); b && b->isActiveAndEnabled()) b->Refresh();
  });
}

void LocalizeBehaviour::OnDestroy() { Engine::Localization::Instance().onLanguageChanged.Remove(handler_); }

void LocalizeButtonImage::Refresh() {
  Engine::UI::Image* image = btnDefaultImage.Get();
  if (!image || !button) return;
  const std::string& code = Engine::Localization::Instance().currentLanguageCode();
  for (const LangButtonImage& entry : langImages) {
    // When no entry matches, the image keeps the sprite it has.
    if (entry.code != code) continue;
    image->SetSprite(entry.defaultSprite);
    return;
  }
}

void LocalizeLabelFont::Refresh() {
  Engine::Text* label = text.Get();
  if (!label) return;
  // Defaults go first so that nothing of the previous language remains. With defaultSize 30, an
  // entry of size 24 gives 24, and an entry of size 0 leaves 30.
  if (defaultFont) label->SetFont(defaultFont);
  if (defaultSize != 0) label->SetFontSize(defaultSize);
  const std::string& code = Engine::Localization::Instance().currentLanguageCode();
  for (const LangText& entry : langTexts) {
    if (entry.code != code) continue;
    if (entry.font) label->SetFont(entry.font);
    if (entry.size != 0) label->SetFontSize(entry.size);
    return;
  }
}

void LocalizeTextImage::Refresh() {
  // Hiding is a separate pass, so entries sharing one object cannot switch it off again after the
  // match has shown it. Without a match all of them stay hidden.
  for (const LangTextImage& entry : langTextImages)
    if (Engine::GameObject* go = entry.textObject.Get()) go->SetActive(false);
  const std::string& code = Engine::Localization::Instance().currentLanguageCode();
  for (const LangTextImage& entry : langTextImages) {
    if (entry.code != code) continue;
    if (Engine::GameObject* go = entry.textObject.Get()) go->SetActive(true);
    return;
  }
}
