/*
 * Builds a book from one catalogue map and reads and writes what the user has done with it. The
 * constructor fills the fields and works out the screenshot paths. The state methods keep nothing
 * in the object: a getter asks the preference store and supplies its own default, and a setter
 * writes there, in some cases adding a time, an event or an analytics message. The trial and
 * full-version questions go through the weak link to the owning locale, so they can find a pair
 * only once Language::Create has set that link and while the locale is alive.
 */
#include "store/catalogue/Book.h"

#include <algorithm>

#include "foundation/formats/HashtableExtensions.h"
#include "services/analytics/AnalyticsManager.h"
#include "services/prefs/UserPreferences.h"
#include "store/catalogue/Data.h"
#include "store/catalogue/Language.h"

namespace VodoZadud::Structure {

namespace {

std::string Text(const ValueMap& data, const char* key) {
  return HashtableExtensions::Get<std::string>(data, key, std::string());
}

int32_t Int(const ValueMap& data, const char* key, int32_t def = 0) {
  return HashtableExtensions::Get<int32_t>(data, key, def);
}

std::string InterfaceLanguage() { return UserPreferences::Instance()->Language(); }

void SendAnalytics(const std::string& name, const char* param, const Value& value) {
  AnalyticsManager::Instance()->SendEvent(name, Value::Map({param, value}).AsMap());
}

}  // namespace

// The match is exact, including case. "all" without `allowAll` ends as Undefined, which is what a
// book entry gets, since the constructor passes false.
Book::Type Book::TypeOf(const Value& text, bool allowAll) {
  if (!text.IsString()) return Type::Undefined;
  const std::string_view t = text.AsString();
  if (t == "3d_book") return Type::Book3D;
  if (t == "2d_book") return Type::Book2D;
  if (t == "interactive_cartoon") return Type::InteractiveCartoon;
  if (t == "audiobook") return Type::AudioBook;
  if (t == "all" && allowAll) return Type::AllBooks;
  return Type::Undefined;
}

Book::Book(const ValueMap& data) {
  key = Text(data, "key");
  title = Text(data, "title");
  // A negative count becomes 0 here, so the conversions to size_t below never turn it into a huge
  // reservation; -3 gives a book with no screens.
  screensCount = std::max(0, Int(data, "screens_count"));
  imagesVersion = Int(data, "images_version");
  version = Int(data, "version");
  description = Text(data, "description");
  author = Text(data, "author");
  keywords = Text(data, "keywords");
  type = TypeOf(data.Get("type"), false);
  if (screensCount > 0) {
    // The language is read once, so the screen paths stay in the language that was set when the
    // book was built.
    const std::string lang = InterfaceLanguage();
    const std::string& suffix = Data::RetinaSuffix();
    screens.reserve(static_cast<size_t>(screensCount));
    screensLite.reserve(static_cast<size_t>(screensCount));
    for (int32_t i = 0; i < screensCount; ++i) {
      const std::string n = std::to_string(i);
      screens.push_back("/screens/" + lang + "/" + key + "-" + n + suffix + ".jpg");
      screensLite.push_back("/screens/" + lang + "/thumb-" + key + "-" + n + suffix + ".jpg");
    }
  }
}

// Built anew at each call, so unlike the screen paths it follows a later change of language.
std::string Book::CoverPath() const {
  return "/covers/" + InterfaceLanguage() + "/" + key + Data::RetinaSuffix() + ".jpg";
}

Prefs::Data& Book::BookPrefs() {
  UserPreferences* user = UserPreferences::Instance();
  // Init has to come before `bookPrefs` is dereferenced on the next line.
  user->Init();
  return *user->bookPrefs;
}

// The larger of the book's own value and its trial's: 0.2 for the book and 0.6 for the trial give
// 0.6. A value just stored can therefore read back higher.
float Book::DownloadProgress() const {
  float own = BookPrefs().Get<float>(K("book-download-progress-"), 0.0f);
  // The trial's own stored value only: pairs that name each other must not loop.
  if (auto trial = GetTrialVersion())
    own = std::max(own, BookPrefs().Get<float>("book-download-progress-" + trial->key, 0.0f));
  return own;
}

void Book::SetDownloadProgress(float value) {
  BookPrefs().Set(K("book-download-progress-"), Value(value));
  // Listeners get the value just stored for this book, not the maximum that DownloadProgress would
  // return.
  OnBookDownloadProgress.Raise(value);
}

bool Book::IsLowQuality() const { return BookPrefs().Get<bool>(K("is-lowres-"), false); }

void Book::SetIsLowQuality(bool value) {
  if (value != IsLowQuality()) BookPrefs().Set(K("is-lowres-"), Value(value));
}

float Book::Rate() const { return BookPrefs().Get<float>(K("book-rate-"), 0.0f); }

// -1 stands for "not rated yet", which keeps it apart from a stored rating of 0.
float Book::UserRate() const { return BookPrefs().Get<float>(K("book-user-rate-"), -1.0f); }

// An unchanged rating returns early, so it neither moves the rating time nor reaches analytics and
// RateBook again.
void Book::SetUserRate(float value) {
  if (value == UserRate()) return;
  BookPrefs().Set(K("book-user-rate-"), Value(value));
  BookPrefs().Set(K("book-user-rate-time-"), Value(UserPreferences::UnixTimeNow()));
  SendAnalytics("book/rate", "rate", Value(value));
  UserPreferences::Instance()->RateBook(key, static_cast<int32_t>(value));
}

bool Book::IsReadBook() const { return BookPrefs().Get<bool>(K("is-read-"), false); }

// There is no test for an unchanged value, so each call moves the time and ReadTime tells of the
// latest call, not the first.
void Book::SetIsReadBook(bool) {
  BookPrefs().Set(K("is-read-"), Value(true));
  BookPrefs().Set(K("read-time-"), Value(UserPreferences::UnixTimeNow()));
}

int32_t Book::ReadTime() const { return BookPrefs().Get<int32_t>(K("read-time-"), 0); }

bool Book::IsLiked() const { return BookPrefs().Get<bool>(K("is-liked-"), false); }

// The state is written before `setFavorite` and the event run, so a listener that asks IsLiked
// sees the new value. Taking a like back also stamps "liked-time-".
void Book::SetIsLiked(bool value) {
  if (value == IsLiked()) return;
  BookPrefs().Set(K("is-liked-"), Value(value));
  BookPrefs().Set(K("liked-time-"), Value(UserPreferences::UnixTimeNow()));
  if (setFavorite) setFavorite(key, value);
  onLikeChange.Raise();
  SendAnalytics("book/favorite", "favorite", Value(value));
}

int32_t Book::LikedTime() const { return BookPrefs().Get<int32_t>(K("liked-time-"), 0); }

// With nothing stored the answer is the catalogue's own version, so IsUpdated is false for a book
// that has no recorded download. Stored 3 against catalogue 4 makes IsUpdated true.
int32_t Book::DownloadedVersion() const { return BookPrefs().Get<int32_t>(K("book-version-"), version); }

void Book::SetDownloadedVersion(int32_t value) {
  BookPrefs().Set(K("book-version-"), Value(value));
  BookPrefs().Set(K("book-download-time-"), Value(UserPreferences::UnixTimeNow()));
}

int32_t Book::DownloadedTime() const { return BookPrefs().Get<int32_t>(K("book-download-time-"), 0); }

bool Book::IsUpdated() const { return DownloadedVersion() != version; }

// A book without a stored value counts as new; Language::Create writes false for the books of a
// first session.
bool Book::IsNew() const { return BookPrefs().Get<bool>(K("book-is-new-"), true); }

void Book::SetIsNew(bool value) {
  if (value != IsNew()) BookPrefs().Set(K("book-is-new-"), Value(value));
}

int32_t Book::ReadsCount() const { return BookPrefs().Get<int32_t>(K("book-reads-count-"), 0); }

void Book::SetReadsCount(int32_t value) { BookPrefs().Set(K("book-reads-count-"), Value(value)); }

// Records the page as well as counting: with pages 1 and 2 stored, page 2 returns 2 and writes
// nothing, while page 5 stores 1, 2, 5 and returns 3.
int32_t Book::GetReadPagesCount(int32_t page) {
  const std::string k = K("book-savedPages-");
  ListPtr stored = BookPrefs().Get<ListPtr>(k, nullptr);
  auto pages = std::make_shared<ValueList>();
  // The new page goes into a copy, so the list obtained from the store is not edited in place and
  // the change arrives through Set.
  if (stored) *pages = *stored;
  const bool seen = std::any_of(pages->begin(), pages->end(), [&](const Value& v) {
    return v.IsInteger() && v.ToInt64() == page;
  });
  if (!seen) {
    pages->push_back(Value(page));
    BookPrefs().Set(k, Value(pages));
  }
  return static_cast<int32_t>(pages->size());
}

// A pair holds the trial's key first and the full book's key second. Here this book is looked for
// as the full one; IsTrial and GetFullVersion look for it as the trial.
bool Book::HasTrial() const {
  auto lang = language.lock();
  if (!lang) return false;
  for (const auto& [trial, full] : lang->trialBooks)
    if (full == key) return true;
  return false;
}

// If several trials name the same full book, the first pair in the list wins.
std::shared_ptr<Book> Book::GetTrialVersion() const {
  auto lang = language.lock();
  if (!lang) return nullptr;
  for (const auto& [trial, full] : lang->trialBooks)
    if (full == key) return lang->Find(trial);
  return nullptr;
}

bool Book::IsTrial() const {
  auto lang = language.lock();
  if (!lang) return false;
  for (const auto& [trial, full] : lang->trialBooks)
    if (trial == key) return true;
  return false;
}

std::shared_ptr<Book> Book::GetFullVersion() const {
  auto lang = language.lock();
  if (!lang) return nullptr;
  for (const auto& [trial, full] : lang->trialBooks)
    if (trial == key) return lang->Find(full);
  return nullptr;
}

}  // namespace VodoZadud::Structure
