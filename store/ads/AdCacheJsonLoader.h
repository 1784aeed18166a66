#pragma once
// The last downloaded advertising document of every key, kept as a BOR file so that the
// promotion also works offline.

#include <functional>
#include <optional>
#include <string>

#include "engine/core/Behaviour.h"
#include "store/ads/AdvertisingProperty.h"

namespace NuvoraCore::Advertising {

class AdCacheJsonLoader : public Engine::Behaviour {
public:
    // The persistent data folder + "/files".
    static std::string DataPath();
    // DataPath() + "/Advertising/" + key + "_advertisingData.bor", creating the folder when it
    // is missing. Empty (and a logged error) for a key that is not a safe name.
    static std::string GetTemporaryCachePathByPlatform(const std::string& key);

    // Replaces the key's cache file atomically; false (logged) when nothing was written.
    bool SaveDataInCacheFile(const std::string& key, const AdvertisingProperty& storeData);
    // Hands the cached document of the key, or nothing, to onUpdate before returning. A missing,
    // empty, malformed or foreign file gives nothing.
    void LoadLocalAdvertisingData(
        const std::string& key,
        const std::function<void(const std::optional<AdvertisingProperty>&)>& onUpdate);

    static void CreateDirectory(const std::string& path);
};

} // namespace NuvoraCore::Advertising
