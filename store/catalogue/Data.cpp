/*
 * Turns catalogue bytes into a Data object holding its locales, or into nothing. The byte form of
 * Parse decodes and logs a refusal, while the Value form checks and builds, handing the reason to
 * its caller. Parse chooses no locale: SetLanguageSuffix does that, and CurrentLanguageData looks
 * up the key it kept. UpdateBooksData and Level work apart from parsing, on preference stores; the
 * first writes the entries that Book's getters read.
 */
#include "store/catalogue/Data.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/platform/DeviceInfo.h"
#include "foundation/formats/BOR.h"
#include "foundation/formats/HashtableExtensions.h"
#include "services/prefs/UserPreferences.h"

namespace VodoZadud::Structure {

std::shared_ptr<Data> Data::Parse(const std::vector<uint8_t>& bytes) {
  Value root;
  // A decoding exception becomes a log line and a null result, so callers have one kind of failure
  // to handle.
  try {
    root = BOR::Decode(bytes);
  } catch (const std::exception& e) {
    Engine::Log::Error(std::string("catalogue refused: ") + e.what());
    return nullptr;
  }
  std::string error;
  auto data = Parse(root, &error);
  if (!data) Engine::Log::Error("catalogue refused: " + error);
  return data;
}

std::shared_ptr<Data> Data::Parse(const Value& root, std::string* error) {
  auto fail = [&](std::string why) -> std::shared_ptr<Data> {
    if (error) *error = std::move(why);
    return nullptr;
  };
  if (!root.IsMap()) return fail("the root is not a map");
  Value locales = root.AsMap()->Get("locales");
  if (!locales.IsMap()) return fail("no \"locales\" map");
  // Every locale is checked before any is built, so a refused catalogue changes no user state.
  for (const auto& [k, v] : *locales.AsMap()) {
    if (!k.IsString() || !v.IsMap()) return fail("a locale entry is not a text key with a map");
    ListPtr books = HashtableExtensions::Get<ListPtr>(*v.AsMap(), "books", nullptr);
    // A locale without a book list is accepted and simply has no books.
    if (!books) continue;
    std::vector<std::string> keys;
    for (const Value& b : *books)
      keys.push_back(b.IsMap() ? HashtableExtensions::Get<std::string>(*b.AsMap(), "key", std::string())
                               : std::string());
    // Sorting brings equal keys together: "fox", "owl", "fox" becomes "fox", "fox", "owl" and is
    // refused. An entry without a key counts as an empty text, as it does when the books are
    // built, so one such entry passes and two do not.
    std::sort(keys.begin(), keys.end());
    auto dup = std::adjacent_find(keys.begin(), keys.end());
    if (dup != keys.end())
      return fail("locale \"" + k.ToStdString() + "\" lists the book key \"" + *dup + "\" twice");
  }
  auto data = std::make_shared<Data>();
  for (const auto& [k, v] : *locales.AsMap()) {
    std::string why;
    auto lang = Language::Create(*v.AsMap(), &why);
    // One locale that cannot be built refuses the whole catalogue; no partial Data is returned.
    if (!lang) return fail(why);
    data->languages[k.ToStdString()] = std::move(lang);
  }
  return data;
}

const std::string& Data::RetinaSuffix() {
  if (!retinaSuffix) {
    // Taking the larger side gives the same answer in portrait and landscape. Exactly 1200 still
    // gets no suffix.
    const int larger = std::max(Engine::DeviceInfo::screenWidth(), Engine::DeviceInfo::screenHeight());
    retinaSuffix = larger > 1200 ? "@2x" : "";
  }
  return *retinaSuffix;
}

// Null when the catalogue has no locale under the chosen key, so callers must test the result.
std::shared_ptr<Language> Data::CurrentLanguageData() const {
  auto it = languages.find(_langSuffix);
  return it == languages.end() ? nullptr : it->second;
}

// Writes to the store directly instead of through Book's setters, so server values set no times,
// raise no book events and are not sent back. The prefixes must stay equal to those in Book.
void Data::UpdateBooksData(const ListPtr& books) {
  if (!books || books->empty()) return;
  Prefs::Data& store = Book::BookPrefs();
  for (const Value& entry : *books) {
    if (!entry.IsMap()) continue;
    const ValueMap& m = *entry.AsMap();
    const std::string key = HashtableExtensions::Get<std::string>(m, "key", std::string());
    if (key.empty()) continue;
    // Only fields present in the entry are written; an entry with just "rate" leaves the user's
    // rating and like alone.
    if (m.Contains("rate")) store.Set("book-rate-" + key, Value(HashtableExtensions::GetFloat(m, "rate", 0.0f)));
    if (m.Contains("user_rate"))
      store.Set("book-user-rate-" + key,
                Value(static_cast<float>(HashtableExtensions::Get<int32_t>(m, "user_rate", -1))));
    if (m.Contains("favorite"))
      store.Set("is-liked-" + key, Value(HashtableExtensions::Get<bool>(m, "favorite", false)));
  }
}

Level::Level(const ValueMap& data) {
  id = HashtableExtensions::Get<std::string>(data, "id", std::string());
  title = HashtableExtensions::Get<std::string>(data, "title", std::string());
  booksCount = HashtableExtensions::Get<int32_t>(data, "books_count", 0);
}

bool Level::IsCompleted() const { return prefs && prefs->Get<bool>("is-level-complete-" + id, false); }

// Without a store nothing is recorded. An unchanged value leaves the completion time as it was.
void Level::SetIsCompleted(bool value) {
  if (!prefs || value == IsCompleted()) return;
  prefs->Set("is-level-complete-" + id, Value(value));
  prefs->Set("level-complete-time-" + id, Value(UserPreferences::UnixTimeNow()));
}

}  // namespace VodoZadud::Structure
