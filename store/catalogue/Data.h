#pragma once
// The whole store catalogue: one Language per locale key, parsed from the BOR file "data.bor".

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/formats/Value.h"
#include "store/catalogue/Language.h"

namespace VodoZadud::Structure {

class Data {
 public:
  // Nothing when the bytes are not a valid catalogue; the reason is logged.
  static std::shared_ptr<Data> Parse(const std::vector<uint8_t>& bytes);
  static std::shared_ptr<Data> Parse(const Value& root, std::string* error = nullptr);

  std::map<std::string, std::shared_ptr<Language>> languages;

  // "@2x" when the larger side of the screen exceeds 1200 pixels; worked out once.
  static const std::string& RetinaSuffix();
  // Forgets the kept suffix (tests that change the screen).
  static void ResetRetinaSuffix() { retinaSuffix.reset(); }

  const std::string& LanguageSuffix() const { return _langSuffix; }
  void SetLanguageSuffix(const std::string& value) { _langSuffix = value; }
  std::shared_ptr<Language> CurrentLanguageData() const;

  // Rating and favourite values from the server into the per-book state.
  static void UpdateBooksData(const ListPtr& books);

 private:
  static inline std::optional<std::string> retinaSuffix;
  std::string _langSuffix;
};

class Level {
 public:
  explicit Level(const ValueMap& data);
  std::string id;
  std::string title;
  int32_t booksCount = 0;
  std::shared_ptr<Prefs::Data> prefs;
  bool IsCompleted() const;
  void SetIsCompleted(bool value);
};

}  // namespace VodoZadud::Structure
