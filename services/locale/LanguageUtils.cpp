/*
 * Maps English language names to two-letter codes through one fixed table, with English as the
 * fallback.
 */
#include "services/locale/LanguageUtils.h"

#include "engine/platform/DeviceInfo.h"

const std::vector<std::pair<std::string, std::string>>& LanguageUtils::languagesDictionary() {
  static const std::vector<std::pair<std::string, std::string>> table = {
      {"en", "English"}, {"ru", "Russian"}, {"de", "German"}, {"it", "Italian"}, {"es", "Spanish"}};
  return table;
}

std::string LanguageUtils::ConvertLanguageToName(const std::string& languageName) {
  for (const auto& [code, name] : languagesDictionary())
    if (name == languageName) return name;
  return DEFAULT_LANGUAGE_NAME;
}

// The match is exact: "German" gives "de", while "german" and "French" both give "en".
std::string LanguageUtils::ConvertLanguageToCode(const std::string& languageName) {
  for (const auto& [code, name] : languagesDictionary())
    if (name == languageName) return code;
  return DEFAULT_LANGUAGE_CODE;
}

// The platform's name is passed on unchecked, so it may be one the table lacks.
std::string LanguageUtils::GetSystemLanguageName() { return Engine::DeviceInfo::systemLanguage(); }
