/*
 * Reads and writes the store's settings and tells listeners about changes. Coins and badge count
 * use the shared "store-prefs" object, which their setters open if needed, while volumes and the
 * rating flag use the static default store. Each setter first compares with the current value, so
 * an equal one raises no event. Of the setters only SetCoins calls Save itself; the others rely on
 * SaveAll, run on disable, pause and quit. The book type is held in memory only.
 */
#include "services/prefs/Preferences.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "services/prefs/SyncQueue.h"

namespace VodoZadud {

namespace {
constexpr const char* kStore = "store-prefs";
}

void Preferences::Awake() {
  prefs = SharedStores::Open(kStore, false);
  instance_ = this;
}

int32_t Preferences::Coins() const { return prefs ? prefs->Get<int32_t>("coins", 0) : 0; }

void Preferences::SetCoins(int32_t value) {
  if (!prefs) prefs = SharedStores::Open(kStore, false);
  // Clamped before the comparison, so -5 over a balance of 0 is no change and raises nothing.
  value = std::max(value, 0);
  if (value == Coins()) return;
  prefs->Set("coins", Value(value));
  Save();
  // Raised last, so a listener that calls Coins reads the new balance.
  onCoinsChange.Raise(value);
}

int32_t Preferences::BadgeCount() const { return prefs ? prefs->Get<int32_t>("badge_count", 0) : 0; }

void Preferences::SetBadgeCount(int32_t value) {
  if (!prefs) prefs = SharedStores::Open(kStore, false);
  if (value != BadgeCount()) prefs->Set("badge_count", Value(value));
}

float Preferences::MusicVolume() const { return Prefs::Get<float>("music_volume", 1.0f); }
void Preferences::SetMusicVolume(float value) { SetVolume("music_volume", value); }
float Preferences::SoundFXVolume() const { return Prefs::Get<float>("sfx_volume", 1.0f); }
void Preferences::SetSoundFXVolume(float value) { SetVolume("sfx_volume", value); }

void Preferences::SetVolume(const char* key, float value) {
  // Compared before clamping: 1.5 over a stored 1 still stores 1 and tells the listeners.
  if (value == Prefs::Get<float>(key, 1.0f)) return;
  Prefs::Set(key, Value(std::clamp(value, 0.0f, 1.0f)));
  onAudioVolumeChange.Raise();
}

bool Preferences::RateUs() const { return Prefs::Get<bool>("rate_us", false); }

void Preferences::SetRateUs(bool value) {
  if (value != RateUs()) Prefs::Set("rate_us", Value(value));
}

void Preferences::SetBookType(int32_t value) {
  if (value == _bookType) return;
  _bookType = value;
  onBookTypeSettingsChanged.Raise();
}

void Preferences::Save() {
  if (!prefs) prefs = SharedStores::Open(kStore, false);
  SharedStores::SaveLogged(*prefs);
}

void Preferences::SaveAll() {
  // Save logs its own failed write, so the default store is still tried after it.
  Save();
  try {
    Prefs::Save(false);
  } catch (const std::exception& e) {
    Engine::Log::Error(std::string("cannot save the default store: ") + e.what());
  }
}

void Preferences::OnDisable() { SaveAll(); }

void Preferences::OnApplicationPause(bool paused) {
  if (paused) SaveAll();
}

void Preferences::OnApplicationQuit() { SaveAll(); }

}  // namespace VodoZadud
