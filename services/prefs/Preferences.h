#pragma once
// The store's own settings: coins and badge count in "store-prefs", volumes and the rating
// flag in the default store, and the events through which widgets follow them.

#include <cstdint>
#include <memory>

#include "engine/core/Behaviour.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "foundation/prefs/Prefs.h"

namespace VodoZadud {

class Preferences : public Engine::Behaviour {
 public:
  Engine::Event<int32_t> onCoinsChange;
  // Offered to the languages popup; nothing here raises it.
  Engine::Event<> onLanguageChange;
  Engine::Event<> onAudioVolumeChange;
  Engine::Event<> onBookTypeSettingsChanged;

  // "store-prefs", shared with every other owner of that file.
  std::shared_ptr<Prefs::Data> prefs;

  // The last created component.
  static Preferences* instance() { return instance_.Get(); }

  int32_t Coins() const;
  // Negative amounts become 0; a new balance is stored, saved and announced.
  void SetCoins(int32_t value);
  int32_t BadgeCount() const;
  void SetBadgeCount(int32_t value);
  float MusicVolume() const;
  void SetMusicVolume(float value);
  float SoundFXVolume() const;
  void SetSoundFXVolume(float value);
  bool RateUs() const;
  void SetRateUs(bool value);
  int32_t BookType() const { return _bookType; }
  void SetBookType(int32_t value);

  // Saves "store-prefs" when it has changes (not the default store).
  void Save();

  void Awake() override;
  void OnDisable() override;
  void OnApplicationPause(bool paused) override;
  void OnApplicationQuit() override;

 private:
  void SetVolume(const char* key, float value);
  void SaveAll();

  int32_t _bookType = 0;
  static inline Engine::Ref<Preferences> instance_;
};

}  // namespace VodoZadud
