/*
 * Copies the volumes between the sliders and the settings in both directions: OnEnable fills the
 * sliders, and the change methods write a slider's value back.
 */
#include "shell/popups/SettingsPopup.h"

#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "services/prefs/Preferences.h"
#include "services/prefs/UserPreferences.h"

namespace VodoZadud {

// Assigned preferences win over the process's instance; the callers check the result for null.
Preferences* SettingsPopup::Settings() const {
  return preferences ? preferences.Get() : Preferences::instance();
}

void SettingsPopup::MusicVolumeChange() {
  Preferences* p = Settings();
  // Without a slider the stored volume stays as it is.
  if (Engine::Slider* s = musicSlider.Get(); s && p) p->SetMusicVolume(s->value());
}

void SettingsPopup::SoundFXVolumeChange() {
  Preferences* p = Settings();
  if (Engine::Slider* s = sfxSlider.Get(); s && p) p->SetSoundFXVolume(s->value());
}

void SettingsPopup::OnEnable() {
  if (Preferences* p = Settings()) {
    if (Engine::Slider* s = musicSlider.Get()) s->SetValue(p->MusicVolume());
    if (Engine::Slider* s = sfxSlider.Get()) s->SetValue(p->SoundFXVolume());
  }
  // The desktop has no device-bound id; the one the store gave this install stands for it.
  if (Engine::Text* t = deviceIdText.Get()) t->SetText(UserPreferences::Instance()->DeviceID());
}

}  // namespace VodoZadud
