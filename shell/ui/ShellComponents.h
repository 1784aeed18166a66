#pragma once
// Small behaviours of the shell's interface: safe-area fitting, a button that fits its label,
// a click sound, the font holder and the per-language font, picture and sprite switches.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/input/EventInterfaces.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector2.h"

namespace Engine {
class AudioClip;
class Button;
class Font;
class GameObject;
class RectTransform;
class Sprite;
class Text;
namespace UI {
class Image;
}
}  // namespace Engine

// Keeps panels inside the screen's safe area (notches, rounded corners).
class UISafeAreaResizer : public Engine::Behaviour {
 public:
  std::vector<Engine::Ref<Engine::RectTransform>> panels;
  Engine::Rect _lastSafeArea{0, 0, 0, 0};

  void ApplySafeArea(const Engine::Rect& area);
  void ApplyAnchorsToPanels(const Engine::Vector2& anchorMin, const Engine::Vector2& anchorMax);
  void Update() override;
};

namespace Common {

// Fits a button's width to its label.
class ButtonResizer : public Engine::Behaviour {
 public:
  Engine::Ref<Engine::Text> text;
  Engine::Ref<Engine::RectTransform> rect;
  float addedWidth = 0.0f;

  void Resize();
};

}  // namespace Common

namespace VodoZadud::Misc {

// Plays a click sound at the sound-effects volume.
class ButtonSound : public Engine::Behaviour, public Engine::IPointerClickHandler {
 public:
  std::shared_ptr<Engine::AudioClip> audioClip;
  // Whose object plays the sound; this one when unset.
  Engine::Ref<Engine::Behaviour> parent;
  // The button plays the sound itself (through PlaySound); clicks are ignored here.
  bool tapBybutton = false;

  void PlaySound();
  void OnPointerClick(Engine::PointerEventData& eventData) override;
};

}  // namespace VodoZadud::Misc

namespace VodoZadud {
// Holds the shell's font. Kept apart from the player's font holder of the same name.
class FontManager : public Engine::Behaviour {
 public:
  std::shared_ptr<Engine::Font> font;
  static inline Engine::Ref<FontManager> intstance;
  FontManager();
};
}  // namespace VodoZadud

// Base of the per-language switches: refreshes when the interface language changes and
// whenever it becomes enabled.
class LocalizeBehaviour : public Engine::Behaviour {
 public:
  virtual void Refresh() = 0;
  void Awake() override;
  void OnEnable() override { Refresh(); }
  void OnDestroy() override;

 private:
  Engine::EventHandle handler_{};
};

struct LangButtonImage {
  std::shared_ptr<Engine::Sprite> defaultSprite;
  std::shared_ptr<Engine::Sprite> pressedSprite;
  std::string code;
};

class LocalizeButtonImage : public LocalizeBehaviour {
 public:
  Engine::Ref<Engine::Button> button;
  Engine::Ref<Engine::UI::Image> btnDefaultImage;
  std::vector<LangButtonImage> langImages;
  void Refresh() override;
};

struct LangText {
  std::shared_ptr<Engine::Font> font;
  int size = 0;
  std::string code;
};

class LocalizeLabelFont : public LocalizeBehaviour {
 public:
  Engine::Ref<Engine::Text> text;
  std::shared_ptr<Engine::Font> defaultFont;
  // 0 keeps the label's size.
  int defaultSize = 0;
  std::vector<LangText> langTexts;
  void Refresh() override;
};

struct LangTextImage {
  Engine::Ref<Engine::GameObject> textObject;
  std::string code;
};

class LocalizeTextImage : public LocalizeBehaviour {
 public:
  std::vector<LangTextImage> langTextImages;
  void Refresh() override;
};
