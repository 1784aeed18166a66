/*
 * Turns a language name into a locale code by exact, case-sensitive lookup: "German" gives "de",
 * while "german" or "French" falls back to "en".
 */
#include "store/ads/LanguageCodeValue.h"

namespace NuvoraCore::Advertising {

const std::map<std::string, std::string> LanguageCodeValue::languagesDictionary = {
    {"English", "en"}, {"Russian", "ru"}, {"German", "de"}, {"Italian", "it"}, {"Spanish", "es"},
};

std::string LanguageCodeValue::GetCurrentLanguageCode(const std::string& language) {
    auto it = languagesDictionary.find(language);
    return it != languagesDictionary.end() ? it->second : DefaultLanguageCode;
}

} // namespace NuvoraCore::Advertising
