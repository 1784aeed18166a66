/*
 * Declares a popup whose sliders edit the same preferences that BasePopup::SoundVolume reads, so
 * the effects slider also sets how loud popup sounds play.
 */
#pragma once
// Music and sound-effect volumes, and the device id.

#include <memory>

#include "engine/core/Ref.h"
#include "shell/popups/StorePopup.h"

namespace Engine {
class AudioClip;
class Slider;
class Text;
}  // namespace Engine

namespace VodoZadud {

class SettingsPopup : public BasePopup {
 public:
  std::shared_ptr<Engine::AudioClip> clickSound;
  Engine::Ref<Engine::Slider> musicSlider;
  Engine::Ref<Engine::Slider> sfxSlider;
  Engine::Ref<Engine::Text> deviceIdText;
  Engine::Ref<Engine::Text> congratsText;

  using BasePopup::Show;
  // Opens directly; the inherited Show() without arguments asks the gate first when one is set.
  void Show(std::function<void()> onComplete) override { BasePopup::Show(std::move(onComplete)); }
  void MusicVolumeChange();
  void SoundFXVolumeChange();

  void OnEnable() override;

 private:
  Preferences* Settings() const;
};

}  // namespace VodoZadud
