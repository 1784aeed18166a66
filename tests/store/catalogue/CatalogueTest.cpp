/*
 * Checks how catalogue bytes become languages, books, collections and levels, and how per-book
 * state is kept apart from them. Most inputs are built as Value trees, encoded and handed to
 * Data::Parse, so the tests pass through the same decoding as a downloaded file. Parsing is all or
 * nothing: one broken rule yields null and leaves book state alone. State such as progress, likes
 * and ratings belongs to the book's key, so two Book objects with the same key see the same
 * values.
 */
#include <gtest/gtest.h>

#include "engine/core/LogCapture.h"
#include "engine/io/Files.h"
#include "foundation/formats/BOR.h"
#include "store/catalogue/Data.h"
#include "tests/store/StoreFixture.h"

namespace {

using VodoZadud::Structure::Book;
using VodoZadud::Structure::Data;
using StoreTest::CatalogueBytes;

class CatalogueTest : public StoreTest::StoreFixture {
 protected:
  std::shared_ptr<Data> ParseValue(const Value& v) { return Data::Parse(BOR::Encode(v)); }
};

// Wraps one locale as a complete catalogue under "en". Value::Map takes its entries as a flat list
// of alternating keys and values.
Value LocaleWith(Value locale) { return Value::Map({"locales", Value::Map({"en", locale})}); }

// Each case has to give null and log both the general refusal and a word that points to the cause,
// such as the repeated key itself.
TEST_F(CatalogueTest, RefusesCataloguesThatBreakTheRulesWhole) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* reason;
  };
  // The first locale is valid and the repeated "b" has "c" in between, so the check must cover
  // every locale and compare more than neighbouring books.
  auto dupInSecondLocale = Value::Map({"locales", Value::Map({
      "de", Value::Map({"books", Value::List({Value::Map({"key", "a"})})}),
      "en", Value::Map({"books", Value::List({Value::Map({"key", "b"}), Value::Map({"key", "c"}),
                                              Value::Map({"key", "b"})})})})});
  std::vector<Case> cases = {
      {"not a map", BOR::Encode(Value::List({Value(1)})), "root"},
      {"no locales", BOR::Encode(Value::Map({"books", Value::List({})})), "locales"},
      {"locales not a map", BOR::Encode(Value::Map({"locales", Value::List({})})), "locales"},
      {"locale not a map", BOR::Encode(Value::Map({"locales", Value::Map({"en", "x"})})), "locale"},
      {"duplicate key", BOR::Encode(dupInSecondLocale), "\"b\""},
      {"not BOR", {0x00, 0xFF, 0xFF, 0xFF}, "catalogue refused"},
  };
  for (const auto& c : cases) {
    // A new capture for each case keeps an earlier case's message from satisfying this one.
    Engine::LogCapture log;
    EXPECT_EQ(Data::Parse(c.bytes), nullptr) << c.name;
    EXPECT_TRUE(log.Contains("catalogue refused")) << c.name;
    EXPECT_TRUE(log.Contains(c.reason)) << c.name;
  }
}

TEST_F(CatalogueTest, RefusedCatalogueChangesNoBookState) {
  SetSession(1);
  // The first locale alone is valid; its books must not be marked as seen.
  auto v = Value::Map({"locales", Value::Map({
      "de", Value::Map({"books", Value::List({Value::Map({"key", "fresh"})})}),
      "en", Value::Map({"books", Value::List({Value::Map({"key", "x"}), Value::Map({"key", "x"})})})})});
  ASSERT_EQ(ParseValue(v), nullptr);
  // Looks for the key and not for its value: in the first session a processed book would be stored
  // as not new, so only a missing key proves that nothing was written.
  EXPECT_FALSE(Book::BookPrefs().HasKey("book-is-new-fresh"));
}

// An empty locale map is valid, unlike a missing one. The result is data with no current language,
// so callers have to expect null from CurrentLanguageData.
TEST_F(CatalogueTest, EmptyLocalesGiveDataWithoutLanguages) {
  auto data = ParseValue(Value::Map({"locales", Value::NewMap()}));
  ASSERT_NE(data, nullptr);
  EXPECT_TRUE(data->languages.empty());
  EXPECT_EQ(data->CurrentLanguageData(), nullptr);
}

// Wrong or absent fields fall back to defaults instead of refusing the catalogue: a screen count
// of -3 becomes 0, the text "9" as a version becomes 0, and the number 5 as a type becomes
// Undefined.
TEST_F(CatalogueTest, BookFieldsDefaultsAndTypes) {
  auto v = LocaleWith(Value::Map({"books", Value::List({
      Value::Map({"key", "k1", "title", "One", "screens_count", 2, "images_version", 4, "version", 7,
                  "description", "d", "author", "a", "keywords", "w", "type", "3d_book"}),
      Value::Map({"key", "k2", "type", "all", "screens_count", -3, "version", "9"}),
      Value::Map({"key", "k3", "type", 5}),
      Value::Map({"key", "k4", "type", "audiobook"}),
      Value::Map({"key", "k5", "type", "interactive_cartoon"}),
      Value::Map({"key", "k6", "type", "2d_book"})})}));
  auto data = ParseValue(v);
  ASSERT_NE(data, nullptr);
  data->SetLanguageSuffix("en");
  auto lang = data->CurrentLanguageData();
  ASSERT_NE(lang, nullptr);
  ASSERT_TRUE(lang->books);
  ASSERT_EQ(lang->books->size(), 6u);
  const Book& b1 = *lang->books->at(0);
  EXPECT_EQ(b1.title, "One");
  EXPECT_EQ(b1.screensCount, 2);
  EXPECT_EQ(b1.imagesVersion, 4);
  EXPECT_EQ(b1.version, 7);
  EXPECT_EQ(b1.author, "a");
  EXPECT_EQ(b1.keywords, "w");
  EXPECT_EQ(b1.type, Book::Type::Book3D);
  // Screens are numbered from 0, so a count of 2 gives k1-0 and k1-1, and the lite list has the
  // same names with a "thumb-" prefix.
  EXPECT_EQ(b1.screens, (std::vector<std::string>{"/screens/English/k1-0.jpg", "/screens/English/k1-1.jpg"}));
  EXPECT_EQ(b1.screensLite,
            (std::vector<std::string>{"/screens/English/thumb-k1-0.jpg", "/screens/English/thumb-k1-1.jpg"}));
  EXPECT_EQ(b1.CoverPath(), "/covers/English/k1.jpg");
  const Book& b2 = *lang->books->at(1);
  EXPECT_EQ(b2.type, Book::Type::Undefined);  // "all" is for collections only
  EXPECT_EQ(b2.screensCount, 0);
  EXPECT_TRUE(b2.screens.empty());
  EXPECT_EQ(b2.version, 0);  // a text is not a number
  EXPECT_EQ(lang->books->at(2)->type, Book::Type::Undefined);
  EXPECT_EQ(lang->books->at(3)->type, Book::Type::AudioBook);
  EXPECT_EQ(lang->books->at(4)->type, Book::Type::InteractiveCartoon);
  EXPECT_EQ(lang->books->at(5)->type, Book::Type::Book2D);
  EXPECT_EQ(lang->Find("k4"), lang->books->at(3));
  // A book refers back to its language weakly, so the two do not keep each other alive.
  EXPECT_EQ(lang->books->at(0)->language.lock(), lang);
  // A section absent from the locale stays null, which differs from an empty list; test the
  // pointer before reading it.
  EXPECT_FALSE(lang->collections);
  EXPECT_FALSE(lang->helps);
}

TEST_F(CatalogueTest, CollectionsCategoriesHelpsAndTrials) {
  // In "trialbooks" the key is the trial and the value the full book. "demo" to "full" is kept,
  // "ghost" is dropped because it is not a book here, and "c" because its full book "missing" is
  // not.
  auto v = LocaleWith(Value::Map({
      "books", Value::List({Value::Map({"key", "full"}), Value::Map({"key", "demo"}), Value::Map({"key", "c"})}),
      "trialbooks", Value::Map({"demo", "full", "ghost", "full", "c", "missing"}),
      "collections", Value::List({Value::Map({"key", "col", "title", "T", "visible", true, "images_version", 2,
                                              "book_type", "all", "books", Value::List({"c", 5, "nope", "full"})}),
                                  Value::Map({"key", "empty"})}),
      "categories", Value::List({Value::Map({"title", "Cat", "book_type", "2d_book",
                                             "books", Value::List({"unknown", "demo"})})}),
      "faq", Value::List({Value::Map({"question", "Q?", "answer", "A."})})}));
  auto data = ParseValue(v);
  ASSERT_NE(data, nullptr);
  auto lang = data->languages.at("en");
  ASSERT_TRUE(lang->collections);
  const auto& col = *lang->collections->at(0);
  EXPECT_TRUE(col.visible);
  EXPECT_EQ(col.coverVersion, 2);
  EXPECT_EQ(col.type, Book::Type::AllBooks);
  // The ID list keeps one entry per listed item, so the number 5 leaves an empty text in its
  // place. The resolved list drops what it cannot find and keeps the order, which leaves "c" and
  // "full".
  EXPECT_EQ(col.booksID, (std::vector<std::string>{"c", "", "nope", "full"}));
  ASSERT_EQ(col.books.size(), 2u);
  EXPECT_EQ(col.books[0]->key, "c");
  EXPECT_EQ(col.books[1]->key, "full");
  EXPECT_EQ(col.CoverPath(), "/covers/English/collection-col.jpg");
  EXPECT_TRUE(lang->collections->at(1)->books.empty());
  ASSERT_TRUE(lang->categories);
  const auto& cat = *lang->categories->at(0);
  EXPECT_EQ(cat.type, Book::Type::Book2D);
  ASSERT_EQ(cat.books.size(), 1u);
  EXPECT_EQ(cat.books[0]->key, "demo");
  ASSERT_TRUE(lang->helps);
  EXPECT_EQ(lang->helps->at(0)->title, "Q?");
  EXPECT_EQ(lang->helps->at(0)->description, "A.");
  // Only the pair whose both keys are books of the locale is kept.
  ASSERT_EQ(lang->trialBooks.size(), 1u);
  auto full = lang->Find("full");
  auto demo = lang->Find("demo");
  EXPECT_TRUE(full->HasTrial());
  EXPECT_FALSE(full->IsTrial());
  EXPECT_EQ(full->GetTrialVersion(), demo);
  EXPECT_TRUE(demo->IsTrial());
  EXPECT_EQ(demo->GetFullVersion(), full);
  EXPECT_FALSE(lang->Find("c")->IsTrial());
  EXPECT_EQ(lang->Find("c")->GetFullVersion(), nullptr);
  // The full book's progress is the larger of its own and its trial's.
  demo->SetDownloadProgress(0.6f);
  // The full book stores 0.2 and its trial 0.6, so the full book reports 0.6. The trial still
  // reports its own value.
  full->SetDownloadProgress(0.2f);
  EXPECT_FLOAT_EQ(full->DownloadProgress(), 0.6f);
  EXPECT_FLOAT_EQ(demo->DownloadProgress(), 0.6f);
}

// A book first seen in session 0 or 1 is not marked as new, as the whole catalogue would otherwise
// look new to a first-time user. From session 2 on, a key not seen before is new.
TEST_F(CatalogueTest, BooksOfTheFirstSessionAreNeverNew) {
  struct Case {
    int32_t session;
    bool isNew;
  };
  for (Case c : {Case{0, false}, Case{1, false}, Case{2, true}}) {
    Restart();
    SetSession(c.session);
    // Each session gets its own key ("s0", "s1", "s2"), so a mark stored by an earlier case cannot
    // decide this one.
    const std::string key = "s" + std::to_string(c.session);
    auto data = Data::Parse(CatalogueBytes({key}, "t"));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->languages.at("en")->Find(key)->IsNew(), c.isNew) << c.session;
    // Written when the locale is built, so another run sees it.
    Restart();
    Book again(*Value::Map({"key", key}).AsMap());
    EXPECT_EQ(again.IsNew(), c.isNew) << c.session;
  }
}

// Writes through one object and reads through the other to show that the state hangs on the key
// "b" and not on the instance.
TEST_F(CatalogueTest, PerBookStateIsSharedByKeyAndFollowsItsRules) {
  auto one = std::make_shared<Book>(*Value::Map({"key", "b", "version", 5}).AsMap());
  Book other(*Value::Map({"key", "b", "version", 5}).AsMap());
  // With no download recorded, the downloaded version falls back to the catalogue's 5, so the book
  // is not reported as updated.
  EXPECT_EQ(one->DownloadedVersion(), 5);
  EXPECT_FALSE(one->IsUpdated());
  // The argument is not the read state: after passing false the book still counts as read.
  one->SetIsReadBook(false);
  EXPECT_TRUE(other.IsReadBook());
  EXPECT_EQ(other.ReadTime(), 1700000000);
  // Asking also records the page. Page 3 counts once however often it is passed, through either
  // object, and page 4 raises the count to 2.
  EXPECT_EQ(one->GetReadPagesCount(3), 1);
  EXPECT_EQ(other.GetReadPagesCount(3), 1);
  EXPECT_EQ(other.GetReadPagesCount(4), 2);
  // Version 4 is below the catalogue's 5, which is what makes the book count as updated.
  one->SetDownloadedVersion(4);
  EXPECT_TRUE(other.IsUpdated());
  EXPECT_EQ(other.DownloadedTime(), 1700000000);
  float raised = -1.0f;
  // The listener sits on the object whose setter is called below; the other object shares only the
  // stored value.
  other.OnBookDownloadProgress.Add([&](float p) { raised = p; });
  other.SetDownloadProgress(0.25f);
  EXPECT_FLOAT_EQ(raised, 0.25f);
  EXPECT_FLOAT_EQ(one->DownloadProgress(), 0.25f);
  // -1 means the user has not rated the book yet.
  EXPECT_FLOAT_EQ(one->UserRate(), -1.0f);
  one->SetUserRate(4.0f);
  EXPECT_FLOAT_EQ(other.UserRate(), 4.0f);
  EXPECT_EQ(Book::BookPrefs().Get<int32_t>("book-user-rate-time-b", 0), 1700000000);
}

// Three calls give two changes, since liking an already liked book is neither sent to the hook nor
// announced to listeners.
TEST_F(CatalogueTest, LikingGoesThroughTheServerHookOncePerChange) {
  std::vector<std::pair<std::string, bool>> sent;
  Book::setFavorite = [&](const std::string& key, bool v) { sent.emplace_back(key, v); };
  Book book(*Value::Map({"key", "fav"}).AsMap());
  int changes = 0;
  book.onLikeChange.Add([&] { ++changes; });
  book.SetIsLiked(true);
  book.SetIsLiked(true);
  book.SetIsLiked(false);
  // The hook is static and refers to the local list above, so it must be cleared before the test
  // returns.
  Book::setFavorite = nullptr;
  EXPECT_EQ(sent, (std::vector<std::pair<std::string, bool>>{{"fav", true}, {"fav", false}}));
  EXPECT_EQ(changes, 2);
  EXPECT_FALSE(book.IsLiked());
  // The time is still there after the like has been withdrawn.
  EXPECT_EQ(book.LikedTime(), 1700000000);
}

// Server values are stored by key, so books created afterwards pick them up. The entry with an
// empty key is skipped, a missing "favorite" reads as not liked, a whole number is accepted as a
// rate, and a null list is allowed.
TEST_F(CatalogueTest, ServerBookDataFillsRatingsAndFavourites) {
  auto list = Value::List({Value::Map({"key", "r", "rate", 3.5, "user_rate", 2, "favorite", true}),
                           Value::Map({"key", "", "rate", 1.0}), Value::Map({"key", "q", "rate", 2})});
  Data::UpdateBooksData(list.AsList());
  Data::UpdateBooksData(nullptr);
  Book r(*Value::Map({"key", "r"}).AsMap());
  Book q(*Value::Map({"key", "q"}).AsMap());
  EXPECT_FLOAT_EQ(r.Rate(), 3.5f);
  EXPECT_FLOAT_EQ(r.UserRate(), 2.0f);
  EXPECT_TRUE(r.IsLiked());
  EXPECT_FLOAT_EQ(q.Rate(), 2.0f);
  EXPECT_FALSE(q.IsLiked());
  EXPECT_FALSE(Book::BookPrefs().HasKey("book-rate-"));
}

// The limit lies just above 1200 on the larger side: 1200 x 800 gets no suffix, while 900 x 1201
// gets "@2x" because of its height. The first answer is kept, so the suffix has to be reset before
// each case.
TEST_F(CatalogueTest, RetinaSuffixFollowsTheLargerScreenSideOnce) {
  struct Case {
    int w, h;
    const char* suffix;
  };
  for (Case c : {Case{1200, 800, ""}, Case{900, 1201, "@2x"}}) {
    Data::ResetRetinaSuffix();
    Engine::DeviceInfo::SetScreen(c.w, c.h, 96.0f);
    EXPECT_EQ(Data::RetinaSuffix(), c.suffix) << c.w << "x" << c.h;
    Engine::DeviceInfo::SetScreen(2000, 2000, 96.0f);
    EXPECT_EQ(Data::RetinaSuffix(), c.suffix) << "kept while the app runs";
  }
  // Relies on the loop's last case having left "@2x" in force; screen paths take the suffix when
  // the book is built.
  Book b(*Value::Map({"key", "z", "screens_count", 1}).AsMap());
  EXPECT_EQ(b.screens.at(0), "/screens/English/z-0@2x.jpg");
}

TEST_F(CatalogueTest, LevelCompletionLivesInItsStore) {
  VodoZadud::Structure::Level level(*Value::Map({"id", "l1", "title", "L", "books_count", 3}).AsMap());
  EXPECT_EQ(level.booksCount, 3);
  // Without a store the level simply reads as not completed. The store is assigned before
  // completion is set, because the state and its time are written there.
  EXPECT_FALSE(level.IsCompleted());
  level.prefs = Prefs::Load("levels-test", false);
  level.SetIsCompleted(true);
  EXPECT_TRUE(level.IsCompleted());
  EXPECT_EQ(level.prefs->Get<int32_t>("level-complete-time-l1", 0), 1700000000);
}

// Reads the catalogue produced by the build rather than a constructed one, so a packaging error
// shows up here. The offline start depends on the same file and on its book "single".
TEST_F(CatalogueTest, PackagedCatalogueParsesAndListsThePackagedBook) {
  auto bytes = Engine::Files::ReadAll(std::string(PB_BINARY_DIR) + "/assets/data.bor");
  ASSERT_TRUE(bytes) << "the build puts the packaged catalogue in the streaming-assets folder";
  auto data = Data::Parse(*bytes);
  ASSERT_NE(data, nullptr);
  data->SetLanguageSuffix("en");
  auto lang = data->CurrentLanguageData();
  ASSERT_NE(lang, nullptr);
  auto book = lang->Find("single");
  ASSERT_NE(book, nullptr);
  EXPECT_FALSE(book->title.empty());
  EXPECT_GT(book->version, 0);
}

}  // namespace
