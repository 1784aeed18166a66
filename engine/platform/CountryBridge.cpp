/*
 * Derives a country code from the locale environment variables, taking the first that names a
 * two-letter region and falling back to the message locale.
 */
#include "engine/platform/CountryBridge.h"

#include "engine/platform/DeviceInfo.h"

#include <cctype>
#include <cstdlib>

namespace Engine {

std::string DesktopCountryBridge::RegionOfLocale(const std::string& locale) {
    // Codeset and modifier go first: "de_at.UTF-8" becomes "de_at", the separator is at 2, and
    // "at" is returned as "AT".
    std::string l = locale.substr(0, locale.find_first_of(".@"));
    std::size_t sep = l.find_first_of("_-");
    if (sep == std::string::npos)
        return {};
    std::string region = l.substr(sep + 1);
    // Longer or numeric regions, such as "419" in "es_419", count as unknown.
    if (region.size() != 2 || !std::isalpha(static_cast<unsigned char>(region[0])) ||
        !std::isalpha(static_cast<unsigned char>(region[1])))
        return {};
    for (char& c : region)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return region;
}

std::string DesktopCountryBridge::GetCountryCode() {
    // The country follows the formats locale more than the message language.
    for (const char* name : {"LC_ALL", "LC_ADDRESS", "LANG"}) {
        if (const char* v = std::getenv(name); v && *v) {
            // A value without a region, such as "C", does not end the search.
            std::string region = RegionOfLocale(v);
            if (!region.empty())
                return region;
        }
    }
    return RegionOfLocale(DeviceInfo::LocaleFromEnvironment());
}

} // namespace Engine
