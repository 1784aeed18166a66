#pragma once

#include <memory>
#include <string>
#include <vector>

#include "store/ads/AdvertisingProperty.h"

namespace NuvoraCore::Advertising {

class ImagesPropertyExtension {
public:
    // The first picture of the type's name and the locale (both exact); none, with the error
    // "Invalid image type: " + type name logged, when there is no such picture.
    static std::shared_ptr<ImagesProperty> GetImagePropByType(
        const std::vector<std::shared_ptr<ImagesProperty>>& properties, ImagePropertyType type,
        const std::string& locale);
};

} // namespace NuvoraCore::Advertising
