#pragma once
// The base of the player that keeps its preference store: chosen by the "uuid" of a book's
// data ("app-" + uuid, else "book-player"), saved when the app pauses or the object goes, and
// saved and dropped when the book unloads.

#include <memory>
#include <string>

#include "foundation/formats/Value.h"
#include "foundation/prefs/Prefs.h"
#include "player/tree/BaseBehaviour.h"

namespace ZozuVeradi {

class SettingsBehaviour : public BaseBehaviour {
 public:
  static constexpr const char* kDefaultStoreId = "book-player";

  // Opens the store for `data`, then the base initialisation.
  void Initialize() override;
  // Saves and drops the store.
  virtual void UnloadSettings();

  // Opens the store of the book described by bookData, saving and dropping the one held.
  void LoadSettings(const MapPtr& bookData);
  // The store id for a book's data.
  static std::string StoreIdFor(const MapPtr& bookData);

  void OnApplicationPause(bool paused) override;
  void OnDestroy() override;

  std::shared_ptr<Prefs::Data> settings;

 protected:
  void SaveSettings();
};

}  // namespace ZozuVeradi
