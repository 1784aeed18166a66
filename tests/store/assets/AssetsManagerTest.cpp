/*
 * Drives AssetsManager through its callbacks. A typical test puts canned answers on a loopback
 * StoreServer, creates the manager component with the static store address already set, starts a
 * load and steps frames by hand until an answer arrives. It then compares the answer with the
 * files on disk, the stored versions and the server's request counts, which show whether the
 * network was used. The fixture's Restart stands between two runs of the app within one test, so
 * what the second run knows has to come from disk. The static addresses outlive a manager, so the
 * fixture clears them after each test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/GameObject.h"
#include "engine/io/Files.h"
#include "engine/render/Texture2D.h"
#include "engine/io/ImageCodec.h"
#include "store/assets/AssetsManager.h"
#include "tests/store/StoreFixture.h"
#include "tests/store/assets/StoreServer.h"

namespace {

using VodoZadud::AssetsManager;
using VodoZadud::Structure::Book;
using VodoZadud::Structure::Data;
using StoreTest::CatalogueBytes;
using StoreTest::StoreServer;
using Mode = StoreServer::Mode;

// Copies by iterator range, so zero bytes inside an encoded catalogue or picture survive the
// change to the string body that Serve takes.
std::string Str(const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); }

// Collects what a LoadData callback delivers. It counts calls rather than setting a flag, so a
// second answer shows up as calls == 2. Title gives the first English book's title, or a marker
// that tells a failed expectation apart: "(none)" for no data or no "en" locale, "(empty)" for a
// locale whose book list is absent or has no entries.
struct Got {
  int calls = 0;
  std::shared_ptr<Data> data;
  bool updated = false;
  std::string Title() const {
    if (!data || !data->languages.count("en")) return "(none)";
    const auto& books = data->languages.at("en")->books;
    return books && !books->empty() ? books->front()->title : "(empty)";
  }
};

class AssetsManagerTest : public StoreTest::StoreFixture {
 protected:
  // These are statics, so a value left here would reach the next test's manager. They are cleared
  // before the base class tears down the rest.
  void TearDown() override {
    AssetsManager::storeUrl.clear();
    AssetsManager::timeServiceUrl.clear();
    AssetsManager::baseUrl = nullptr;
    StoreFixture::TearDown();
  }

  // The address is stored before the component is added, so it is already in place while the
  // manager is being created.
  AssetsManager* Make(const std::string& storeUrl) {
    AssetsManager::storeUrl = storeUrl;
    auto* go = Engine::GameObject::Create("store-assets");
    return go->AddComponent<AssetsManager>();
  }

  // Runs LoadData and steps 0.5 s frames until it answers; `frames` receives how many.
  Got LoadData(AssetsManager* m, int* frames = nullptr) {
    // The callback below holds this local by reference, so the answer has to arrive while this
    // function is still running.
    Got got;
    m->LoadData([&got](std::shared_ptr<Data> d, bool updated) {
      ++got.calls;
      got.data = std::move(d);
      got.updated = updated;
    });
    // At most 400 frames of 0.5 s, which is 200 s of frame time. Callers compare the result with 0
    // to notice that the wait ran out.
    const int n = StepUntil([&] { return got.calls > 0; }, 0.5f, 400);
    if (frames) *frames = n;
    Frames(1, 0.0f);  // nothing further may arrive
    return got;
  }

  std::string DataFile(const std::string& name) const { return root_ + "/data/" + name; }
  // The ASSERT macros need a function returning void, and a failure leaves only this helper, not
  // the test that called it.
  void Write(const std::string& path, const std::string& text) {
    ASSERT_TRUE(Engine::Files::WriteAtomic(path, std::string_view(text)));
  }
  void Write(const std::string& path, const std::vector<uint8_t>& bytes) {
    ASSERT_TRUE(Engine::Files::WriteAtomic(path, bytes));
  }
};

// With both addresses set, the baseUrl function wins over the store address "ignored". The manager
// also has to create its cache folder and the "files" folder under data by itself, since later
// steps write straight into them.
TEST_F(AssetsManagerTest, CreationSetsItsFoldersAndAddress) {
  AssetsManager::baseUrl = [] { return std::string("http://127.0.0.1:9/base/ab-cdef12"); };
  AssetsManager* m = Make("ignored");
  EXPECT_EQ(AssetsManager::instance.Get(), m);
  EXPECT_EQ(m->url, "http://127.0.0.1:9/base/ab-cdef12");
  EXPECT_EQ(m->cachePath, root_ + "/cache/cache");
  EXPECT_EQ(m->dataPath, root_ + "/data");
  EXPECT_EQ(m->streamingPath, root_ + "/assets");
  EXPECT_TRUE(Engine::Files::DirectoryExists(m->cachePath));
  EXPECT_TRUE(Engine::Files::DirectoryExists(m->dataPath + "/files"));
}

TEST_F(AssetsManagerTest, CatalogueIsFetchedOnlyWhenTheStampChangesAndServesTheNextStartOffline) {
  StoreServer server;
  server.Start();
  server.Serve("data.time", "s1");
  server.Serve("data.bor", Str(CatalogueBytes({"a"}, "fresh")));
  AssetsManager* m = Make(server.base());

  // No stamp is saved yet, so "s1" counts as a change: the catalogue is fetched, and both the
  // stamp and the exact catalogue bytes end up in the data folder.
  Got got = LoadData(m);
  ASSERT_EQ(got.calls, 1);
  EXPECT_TRUE(got.updated);
  EXPECT_EQ(got.Title(), "fresh");
  EXPECT_EQ(server.hits("data.bor"), 1);
  EXPECT_FALSE(server.lastQuery("data.bor").empty()) << "the address carries a fresh stamp";
  EXPECT_EQ(Engine::Files::ReadAllText(DataFile("data.time")).value_or(""), "s1");
  EXPECT_EQ(Engine::Files::ReadAll(DataFile("data.bor")).value_or(std::vector<uint8_t>{}),
            CatalogueBytes({"a"}, "fresh"));

  // The stamp is asked for again, which makes two hits, but it equals the saved "s1", so the
  // catalogue comes from disk and updated is false.
  got = LoadData(m);
  EXPECT_EQ(got.calls, 1);
  EXPECT_FALSE(got.updated);
  EXPECT_EQ(got.Title(), "fresh");
  EXPECT_EQ(server.hits("data.time"), 2);
  EXPECT_EQ(server.hits("data.bor"), 1) << "an unchanged stamp fetches no catalogue";

  server.Serve("data.time", "s2");
  server.Serve("data.bor", Str(CatalogueBytes({"a"}, "newer")));
  got = LoadData(m);
  EXPECT_TRUE(got.updated);
  EXPECT_EQ(got.Title(), "newer");
  EXPECT_EQ(server.hits("data.bor"), 2);

  // From here only the data folder can supply "newer". The server object keeps its port number
  // after Stop, so base() still gives an address, now with no listener behind it.
  server.Stop();
  Restart();
  m = Make(server.base());
  int frames = 0;
  got = LoadData(m, &frames);
  ASSERT_EQ(got.calls, 1);
  EXPECT_FALSE(got.updated);
  EXPECT_EQ(got.Title(), "newer");
  EXPECT_GE(frames, 0);
  // 16 frames of 0.5 s are 8 s, the longest an offline start may keep the user waiting for the
  // saved copy.
  EXPECT_LE(frames, 16);
}

// Seven kinds of failure, each run with and without a saved catalogue, give 14 runs. In all of
// them LoadData has to answer exactly once with a usable local copy, report updated as false, and
// leave the data folder as it was.
TEST_F(AssetsManagerTest, FailingStallingOrGarbageServerFallsBackWithinSeconds) {
  struct Case {
    const char* name;
    Mode stamp;
    Mode catalogue;
    bool duplicateKeys;
    bool down;
  };
  const std::vector<Case> cases = {
      {"stamp error", Mode::Error, Mode::Ok, false, false},
      {"stamp stalls", Mode::Stall, Mode::Ok, false, false},
      {"catalogue error", Mode::Ok, Mode::Error, false, false},
      {"catalogue stalls", Mode::Ok, Mode::Stall, false, false},
      {"catalogue garbage", Mode::Ok, Mode::Garbage, false, false},
      {"catalogue with a duplicate key", Mode::Ok, Mode::Ok, true, false},
      {"server down", Mode::Ok, Mode::Ok, false, true},
  };
  const auto saved = CatalogueBytes({"a"}, "saved");
  for (const Case& c : cases) {
    for (bool withSaved : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (withSaved ? ", saved copy" : ", packaged copy"));
      // The runs share one root folder, so the files of the previous run are removed before the
      // new starting state is written. Removing a file that does not exist is no error here.
      Restart();
      std::filesystem::remove(DataFile("data.bor"));
      std::filesystem::remove(DataFile("data.time"));
      if (withSaved) {
        Write(DataFile("data.bor"), saved);
        Write(DataFile("data.time"), std::string("old"));
      }
      // The packaged copy is present in both variants, so getting "saved" proves that the saved
      // copy is preferred, not merely that it was the only one.
      Write(root_ + "/assets/data.bor", CatalogueBytes({"p"}, "packaged"));
      StoreServer server;
      server.Start();
      // The served stamp "new" differs from the saved "old", so whenever the stamp arrives the
      // manager goes on to the catalogue request, where the later cases fail.
      server.Serve("data.time", "new", c.stamp);
      server.Serve("data.bor", Str(c.duplicateKeys ? CatalogueBytes({"x", "y", "x"}, "dup")
                                                   : CatalogueBytes({"a"}, "fresh")),
                   c.catalogue);
      // Stopping after Start rather than never starting leaves a real port number in base(), so
      // the connection itself is what fails.
      if (c.down) server.Stop();
      AssetsManager* m = Make(server.base());
      int frames = -1;
      Got got = LoadData(m, &frames);
      ASSERT_EQ(got.calls, 1);
      EXPECT_FALSE(got.updated);
      EXPECT_EQ(got.Title(), withSaved ? "saved" : "packaged");
      // 0.5 s frames: no more than a few seconds of waiting.
      EXPECT_GE(frames, 0);
      EXPECT_LE(frames, 16);
      // The old stamp must stay beside the old catalogue. If "new" were stored after a failed
      // fetch, the next start would see no change and never ask for the missing catalogue.
      if (withSaved) {
        EXPECT_EQ(Engine::Files::ReadAllText(DataFile("data.time")).value_or(""), "old");
        EXPECT_EQ(Engine::Files::ReadAll(DataFile("data.bor")).value_or(std::vector<uint8_t>{}), saved);
      } else {
        // Falling back to the packaged copy does not turn it into a saved one: neither file
        // appears in the data folder.
        EXPECT_FALSE(Engine::Files::Exists(DataFile("data.time")));
        EXPECT_FALSE(Engine::Files::Exists(DataFile("data.bor")));
      }
      server.Stop();
    }
  }
}

// Covers the order of the two writes: catalogue first, stamp second. The server announces "s2" but
// fails to deliver the catalogue, so "s1" has to stay on disk until a later load succeeds.
TEST_F(AssetsManagerTest, StampIsSavedOnlyOnceItsCatalogueIsStored) {
  Write(DataFile("data.bor"), CatalogueBytes({"a"}, "saved"));
  Write(DataFile("data.time"), std::string("s1"));
  StoreServer server;
  server.Start();
  server.Serve("data.time", "s2");
  server.Serve("data.bor", Str(CatalogueBytes({"a"}, "fixed")), Mode::Error);
  AssetsManager* m = Make(server.base());
  Got got = LoadData(m);
  EXPECT_EQ(got.Title(), "saved");
  EXPECT_EQ(Engine::Files::ReadAllText(DataFile("data.time")).value_or(""), "s1");
  // The stamp did not change again, yet the catalogue it announced is still fetched.
  server.SetMode("data.bor", Mode::Ok);
  got = LoadData(m);
  EXPECT_TRUE(got.updated);
  EXPECT_EQ(got.Title(), "fixed");
  EXPECT_EQ(Engine::Files::ReadAllText(DataFile("data.time")).value_or(""), "s2");
  // The server counts a request before choosing its answer, so the failed fetch is the first hit
  // and the successful one the second.
  EXPECT_EQ(server.hits("data.bor"), 2);
}

// A matching stamp says nothing about whether the saved file can be used. The first load trusts
// the stamp, makes no catalogue request and falls back to the packaged copy. The second has to
// fetch although the server still says "s1", and the third finds the stored copy good again.
TEST_F(AssetsManagerTest, AnUnreadableSavedCatalogueIsFetchedAgainUnderTheSameStamp) {
  Write(DataFile("data.bor"), std::string("\x00\xFF\xFF not a catalogue"));
  Write(DataFile("data.time"), std::string("s1"));
  Write(root_ + "/assets/data.bor", CatalogueBytes({"p"}, "packaged"));
  StoreServer server;
  server.Start();
  server.Serve("data.time", "s1");
  server.Serve("data.bor", Str(CatalogueBytes({"a"}, "fresh")));
  AssetsManager* m = Make(server.base());
  Got got = LoadData(m);
  EXPECT_FALSE(got.updated);
  EXPECT_EQ(got.Title(), "packaged");
  EXPECT_EQ(server.hits("data.bor"), 0);
  got = LoadData(m);
  EXPECT_TRUE(got.updated);
  EXPECT_EQ(got.Title(), "fresh");
  EXPECT_EQ(Engine::Files::ReadAllText(DataFile("data.time")).value_or(""), "s1");
  got = LoadData(m);
  EXPECT_FALSE(got.updated);
  EXPECT_EQ(got.Title(), "fresh");
}

TEST_F(AssetsManagerTest, OfflineStartUsesThePackagedCatalogueOfTheBuild) {
  Engine::Folders::SetStreamingAssetsPath(std::string(PB_BINARY_DIR) + "/assets");
  // Reachability is overridden before the load, since the manager has to decide against the
  // network without trying the address.
  Engine::DeviceInfo::SetReachabilityOverride(Engine::NetworkReachability::NotReachable);
  AssetsManager* m = Make("http://127.0.0.1:9/store");
  Got got;
  // Called directly instead of through the fixture's helper, which steps frames. No frame runs
  // between this call and the check below, so the answer must come from inside LoadData.
  m->LoadData([&](std::shared_ptr<Data> d, bool updated) {
    ++got.calls;
    got.data = d;
    got.updated = updated;
  });
  ASSERT_EQ(got.calls, 1) << "no network: the local copy at once";
  EXPECT_FALSE(got.updated);
  ASSERT_NE(got.data, nullptr);
  // CurrentLanguageData depends on the chosen suffix, so the suffix is set before the locale is
  // looked up.
  got.data->SetLanguageSuffix("en");
  ASSERT_NE(got.data->CurrentLanguageData(), nullptr);
  EXPECT_NE(got.data->CurrentLanguageData()->Find("single"), nullptr);
}

// Resource names and book keys become parts of file paths. A name that leaves its folder has to be
// refused before a request is sent or a file is touched, with the callback called at once and
// given null.
TEST_F(AssetsManagerTest, HostileResourceNamesAreRefusedAndNothingIsWrittenOutside) {
  StoreServer server;
  server.Start();
  AssetsManager* m = Make(server.base());
  std::filesystem::create_directories(root_ + "/outside");
  // This link makes "/link/escape.png" lead out of the cache without containing "..", so checking
  // the text of the name alone would not be enough.
  std::filesystem::create_symlink(root_ + "/outside", m->cachePath + "/link");
  // In "covers/../../escape.png" the first ".." cancels "covers" and the second leaves the root.
  // The last name is built with an explicit length of 4 because it holds a zero byte, where a
  // plain literal would end.
  const std::vector<std::string> names = {"../escape.png",        "/../escape.png", "covers/../../escape.png",
                                          "/covers/..//../escape.png", "",          "/",
                                          "/link/escape.png",     std::string("/a\0b", 4)};
  for (const auto& name : names) {
    // The server offers content under each name without its leading slash, so a request that
    // slipped through would succeed rather than end in a harmless 404.
    server.Serve(name.empty() || name[0] != '/' ? name : name.substr(1), "x");
    int calls = 0;
    // Starts as a real request, so finding null afterwards proves that the callback ran and passed
    // null.
    AssetsManager::Request handed = Engine::WebRequest::Get("http://127.0.0.1:9/unsent");
    // The last argument follows the parity of the name's length, so both of its values are used
    // across the list.
    m->LoadWWW(name, 1, [&](AssetsManager::Request r) {
      ++calls;
      handed = r;
    }, name.size() % 2 == 0);
    EXPECT_EQ(calls, 1) << name << ": refused at once";
    EXPECT_EQ(handed, nullptr) << name;
  }
  // Three seconds of frames let a wrongly queued request reach the server before the hits are
  // counted.
  Frames(6, 0.5f);
  EXPECT_EQ(server.totalHits(), 0);
  EXPECT_FALSE(m->prefs->HasKey("../escape.png"));
  for (const auto& f : AllFiles()) EXPECT_EQ(f.find("escape"), std::string::npos) << f;
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(root_).parent_path() / "escape.png"));

  // Book keys name folders: one that climbs out names none, and deleting it touches nothing.
  std::filesystem::create_directories(root_ + "/data/victim-English");
  std::ofstream(root_ + "/data/victim-English.zip") << "zip";
  // Book folders are built as data/files/<key>-English, so the key "../victim" would give
  // data/victim-English, exactly the folder and archive created above.
  Book hostile(*Value::Map({"key", "../victim", "version", 1}).AsMap());
  EXPECT_EQ(m->GetBookPath(&hostile), "");
  EXPECT_FALSE(m->HasDownloadedContent(&hostile));
  m->DeleteBook(&hostile);
  EXPECT_TRUE(std::filesystem::exists(root_ + "/data/victim-English"));
  EXPECT_TRUE(std::filesystem::exists(root_ + "/data/victim-English.zip"));
}

// A resource may enter the cache, and its version the prefs, only after a complete successful
// answer. A version recorded for a failed load would make later loads look for a file that is not
// there.
TEST_F(AssetsManagerTest, OnlyFinishedRequestsAreCachedWithTheirVersion) {
  StoreServer server;
  server.Start();
  const auto png = Engine::ImageCodec::EncodePng([] {
    Engine::Image img;
    img.width = 2;
    img.height = 2;
    img.channels = 4;
    // 2 x 2 pixels with 4 channels need 16 bytes.
    img.pixels.assign(16, 200);
    return img;
  }());
  server.Serve("covers/ok.png", Str(png));
  server.Serve("covers/fail.png", "partial", Mode::Error);
  server.Serve("covers/stall.png", Str(png), Mode::Stall);
  AssetsManager* m = Make(server.base());
  // The short timeout and the absence of repeats let the stalled file fail within the 60 frames
  // waited below.
  m->timeout = 1;
  m->repeatesOnFailed = 0;

  struct Case {
    std::string file;
    bool cached;
  };
  // The good file comes last and stays cached under version 7, which the steps after the loop rely
  // on.
  for (const Case& c : {Case{"/covers/fail.png", false}, Case{"/covers/stall.png", false},
                        Case{"/covers/ok.png", true}}) {
    SCOPED_TRACE(c.file);
    int calls = 0;
    AssetsManager::Request handed;
    m->LoadWWW(c.file, 7, [&](AssetsManager::Request r) {
      ++calls;
      handed = r;
    });
    // Waits on the call count and not on the request, because a failed load also answers, with
    // null.
    ASSERT_GE(StepUntil([&] { return calls > 0; }, 0.5f, 60), 0);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(handed != nullptr, c.cached);
    EXPECT_EQ(Engine::Files::FileExists(m->cachePath + c.file), c.cached);
    EXPECT_EQ(m->prefs->HasKey(c.file), c.cached);
    if (c.cached) {
      EXPECT_EQ(Engine::Files::ReadAll(m->cachePath + c.file).value_or(std::vector<uint8_t>{}), png);
      EXPECT_EQ(m->prefs->Get<int32_t>(c.file, 0), 7);
    }
  }
  // The same version comes from the cache; another version from the server again.
  const int before = server.hits("covers/ok.png");
  std::shared_ptr<Engine::Texture2D> texture;
  m->Load("/covers/ok.png", 7, [&](std::shared_ptr<Engine::Texture2D> t) { texture = t; });
  ASSERT_GE(StepUntil([&] { return texture != nullptr; }, 0.5f, 20), 0);
  EXPECT_EQ(texture->width(), 2);
  EXPECT_EQ(server.hits("covers/ok.png"), before);
  // Dropped so that the next wait ends on the newly loaded texture and not at once on the old one.
  texture.reset();
  // Version 8 differs from the stored 7, so the file is fetched once more and the stored version
  // moves to 8.
  m->Load("/covers/ok.png", 8, [&](std::shared_ptr<Engine::Texture2D> t) { texture = t; });
  ASSERT_GE(StepUntil([&] { return texture != nullptr; }, 0.5f, 20), 0);
  EXPECT_EQ(server.hits("covers/ok.png"), before + 1);
  EXPECT_EQ(m->prefs->Get<int32_t>("/covers/ok.png", 0), 8);
  // A packaged copy is used as it is and nothing is cached for it.
  Write(root_ + "/assets/covers/packed.png", png);
  int calls = 0;
  AssetsManager::Request handed;
  m->LoadWWW("/covers/packed.png", 2, [&](AssetsManager::Request r) {
    ++calls;
    handed = r;
  });
  ASSERT_GE(StepUntil([&] { return calls > 0; }, 0.5f, 20), 0);
  ASSERT_NE(handed, nullptr);
  EXPECT_EQ(handed->data(), png);
  EXPECT_FALSE(Engine::Files::Exists(m->cachePath + "/covers/packed.png"));
  EXPECT_EQ(server.hits("covers/packed.png"), 0);
  server.Release("covers/stall.png");
  server.Stop();
}

// Seven requests stall on the server, so the slots stay occupied until the test releases them.
// This makes the limit visible from both sides: the manager's own count and the number of requests
// the server holds.
TEST_F(AssetsManagerTest, AtMostSixNetworkLoadsRunAtOnce) {
  StoreServer server;
  server.Start();
  for (int i = 0; i < 7; ++i) server.Serve("slow/" + std::to_string(i), "body", Mode::Stall);
  AssetsManager* m = Make(server.base());
  int done = 0;
  for (int i = 0; i < 7; ++i)
    m->LoadRemote(server.base() + "/slow/" + std::to_string(i), [&](AssetsManager::Request r) {
      if (r && r->isSuccess()) ++done;
    });
  // Checked before a frame has run: the count has to be right as soon as the calls return, with
  // the seventh load left out of it.
  EXPECT_EQ(m->activeLoadingCount, 6);
  ASSERT_GE(StepUntil([&] { return server.inFlight() == 6; }, 0.05f, 400), 0);
  // Extra frames give the seventh request time to show up if the limit did not hold.
  Frames(10, 0.05f);
  EXPECT_EQ(server.inFlight(), 6);
  EXPECT_EQ(server.hits("slow/6"), 0) << "the seventh waits for a free slot";
  EXPECT_EQ(m->activeLoadingCount, 6);
  // One finished load frees one slot, the waiting load takes it, and the active count is back at
  // 6.
  server.Release("slow/2");
  ASSERT_GE(StepUntil([&] { return server.hits("slow/6") == 1; }, 0.05f, 400), 0);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(m->activeLoadingCount, 6);
  // Releases "slow/2" a second time, which changes nothing, and "slow/6", which has been stalling
  // since it got its slot.
  for (int i = 0; i < 7; ++i) server.Release("slow/" + std::to_string(i));
  ASSERT_GE(StepUntil([&] { return done == 7; }, 0.05f, 600), 0);
  EXPECT_EQ(m->activeLoadingCount, 0);
  // The server's peak covers the whole run, including moments between the checks above.
  EXPECT_EQ(server.maxInFlight(), 6);
}

// The whole body has to be a number: "12ab" fails although it begins with digits. An HTML page, a
// server error and a stalled answer end in the failure callback too, and exactly one of the two
// callbacks runs, once.
TEST_F(AssetsManagerTest, TimeServiceAnswersANumberOrFails) {
  struct Case {
    const char* body;
    Mode mode;
    bool ok;
    double value;
  };
  for (Case c : {Case{"1700000123.25", Mode::Ok, true, 1700000123.25}, Case{"12ab", Mode::Ok, false, 0},
                 Case{"", Mode::Garbage, false, 0}, Case{"1", Mode::Error, false, 0},
                 Case{"5", Mode::Stall, false, 0}}) {
    SCOPED_TRACE(c.body);
    Restart();
    StoreServer server;
    server.Start();
    server.Serve("timestamp", c.body, c.mode);
    AssetsManager* m = Make("http://127.0.0.1:9/unused");
    AssetsManager::timeServiceUrl = server.base();
    // Two seconds are 4 frames of 0.5 s, so the stalled case fails well inside the 20 frames
    // allowed.
    m->timeServiceTimeout = 2.0f;
    int answers = 0, fails = 0;
    double value = -1;
    m->GetCurrentTimestamp([&](double v) {
      ++answers;
      value = v;
    }, [&] { ++fails; });
    ASSERT_GE(StepUntil([&] { return answers + fails > 0; }, 0.5f, 20), 0);
    EXPECT_EQ(answers, c.ok ? 1 : 0);
    EXPECT_EQ(fails, c.ok ? 0 : 1);
    if (c.ok) {
      EXPECT_DOUBLE_EQ(value, c.value);
    }
    // The request carries a "t" value in the failing cases as well.
    EXPECT_FALSE(server.lastQuery("timestamp").empty());
    server.Stop();
  }
}

// Pins the exact output. A space becomes "+", while a literal "+" and the listed punctuation pass
// unchanged. The two UTF-8 bytes C3 A9 form code point E9 and give the single "%E9", whereas the
// euro sign is written as its three UTF-8 bytes.
TEST_F(AssetsManagerTest, EscapesAddressTexts) {
  struct Case {
    std::string in, out;
  };
  for (const Case& c : std::vector<Case>{{"a b", "a+b"},
                                         {"&", "%26"},
                                         {"Az09!\"'()*+,-._", "Az09!\"'()*+,-._"},
                                         {"/?=#%", "%2F%3F%3D%23%25"},
                                         {"\x7F", "\x7F"},
                                         {"\xC3\xA9", "%E9"},
                                         {"\xE2\x82\xAC", "%E2%82%AC"}})
    EXPECT_EQ(AssetsManager::EscapeURL(c.in), c.out) << c.in;
}

// A message is a folder, a bar and a percentage. The folder may contain bars itself, so the last
// one separates: "/data/files/a|b|42" gives the folder "/data/files/a|b" and 42 / 100 = 0.42.
TEST_F(AssetsManagerTest, UnzipProgressMessagesMapFoldersToFractions) {
  AssetsManager* m = Make("");
  m->UnzipProgressCallback(std::nullopt);
  EXPECT_FALSE(m->unzipProgressMap);
  m->UnzipProgressCallback(std::string("/data/files/a|b|42"));
  ASSERT_TRUE(m->unzipProgressMap);
  EXPECT_FLOAT_EQ(m->unzipProgressMap->at("/data/files/a|b"), 0.42f);
  // In turn: no folder, a percentage that is not a number, no separator, and an empty percentage.
  // Each is dropped without adding an entry, so the map keeps its size of 1.
  for (const char* bad : {"|50", "/x|4a", "/x", "/x|"}) m->UnzipProgressCallback(std::string(bad));
  EXPECT_EQ(m->unzipProgressMap->size(), 1u);
  m->UnzipProgressCallback(std::string("/data/files/a|b|100"));
  EXPECT_FLOAT_EQ(m->unzipProgressMap->at("/data/files/a|b"), 1.0f);
}

// Walks one book through its states on disk: absent, archive only, partly downloaded, unpacked,
// outdated, deleted. Creating the manager first matters, because it makes the "files" folder that
// the archive is written into.
TEST_F(AssetsManagerTest, BookFolderQueries) {
  AssetsManager* m = Make("");
  Book book(*Value::Map({"key", "b1", "version", 3}).AsMap());
  const std::string folder = root_ + "/data/files/b1-English";
  EXPECT_EQ(m->GetBookPath(&book), folder);
  EXPECT_EQ(m->GetBookStreamingAssetsPath(&book), root_ + "/assets/files/b1-English");
  EXPECT_FALSE(m->IsBookDownloaded(&book));
  EXPECT_FALSE(m->HasDownloadedContent(&book));
  std::ofstream(folder + ".zip") << "part";
  EXPECT_TRUE(m->HasDownloadedContent(&book));
  EXPECT_FALSE(m->IsPartiallyDownloaded(&book));
  // An archive alone does not count as a partial download. The version being downloaded must also
  // be recorded, here 3, the same as the book's.
  m->prefs->Set("downloading-version-b1", Value(3));
  m->prefs->Set("downloading-version-b1-progress", Value(0.5f));
  EXPECT_TRUE(m->IsPartiallyDownloaded(&book));
  EXPECT_FLOAT_EQ(m->PartiallyDownloadedProgress(&book), 0.5f);
  std::filesystem::create_directories(folder + "/inner");
  EXPECT_TRUE(m->IsBookDownloaded(&book));
  EXPECT_FALSE(m->IsBookNeedToUpdate(&book));
  // The folder is still there, but version 2 is behind the catalogue's 3, so the book needs an
  // update and no longer counts as downloaded.
  book.SetDownloadedVersion(2);
  EXPECT_FALSE(m->IsBookDownloaded(&book));
  EXPECT_TRUE(m->IsBookNeedToUpdate(&book));
  m->DeleteBook(&book);
  EXPECT_FALSE(std::filesystem::exists(folder));
  EXPECT_FALSE(std::filesystem::exists(folder + ".zip"));
  // This book was never downloaded in the test; its packaged data alone makes it count as
  // downloaded.
  Book packaged(*Value::Map({"key", "94"}).AsMap());
  EXPECT_TRUE(m->HasBookStreamingAssetsData(&packaged));
  EXPECT_TRUE(m->IsBookDownloaded(&packaged));
  EXPECT_FALSE(m->IsBookDownloaded(nullptr));
  // A negative count is kept as its magnitude, so -2 reads back as 2.
  m->SetDownloadsInProgress(-2);
  EXPECT_EQ(m->DownloadsInProgress(), 2);
  EXPECT_TRUE(m->IsDownloadingBook());
}

// Versions set in memory have to reach storage when the object is deactivated, without waiting for
// the manager to be destroyed. The prefs are loaded anew to check this.
TEST_F(AssetsManagerTest, AssetVersionsAreSavedWhenTheManagerIsDisabled) {
  AssetsManager* m = Make("");
  m->prefs->Set("/covers/x.png", Value(4));
  m->gameObject()->SetActive(false);
  auto reread = Prefs::Load("assets", false);
  EXPECT_EQ(reread->Get<int32_t>("/covers/x.png", 0), 4);
}

}  // namespace
