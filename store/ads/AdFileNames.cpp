/*
 * Decides which advertising names may become part of a file name and builds the local picture path
 * from them. LocalImagePath passes each of its four names through IsSafeName first and gives no
 * path if one fails. Refused names are logged in a shortened, printable form.
 */
#include "store/ads/AdFileNames.h"

#include "engine/core/Log.h"
#include "engine/io/Folders.h"
#include "store/ads/AdvertisingProperty.h"

namespace NuvoraCore::Advertising {
namespace {

bool SafeChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           c == ' ' || c == '-' || c == '_' || c == '.';
}

// A name as a log shows it: printable ASCII only, cut short.
std::string Shown(std::string_view name) {
    std::string out;
    for (char c : name.substr(0, 64))
        out += (c >= 0x20 && c < 0x7f) ? c : '?';
    if (name.size() > 64)
        out += "...";
    return out;
}

} // namespace

// Length is checked first, then "..", then each character. A name of 48 bytes passes and one of 49
// does not; "v1.2" passes, "a..b" and "a/b" do not. Letters outside ASCII are refused as well,
// since their bytes fall outside the allowed ranges.
bool AdFileNames::IsSafeName(std::string_view name) {
    if (name.empty() || name.size() > MaxNameLength)
        return false;
    if (name.find("..") != std::string_view::npos)
        return false;
    for (char c : name)
        if (!SafeChar(c))
            return false;
    return true;
}

std::optional<std::string> AdFileNames::LocalImagePath(const std::string& key,
                                                       const ImagesProperty& image,
                                                       const std::string& appName) {
    const std::pair<const char*, const std::string*> parts[] = {
        {"advertising key", &key},
        {"locale", &image.locale},
        {"app name", &appName},
        {"image type", &image.imageType},
    };
    // Stops at the first unsafe name, so the log names one part even when several are bad.
    for (const auto& [what, name] : parts) {
        if (!IsSafeName(*name)) {
            Engine::Log::Error(std::string("advertising: refused ") + what + " \"" +
                               Shown(*name) + "\" as part of a file name");
            return std::nullopt;
        }
    }
    // Key "main", version true, locale "en", app "Puzzle" and type "icon" give
    // "/admain_Version_True_en_Puzzle_icon.png" below the data folder. Changing this pattern makes
    // pictures already on disk unfindable under their new names.
    return Engine::Folders::persistentDataPath() + "/ad" + key + "_Version_" +
           (image.version ? "True" : "False") + "_" + image.locale + "_" + appName + "_" +
           image.imageType + ".png";
}

} // namespace NuvoraCore::Advertising
