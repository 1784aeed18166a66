#pragma once
// The records of one advertising document: the promoted apps of a key and their pictures. The
// document is untrusted JSON: entries that are not objects are skipped, and a field that is
// missing or of another kind keeps its default.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/formats/Value.h"

namespace NuvoraCore::Advertising {

enum class ImagePropertyType { banner = 0, icon = 1, iconbutton = 2 };

// "banner", "icon" or "iconbutton".
const char* ImagePropertyTypeName(ImagePropertyType type);

// One picture of a promoted app.
struct ImagesProperty {
    std::string imageType;
    std::string imagePath;
    bool version = false;
    std::string locale;
    std::string buttonText;
    std::string buttonmainColor;
    std::string buttonoutlineColor;
    // Set by the controller before the download; empty in downloaded documents.
    std::string localPathImage;
};

// One promoted app.
struct AdContainer {
    bool isActive = false;
    std::string appName;
    std::string appleid;
    std::string providerToken;
    std::string campaignToken;
    std::string urlscheme;
    std::string urlappstore;
    std::string urlandroid;
    // Shared, so that the local file names the controller fills in reach every holder.
    std::vector<std::shared_ptr<ImagesProperty>> images;
};

using AdContainerList = std::vector<std::shared_ptr<AdContainer>>;

// The root of a document.
struct AdvertisingProperty {
    AdContainerList adContainers;

    // The records of a decoded document; nothing when the root is not a map.
    static std::optional<AdvertisingProperty> FromValue(const Value& root);
    // The records of JSON text; nothing for malformed text or a root that is not an object.
    static std::optional<AdvertisingProperty> FromJson(std::string_view json);
    // The tree of every field, in declaration order.
    Value ToValue() const;
    // Compact JSON text of ToValue().
    std::string ToJson() const;
};

} // namespace NuvoraCore::Advertising
