/*
 * Runs the store start-up against a test server and checks where the catalogue came from, how many
 * covers were cached and that the outcome is reported no more than once. The fixture publishes a
 * stamp (data.time), a catalogue (data.bor) and cover pictures; Run() starts the store side and
 * steps the app until the callback has delivered. Tests change the served files, the server's
 * modes or the copies on disk first, then compare the outcome with the hit counters and the cache
 * folder. The store's settings are static, so the fixture saves and restores them around each
 * test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "engine/io/Files.h"
#include "store/StoreStartUp.h"
#include "store/assets/AssetsManager.h"
#include "store/client/StoreSettings.h"
#include "tests/store/StoreFixture.h"
#include "tests/store/assets/StoreServer.h"

namespace {

using VodoZadud::AssetsManager;
using VodoZadud::StoreSettings;
using VodoZadud::StoreStartUp;
using StoreTest::StoreServer;
using Mode = StoreServer::Mode;
using Source = StoreStartUp::Source;

// Copies by iterator range, so zero bytes inside a catalogue survive the change to a string.
std::string Str(const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); }

class StoreStartUpTest : public StoreTest::StoreFixture {
 protected:
  void SetUp() override {
    StoreFixture::SetUp();
    savedUrl_ = StoreSettings::Url;
    savedName_ = StoreSettings::STORE_NAME;
    savedKey_ = StoreSettings::AccessKey();
    // Without a key the client part does not start, which leaves the catalogue as the only part
    // that does work in these runs.
    StoreSettings::SetAccessKey("");
    server_.Start();
    // While the stamp stays "7", a later run keeps its saved catalogue and does not request
    // data.bor again.
    server_.Serve("data.time", "7");
    server_.Serve("data.bor", Str(StoreTest::CatalogueBytes({"b1", "b2"}, "fresh")));
    server_.Serve("covers/English/b1.jpg", "one");
    server_.Serve("covers/English/b2.jpg", "two");
    // These are the books of the saved copy (s1, s2) and of the packaged one (p1) in the fallback
    // test, which expects their covers to be cached too.
    for (const char* key : {"s1", "s2", "p1"}) server_.Serve(std::string("covers/English/") + key + ".jpg", key);
  }
  void TearDown() override {
    server_.Stop();
    StoreSettings::Url = savedUrl_;
    StoreSettings::STORE_NAME = savedName_;
    StoreSettings::SetAccessKey(savedKey_);
    // These addresses are static as well; clearing them keeps this test's server out of the next
    // test.
    AssetsManager::storeUrl.clear();
    AssetsManager::timeServiceUrl.clear();
    AssetsManager::baseUrl = nullptr;
    StoreFixture::TearDown();
  }

  // The server's base is ".../store": the store identifier "store" under its root.
  StoreStartUp::Settings Settings() const {
    std::string base = server_.base();
    // Cuts by length without looking at the text, so base() has to end in "/store": 30 characters
    // become 24. The store name then supplies the part that was cut.
    base.resize(base.size() - std::string("/store").size());
    return StoreStartUp::Settings{.url = base, .storeName = "store"};
  }

  // Starts the store side and steps until it reports, at most `maxFrames` half seconds.
  std::optional<StoreStartUp::Outcome> Run(int maxFrames = 60) {
    // The callback shares ownership of both values, because a report that comes after Run() has
    // given up would otherwise write to dead locals.
    auto got = std::make_shared<std::optional<StoreStartUp::Outcome>>();
    auto calls = std::make_shared<int>(0);
    EXPECT_TRUE(StoreStartUp::Start(*app_, Settings(), [got, calls](const StoreStartUp::Outcome& o) {
      ++*calls;
      *got = o;
    }));
    StepUntil([&] { return got->has_value(); }, 0.5f, maxFrames);
    // Four more frames, two seconds of app time, give a second report the chance to show up before
    // the calls are counted. No report at all passes that check and comes back as an empty
    // optional, which the callers assert on.
    Frames(4, 0.5f);
    EXPECT_LE(*calls, 1) << "the outcome is reported once";
    return *got;
  }

  std::string CacheFile(const std::string& name) const { return root_ + "/cache/cache/" + name; }

  StoreServer server_;
  std::string savedUrl_, savedName_, savedKey_;
};

TEST_F(StoreStartUpTest, WithoutAnAddressNothingStarts) {
  auto settings = Settings();
  settings.url.clear();
  bool called = false;
  EXPECT_FALSE(StoreStartUp::Start(*app_, settings, [&](const StoreStartUp::Outcome&) { called = true; }));
  Frames(10, 0.5f);
  EXPECT_FALSE(called);
  EXPECT_EQ(server_.totalHits(), 0);
  EXPECT_EQ(AssetsManager::instance.Get(), nullptr);
}

TEST_F(StoreStartUpTest, FetchesTheCatalogueUnderTheStoreNameAndCachesTheCoversOfItsBooks) {
  auto outcome = Run();
  ASSERT_TRUE(outcome.has_value()) << "the store side never reported";
  EXPECT_FALSE(outcome->client.started) << "no access key: no client";
  EXPECT_EQ(outcome->catalogue.source, Source::Server);
  EXPECT_EQ(outcome->catalogue.books, 2);
  EXPECT_EQ(outcome->catalogue.covers, 2);
  EXPECT_EQ(outcome->catalogue.coversCached, 2);
  EXPECT_EQ(server_.hits("data.time"), 1);
  EXPECT_EQ(server_.hits("data.bor"), 1);
  // With value_or an absent file shows up as a plain mismatch instead of an access to an empty
  // optional.
  EXPECT_EQ(Engine::Files::ReadAllText(CacheFile("covers/English/b1.jpg")).value_or(""), "one");
  EXPECT_EQ(Engine::Files::ReadAllText(CacheFile("covers/English/b2.jpg")).value_or(""), "two");
  EXPECT_EQ(StoreStartUp::Describe(*outcome),
            "store: off (no access key); catalogue from the server, 2 books, 2 covers cached");
}

TEST_F(StoreStartUpTest, TheNextRunUsesTheSavedCatalogueAndTheCachedCovers) {
  ASSERT_TRUE(Run().has_value());
  // The files and the server's counters outlive the restart, so the hit counts below cover both
  // runs: a count of 1 means that the second run added none.
  Restart();
  auto outcome = Run();
  ASSERT_TRUE(outcome.has_value());
  EXPECT_EQ(outcome->catalogue.source, Source::Saved) << "the stamp did not change";
  EXPECT_EQ(outcome->catalogue.coversCached, 2);
  EXPECT_EQ(server_.hits("data.bor"), 1);
  EXPECT_EQ(server_.hits("covers/English/b1.jpg"), 1) << "a cached cover of the same version is not fetched again";
  EXPECT_EQ(server_.hits("covers/English/b2.jpg"), 1);
}

TEST_F(StoreStartUpTest, FallsBackWhenTheServerFails) {
  struct Case {
    const char* name;
    bool savedCopy;
    bool packagedCopy;
    Source expected;
    int books;
  };
  // The saved copy is preferred to the packaged one: the first row has both on disk and expects
  // the two saved books, not the single packaged one.
  const Case cases[] = {
      {"saved copy", true, true, Source::Saved, 2},
      {"packaged copy only", false, true, Source::Packaged, 1},
      {"no copy at all", false, false, Source::None, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Files of the previous row must go first, or they would serve this one. Removing a file that
    // does not exist is no error here.
    std::filesystem::remove(root_ + "/data/data.bor");
    std::filesystem::remove(root_ + "/data/data.time");
    std::filesystem::remove(root_ + "/assets/data.bor");
    if (c.savedCopy) {
      ASSERT_TRUE(Engine::Files::WriteAtomic(root_ + "/data/data.bor", StoreTest::CatalogueBytes({"s1", "s2"}, "saved")));
    }
    if (c.packagedCopy) {
      ASSERT_TRUE(Engine::Files::WriteAtomic(root_ + "/assets/data.bor", StoreTest::CatalogueBytes({"p1"}, "packaged")));
    }
    // A failing stamp is enough to bring on the fallback, although data.bor itself could still be
    // served.
    server_.SetMode("data.time", Mode::Error);
    auto outcome = Run();
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->catalogue.source, c.expected);
    EXPECT_EQ(outcome->catalogue.books, c.books);
    // A catalogue from a copy still has its covers fetched.
    EXPECT_EQ(outcome->catalogue.covers, c.books);
    EXPECT_EQ(outcome->catalogue.coversCached, c.books);
    Restart();
  }
}

TEST_F(StoreStartUpTest, AFailingCoverDoesNotHoldUpTheReport) {
  server_.SetMode("covers/English/b2.jpg", Mode::Error);
  auto outcome = Run(90);
  ASSERT_TRUE(outcome.has_value()) << "the report waited for a cover the server refuses";
  EXPECT_EQ(outcome->catalogue.source, Source::Server);
  // The first number counts the covers wanted, the second those that arrived, so one refused
  // picture gives 2 and 1.
  EXPECT_EQ(outcome->catalogue.covers, 2);
  EXPECT_EQ(outcome->catalogue.coversCached, 1);
  EXPECT_FALSE(std::filesystem::exists(CacheFile("covers/English/b2.jpg")));
}

TEST_F(StoreStartUpTest, WithoutAnInterfaceLanguageTheFallbackLanguagesCoversAreFetched) {
  VodoZadud::UserPreferences::Instance()->prefs().DeleteKey("language");
  ASSERT_EQ(VodoZadud::UserPreferences::Instance()->Language(), "");
  auto outcome = Run();
  ASSERT_TRUE(outcome.has_value());
  EXPECT_EQ(outcome->catalogue.coversCached, 2);
  EXPECT_EQ(server_.hits("covers/English/b1.jpg"), 1);
  // An empty language put straight into the path would give this double slash.
  EXPECT_EQ(server_.hits("covers//b1.jpg"), 0);
}

TEST_F(StoreStartUpTest, ABookKeyThatClimbsOutOfTheCacheWritesNothingThere) {
  server_.Serve("data.bor", Str(StoreTest::CatalogueBytes({"b1", "../../../escaped"}, "hostile")));
  server_.Serve("covers/English/../../../escaped.jpg", "bad");
  auto outcome = Run();
  ASSERT_TRUE(outcome.has_value()) << "a refused name must not hold up the report";
  ASSERT_EQ(outcome->catalogue.covers, 2) << "the hostile book is in the catalogue";
  EXPECT_EQ(outcome->catalogue.coversCached, 1);
  // From cache/cache/covers/English three steps up lead to the outer cache folder, so the file
  // would be root_/cache/escaped.jpg. That is still inside the root, hence the look through the
  // whole file list.
  for (const auto& file : AllFiles()) EXPECT_EQ(file.find("escaped"), std::string::npos) << file;
  EXPECT_FALSE(std::filesystem::exists(root_ + "/../escaped.jpg"));
}

TEST_F(StoreStartUpTest, DescribesEachOutcome) {
  using O = StoreStartUp::Outcome;
  struct Case {
    O outcome;
    const char* text;
  };
  auto make = [](StoreStartUp::Client client, StoreStartUp::Catalogue catalogue) { return O{client, catalogue}; };
  // The braces fill the structs by position. In the client part the second flag gives
  // "registered", the third "signed in with the saved account", the fourth the synced clock, and
  // the number is the count of events. The rows also cover the singular (1 book) and the plural
  // for zero (0 covers).
  const Case cases[] = {
      {make({true, true, false, true, 3}, {Source::Server, 2, 2, 2}),
       "store: registered, synced the clock, uploaded 3 events; catalogue from the server, 2 books, 2 covers cached"},
      {make({true, false, true, false, 0}, {Source::Saved, 1, 1, 1}),
       "store: signed in with the saved account, clock not synced, uploaded 0 events; catalogue from the saved copy, "
       "1 book, 1 cover cached"},
      {make({true, false, false, true, 0}, {Source::Packaged, 4, 4, 0}),
       "store: not registered, synced the clock, uploaded 0 events; packaged catalogue, 4 books, 0 covers cached"},
      {make({}, {}), "store: off (no access key); no catalogue"},
  };
  for (const Case& c : cases) EXPECT_EQ(StoreStartUp::Describe(c.outcome), c.text);
}

}  // namespace
