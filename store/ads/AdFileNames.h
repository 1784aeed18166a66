#pragma once
// Local file names built from advertising names. Keys, app names, locales and picture types
// come from settings and downloaded documents, so each is checked before it becomes part of a
// file name: only ASCII letters, digits, space, '-', '_' and '.', no "..", at most MaxNameLength
// bytes, not empty. That keeps every name inside its folder and every file name within the
// file system's limit.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace NuvoraCore::Advertising {

struct ImagesProperty;

class AdFileNames {
public:
    static constexpr std::size_t MaxNameLength = 48;

    static bool IsSafeName(std::string_view name);

    // The persistent data folder + "/ad" + key + "_Version_" + "True"/"False" + "_" + locale
    // + "_" + appName + "_" + imageType + ".png"; nothing (and a logged error naming the part)
    // when one of the names is unsafe.
    static std::optional<std::string> LocalImagePath(const std::string& key,
                                                     const ImagesProperty& image,
                                                     const std::string& appName);
};

} // namespace NuvoraCore::Advertising
