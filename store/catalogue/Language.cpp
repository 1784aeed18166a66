/*
 * Builds one locale of the catalogue. Books come first because they fill the key index through
 * which trial pairs, collections and categories are then resolved. Those groups hold the same Book
 * objects as the locale, not copies. A repeated book key refuses the locale, while a group's
 * reference to an unknown book is just dropped.
 */
#include "store/catalogue/Language.h"

#include <set>

#include "foundation/formats/HashtableExtensions.h"
#include "services/prefs/UserPreferences.h"
#include "store/catalogue/Data.h"

namespace VodoZadud::Structure {

namespace {

std::string Text(const ValueMap& data, const char* key) {
  return HashtableExtensions::Get<std::string>(data, key, std::string());
}

// A list of keys; an element that is not a text is an empty slot.
std::vector<std::string> Keys(const ValueMap& data, const char* key) {
  std::vector<std::string> out;
  ListPtr list = HashtableExtensions::Get<ListPtr>(data, key, nullptr);
  if (!list) return out;
  out.reserve(list->size());
  for (const Value& v : *list) out.push_back(v.IsString() ? v.ToStdString() : std::string());
  return out;
}

// MapOf returns a reference, so the empty map must outlive the call; a local one would leave the
// caller with a dangling reference.
const ValueMap kEmpty;

// An element that is not a map reads as an empty map (every field at its default).
const ValueMap& MapOf(const Value& v) { return v.IsMap() ? *v.AsMap() : kEmpty; }

}  // namespace

// Only the keys of the books are read here. The Book objects are added later by FillCollection,
// since the constructor has no access to the locale.
Collection::Collection(const ValueMap& data) {
  key = Text(data, "key");
  title = Text(data, "title");
  description = Text(data, "description");
  visible = HashtableExtensions::Get<bool>(data, "visible", false);
  coverVersion = HashtableExtensions::Get<int32_t>(data, "images_version", 0);
  type = Book::TypeOf(data.Get("book_type"), true);
  booksID = Keys(data, "books");
}

// The "collection-" part keeps the image apart from the cover of a book with the same key:
// "/covers/en/collection-fox.jpg" beside "/covers/en/fox.jpg".
std::string Collection::CoverPath() const {
  return "/covers/" + UserPreferences::Instance()->Language() + "/collection-" + key +
         Data::RetinaSuffix() + ".jpg";
}

Category::Category(const ValueMap& data) {
  title = Text(data, "title");
  type = Book::TypeOf(data.Get("book_type"), true);
  booksID = Keys(data, "books");
}

Help::Help(const ValueMap& data) {
  title = Text(data, "question");
  description = Text(data, "answer");
}

std::shared_ptr<Language> Language::Create(const ValueMap& data, std::string* error) {
  std::shared_ptr<Language> lang(new Language());
  // In a session numbered 1 or less, all books are stored as not new. In later sessions nothing is
  // written, so a book that joins the catalogue then has no stored value and reads as new.
  const int32_t session = UserPreferences::Instance()->Session();
  ListPtr books = HashtableExtensions::Get<ListPtr>(data, "books", nullptr);
  if (books && !books->empty()) {
    std::vector<std::shared_ptr<Book>> made;
    made.reserve(books->size());
    for (const Value& entry : *books) {
      auto book = std::make_shared<Book>(MapOf(entry));
      // Data::Parse makes the same test beforehand; this one keeps the rule for a direct call. It
      // returns before any book state is written.
      if (lang->booksCache.count(book->key)) {
        if (error) *error = "the book key \"" + book->key + "\" is listed twice";
        return nullptr;
      }
      // The locale owns its books and the link back is weak; a strong one would form a cycle and
      // neither would be freed.
      book->language = lang;
      lang->booksCache.emplace(book->key, book);
      made.push_back(std::move(book));
    }
    // Only once the locale is whole: a refused catalogue changes no user state.
    if (session <= 1)
      for (auto& book : made) book->SetIsNew(false);
    lang->books = std::move(made);
  }
  if (MapPtr trials = HashtableExtensions::Get<MapPtr>(data, "trialbooks", nullptr)) {
    for (const auto& [k, v] : *trials) {
      if (!k.IsString() || !v.IsString()) continue;
      std::string trial = k.ToStdString(), full = v.ToStdString();
      // A pair is kept only when both books are in this locale, so the lookups in
      // Book::GetTrialVersion and GetFullVersion find a book. "fox-lite" paired with "fox" is
      // dropped if "fox" is not listed.
      if (lang->booksCache.count(trial) && lang->booksCache.count(full))
        lang->trialBooks.emplace_back(std::move(trial), std::move(full));
    }
  }
  if (ListPtr list = HashtableExtensions::Get<ListPtr>(data, "collections", nullptr)) {
    // Created even for an empty list, so "no collections entry" and "an entry with nothing in it"
    // stay distinguishable. Categories and helps follow the same rule.
    lang->collections.emplace();
    for (const Value& entry : *list) {
      auto c = std::make_shared<Collection>(MapOf(entry));
      lang->FillCollection(*c);
      lang->collections->push_back(std::move(c));
    }
  }
  if (ListPtr list = HashtableExtensions::Get<ListPtr>(data, "categories", nullptr)) {
    lang->categories.emplace();
    for (const Value& entry : *list) {
      auto c = std::make_shared<Category>(MapOf(entry));
      lang->FillCategory(*c);
      lang->categories->push_back(std::move(c));
    }
  }
  if (ListPtr list = HashtableExtensions::Get<ListPtr>(data, "faq", nullptr)) {
    lang->helps.emplace();
    for (const Value& entry : *list) lang->helps->push_back(std::make_shared<Help>(MapOf(entry)));
  }
  // One save at the end covers all the books marked above; a refused locale returns before
  // reaching it.
  UserPreferences::Instance()->Save();
  return lang;
}

std::shared_ptr<Book> Language::Find(const std::string& key) const {
  auto it = booksCache.find(key);
  return it == booksCache.end() ? nullptr : it->second;
}

void Language::FillBooks(const std::vector<std::string>& ids,
                         std::vector<std::shared_ptr<Book>>& out) const {
  // With no keys `out` is left as it is, not cleared.
  if (ids.empty()) return;
  out.clear();
  // The result follows the order of the keys and skips unknown ones: "owl", "x", "fox" gives owl
  // and fox when "x" is not in the locale. A key listed twice gives the same book twice.
  for (const std::string& id : ids)
    if (auto book = Find(id)) out.push_back(std::move(book));
}

void Language::FillCollection(Collection& collection) const { FillBooks(collection.booksID, collection.books); }

void Language::FillCategory(Category& category) const { FillBooks(category.booksID, category.books); }

}  // namespace VodoZadud::Structure
