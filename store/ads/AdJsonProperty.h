#pragma once
// The per-key source settings of the advertising controller.

#include <string>
#include <utility>
#include <vector>

namespace NuvoraCore::Advertising {

// An advertising key as the authoring tools pick it; "None" means no key.
struct AdvertisingInternalID {
    AdvertisingInternalID() = default;
    AdvertisingInternalID(std::string key) : keyName(std::move(key)) {}

    std::string keyName = "None";

private:
    // The tools' own index of the choice; nothing reads it at run time.
    [[maybe_unused]] int selectedId = 0;
};

// Where the document of one key comes from.
struct AdJsonProperty {
    AdvertisingInternalID jsonPropertyKey;
    // Document addresses; settings without a built-in value.
    std::string urlJsonIos;
    std::string urlJsonAndroid;
    // The packaged test document.
    std::string localPathName = "appsjson";
    // Also fetch the pictures of apps that are installed already.
    bool canDownloadInstalledApps = false;
};

// The keys the authoring tools offer.
struct AdvertisingKeysConfiguration {
    std::vector<std::string> adKeyNames = {"None"};
    const std::vector<std::string>& ADKeyNames() const { return adKeyNames; }
};

} // namespace NuvoraCore::Advertising
