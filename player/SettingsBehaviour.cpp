/*
 * Loads the settings store that belongs to a book and writes it back on pause, unload and
 * destruction. Read and save errors are logged rather than passed on, so after a failed load
 * settings is null and saving does nothing.
 */
#include "player/SettingsBehaviour.h"

#include <exception>

#include "engine/core/Log.h"

namespace ZozuVeradi {

std::string SettingsBehaviour::StoreIdFor(const MapPtr& bookData) {
  if (bookData) {
    const Value uuid = bookData->Get("uuid");
    // A uuid of "abc" gives "app-abc"; a missing, empty or non-text one gives the default id.
    if (uuid.IsString() && !uuid.AsString().empty()) return "app-" + uuid.ToStdString();
  }
  return kDefaultStoreId;
}

void SettingsBehaviour::LoadSettings(const MapPtr& bookData) {
  // Saves the previous book's settings before the pointer to them is replaced.
  UnloadSettings();
  const std::string id = StoreIdFor(bookData);
  try {
    // A uuid that cannot name a store file falls back to the player's own store.
    if (id != kDefaultStoreId && Prefs::IsValidId(id)) settings = Prefs::Load(id, false);
    // Also reached when the book's own store loads as null.
    if (!settings) settings = Prefs::Load(kDefaultStoreId, false);
  } catch (const std::exception& e) {
    Engine::Log::Error(std::string("Player settings cannot be read: ") + e.what());
    settings = nullptr;
  }
}

void SettingsBehaviour::Initialize() {
  // Loaded before the base class initializes, so settings are already in place for whatever that
  // step runs.
  LoadSettings(data);
  BaseBehaviour::Initialize();
}

void SettingsBehaviour::SaveSettings() {
  if (!settings) return;
  try {
    settings->Save();
  } catch (const std::exception& e) {
    Engine::Log::Error(std::string("Player settings cannot be saved: ") + e.what());
  }
}

void SettingsBehaviour::UnloadSettings() {
  SaveSettings();
  settings = nullptr;
}

void SettingsBehaviour::OnApplicationPause(bool paused) {
  if (paused) SaveSettings();
}

void SettingsBehaviour::OnDestroy() { SaveSettings(); }

}  // namespace ZozuVeradi
