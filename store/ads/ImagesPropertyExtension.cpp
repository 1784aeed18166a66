/*
 * Finds a picture by linear search, so list order decides between duplicates. The result shares
 * its record with the list: a change made through it shows there too.
 */
#include "store/ads/ImagesPropertyExtension.h"

#include "engine/core/Log.h"

namespace NuvoraCore::Advertising {

std::shared_ptr<ImagesProperty> ImagesPropertyExtension::GetImagePropByType(
    const std::vector<std::shared_ptr<ImagesProperty>>& properties, ImagePropertyType type,
    const std::string& locale) {
    const std::string name = ImagePropertyTypeName(type);
    for (const auto& image : properties)
        if (image && image->imageType == name && image->locale == locale)
            return image;
    // A missing locale logs this same text.
    Engine::Log::Error("Invalid image type: " + name);
    return nullptr;
}

} // namespace NuvoraCore::Advertising
