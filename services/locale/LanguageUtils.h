#pragma once
// The five interface languages the store side knows, by two-letter code and English name.

#include <string>
#include <utility>
#include <vector>

class LanguageUtils {
 public:
  static inline const std::string DEFAULT_LANGUAGE_CODE = "en";
  static inline const std::string DEFAULT_LANGUAGE_NAME = "English";

  // Code -> name, in table order.
  static const std::vector<std::pair<std::string, std::string>>& languagesDictionary();

  // The name itself when it is one of the table's names (exact case), else "English".
  static std::string ConvertLanguageToName(const std::string& languageName);
  // The code of that name, else "en"; codes are not names ("ru" gives "en").
  static std::string ConvertLanguageToCode(const std::string& languageName);
  // The device's system language as an English name ("German").
  static std::string GetSystemLanguageName();
};
