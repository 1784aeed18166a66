#pragma once
// The catalogue of one locale: books (indexed by key), trial pairs, collections, categories
// and the question-and-answer entries.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/formats/Value.h"
#include "store/catalogue/Book.h"

namespace VodoZadud::Structure {

class Collection {
 public:
  explicit Collection(const ValueMap& data);
  std::string key;
  std::string title;
  std::vector<std::string> booksID;
  std::string description;
  Book::Type type = Book::Type::Undefined;
  int32_t coverVersion = 0;
  std::vector<std::shared_ptr<Book>> books;
  bool visible = false;
  std::string CoverPath() const;
};

class Category {
 public:
  Category() = default;
  explicit Category(const ValueMap& data);
  std::string title;
  Book::Type type = Book::Type::Undefined;
  std::vector<std::string> booksID;
  std::vector<std::shared_ptr<Book>> books;
};

class Help {
 public:
  explicit Help(const ValueMap& data);
  std::string title;
  std::string description;
};

class Language : public std::enable_shared_from_this<Language> {
 public:
  // Builds the locale; nothing when it lists a book key twice (`error` says which).
  static std::shared_ptr<Language> Create(const ValueMap& data, std::string* error = nullptr);

  // Absent lists stay absent.
  std::optional<std::vector<std::shared_ptr<Book>>> books;
  std::optional<std::vector<std::shared_ptr<Collection>>> collections;
  std::optional<std::vector<std::shared_ptr<Category>>> categories;
  std::map<std::string, std::shared_ptr<Book>> booksCache;
  std::vector<std::pair<std::string, std::string>> trialBooks;  // trial key -> full key, in order
  std::optional<std::vector<std::shared_ptr<Help>>> helps;

  void FillCollection(Collection& collection) const;
  void FillCategory(Category& category) const;
  std::shared_ptr<Book> Find(const std::string& key) const;

 private:
  Language() = default;
  void FillBooks(const std::vector<std::string>& ids, std::vector<std::shared_ptr<Book>>& out) const;
};

}  // namespace VodoZadud::Structure
