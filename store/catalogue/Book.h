#pragma once
// One book of the store catalogue. The catalogue fields are fixed once built; the user's state
// of the book (progress, rating, likes, reads) lives in the shared "user-book-prefs" store
// under prefix + key, so every Book object with the same key sees the same state.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "foundation/formats/Value.h"
#include "foundation/prefs/Prefs.h"

namespace VodoZadud::Structure {

class Language;

class Book {
 public:
  enum class Type : int32_t {
    Book3D = 0,
    Book2D = 1,
    InteractiveCartoon = 2,
    AllBooks = 3,
    AudioBook = 4,
    Undefined = 5,
  };
  // The data text of a type; "all" only where `allowAll` (collections and categories).
  static Type TypeOf(const Value& text, bool allowAll);

  explicit Book(const ValueMap& data);

  std::string key;
  std::string title;
  std::string description;
  int32_t screensCount = 0;
  Type type = Type::Undefined;
  std::string author;
  std::string keywords;
  int32_t version = 0;
  int32_t imagesVersion = 0;
  Engine::Event<float> OnBookDownloadProgress;
  Engine::Event<> onLikeChange;
  // The owning locale; empty for a book made outside a catalogue.
  std::weak_ptr<Language> language;
  std::vector<std::string> screens;
  std::vector<std::string> screensLite;

  std::string CoverPath() const;

  // Per-book state.
  float DownloadProgress() const;
  void SetDownloadProgress(float value);
  bool IsLowQuality() const;
  void SetIsLowQuality(bool value);
  float Rate() const;
  float UserRate() const;
  void SetUserRate(float value);
  bool IsReadBook() const;
  // Records the book as read whatever the value.
  void SetIsReadBook(bool value);
  int32_t ReadTime() const;
  bool IsLiked() const;
  void SetIsLiked(bool value);
  int32_t LikedTime() const;
  int32_t DownloadedVersion() const;
  void SetDownloadedVersion(int32_t value);
  int32_t DownloadedTime() const;
  bool IsUpdated() const;
  bool IsNew() const;
  void SetIsNew(bool value);
  int32_t ReadsCount() const;
  void SetReadsCount(int32_t value);
  int32_t GetReadPagesCount(int32_t page);

  bool HasTrial() const;
  std::shared_ptr<Book> GetTrialVersion() const;
  bool IsTrial() const;
  // The full book of a listed trial; nothing for a book that is not a trial (callers use the
  // book itself then).
  std::shared_ptr<Book> GetFullVersion() const;

  // The store "user-book-prefs" of the current user preferences.
  static Prefs::Data& BookPrefs();

  // Sends "book/favorite" to the store server; the integrator points it at the store-server
  // client's SetFavorite (key, value, no callback). Unset: nothing is sent.
  static inline std::function<void(const std::string& key, bool favorite)> setFavorite;

 private:
  std::string K(const char* prefix) const { return prefix + key; }
};

}  // namespace VodoZadud::Structure
