/*
 * Runs book downloads against servers that behave and misbehave, and checks what is left on disk,
 * in the preferences and in the request log. The fixture packs a zip of four chunks, serves it
 * from the test store or from nginx, and starts downloads whose callbacks write into an Outcome.
 * RunUntil() then steps the app until an ending has been reported. A server has to be started
 * before Manager() takes its address, and Manager() has to be called before the helpers that use
 * the book's path. Unpacking goes on in workers, so tests wait for them before they judge the
 * folders.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "engine/core/GameObject.h"
#include "engine/io/Files.h"
#include "engine/io/Zip.h"
#include "engine/render/RenderSystem.h"
#include "player/BookReport.h"
#include "player/PlayerFactory.h"
#include "player/actions/ActionTypes.h"
#include "store/assets/AssetsManager.h"
#include "store/downloads/BookDownloads.h"
#include "tests/store/StoreFixture.h"
#include "tests/store/downloads/Nginx.h"
#include "tools/teststore/TestStore.h"
#include "tests/engine/render/Headless.h"

namespace {

namespace fs = std::filesystem;
using VodoZadud::AssetsManager;
using VodoZadud::BookDownloads;
using VodoZadud::Structure::Book;
using Error = AssetsManager::Error;

// The link given to a download. Serve() puts the zip under the same folder, so this and kZipName
// have to change together.
constexpr const char* kToken = "/books/b7/";
constexpr const char* kZipName = "books/b7/ios-English.zip";

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// What one download reported.
struct Outcome {
  // Counts, not flags, so that a callback that comes twice fails a check for exactly 1.
  int successes = 0, failures = 0, cancels = 0;
  // Empty until a failure is reported, so comparing it with an Error also fails when no failure
  // came.
  std::optional<Error> error;
  std::vector<float> progress;
  bool ended() const { return successes + failures + cancels > 0; }
};

class BookDownloadsTest : public StoreTest::StoreFixture {
 protected:
  void SetUp() override {
    StoreFixture::SetUp();
    // Fixed facts, so that the tests see the same device on whichever machine they run.
    Engine::DeviceFacts facts;
    facts.screenWidth = 1920;
    facts.screenHeight = 1080;
    facts.systemMemorySize = 4096;
    Engine::DeviceInfo::Set(facts);
    work_ = root_ + "/work";
    fs::create_directories(work_);
    MakeBookZip();
  }
  void TearDown() override {
    // downloads_ was built on the manager, so it is dropped before the base fixture is torn down.
    downloads_.reset();
    // A worker still unpacking must not outlive the folders.
    WaitForWorkers();
    // storeUrl is static and would otherwise carry this test's server address into the next test.
    AssetsManager::storeUrl.clear();
    StoreFixture::TearDown();
  }

  // The fixture book with a large file of noise beside it, so that the zip takes four chunks.
  void MakeBookZip() {
    const std::string book = std::string(PB_BINARY_DIR) + "/tests/books/minimal";
    ASSERT_TRUE(fs::is_directory(book)) << book;
    std::vector<std::string> items;
    for (const auto& e : fs::directory_iterator(book)) items.push_back(e.path().string());
    // Random bytes hardly compress, so the zip stays about as large as the noise: above three
    // chunks (3 x 1048576 = 3145728) and below four (4194304). The fixed seed gives the same bytes
    // on each run.
    std::string noise(3'300'000, '\0');
    std::mt19937 rng(7);
    for (char& c : noise) c = static_cast<char>(rng());
    const std::string noiseFile = work_ + "/noise.bin";
    ASSERT_TRUE(Engine::Files::WriteAtomic(noiseFile, std::string_view(noise)));
    items.push_back(noiseFile);
    zip_ = work_ + "/book.zip";
    auto made = Engine::Zip::Create(zip_, items);
    ASSERT_TRUE(made.ok) << made.error;
    zipBytes_ = Read(zip_);
    // The offsets and progress values expected by the tests rest on three full chunks and a
    // shorter fourth. A change to the book or to the chunk size that breaks this stops here.
    ASSERT_GT(zipBytes_.size(), 3 * BookDownloads::kChunkSize);
    ASSERT_LT(zipBytes_.size(), 4 * BookDownloads::kChunkSize);
    noise_ = noise;
  }

  void Serve(const std::string& folder) {
    fs::create_directories(fs::path(folder + "/" + kZipName).parent_path());
    // Creates the folders the link needs below the given root; a second call replaces the zip.
    fs::copy_file(zip_, folder + "/" + kZipName, fs::copy_options::overwrite_existing);
  }

  AssetsManager* Manager(const std::string& storeUrl) {
    // Only the first call uses storeUrl. Later calls return the same manager, so a test that
    // restarts its server has to keep the port.
    if (!manager_) {
      AssetsManager::storeUrl = storeUrl;
      manager_ = Engine::GameObject::Create("store-assets")->AddComponent<AssetsManager>();
      downloads_ = std::make_unique<BookDownloads>(*manager_);
      // Short, so that a stalled answer is given up and asked again well within the limit of
      // RunUntil().
      downloads_->requestTimeout = 2.0;
    }
    return manager_;
  }

  std::shared_ptr<Book> MakeBook(int version = 2) {
    return std::make_shared<Book>(*Value::Map({"key", "b7", "version", version}).AsMap());
  }

  // Starts a download; `hook` sees every progress report first.
  std::function<void()> Start(const std::shared_ptr<Book>& book, Outcome& out,
                              std::function<void(float)> hook = nullptr, const std::string& token = kToken) {
    // Filled through the last argument of DownloadBook and returned as a copy; it stays empty when
    // the download is refused. A hook that wants to cancel has to capture the caller's variable by
    // reference, because that is assigned only after Start() returns. The callbacks also hold
    // `out` by reference, so it must live until the download has ended.
    std::function<void()> cancel;
    downloads_->DownloadBook(
        book, token,
        [&out, hook](const std::shared_ptr<Book>&, float f) {
          // Recorded before the hook runs, so a report that makes the hook cancel is still in the
          // list.
          out.progress.push_back(f);
          if (hook) hook(f);
        },
        [&out](const std::shared_ptr<Book>&) { ++out.successes; },
        [&out](const std::shared_ptr<Book>&, Error e) {
          ++out.failures;
          out.error = e;
        },
        [&out](const std::shared_ptr<Book>&) { ++out.cancels; }, &cancel);
    return cancel;
  }

  // Steps short frames with wall time for the loopback and the worker, at most 60 s.
  bool RunUntil(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
      // A false return means the condition did not come true in time. Tests assert the result,
      // since their later checks make sense only after an ending.
      if (std::chrono::steady_clock::now() > end) return false;
      app_->Step(0.02f);
      Settle();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  static void WaitForWorkers() {
    // Gives up silently after 30 s; a test that needs the workers gone checks the count itself.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (BookDownloads::UnpackingWorkers() > 0 && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }

  // Uses a throwaway book with the same key and version as MakeBook(), so tests can ask for the
  // path without passing their book. manager_ is null until Manager() has been called.
  std::string BookPath() const { return manager_->GetBookPath(MakeBookConst().get()); }
  static std::shared_ptr<Book> MakeBookConst() {
    return std::make_shared<Book>(*Value::Map({"key", "b7", "version", 2}).AsMap());
  }

  void DeleteBookFolder() const { fs::remove_all(BookPath()); }

  // An earlier copy of the book, as a finished download of version 1 leaves it.
  void InstallOldCopy(const std::shared_ptr<Book>& book) {
    const std::string path = BookPath();
    fs::create_directories(path);
    // The served zip has no file of this name, so its presence later tells whether the folder was
    // kept or replaced.
    std::ofstream(path + "/old-page.txt") << "old copy";
    book->SetDownloadedVersion(1);
  }

  // Entries beside the book's folder that downloads leave: "-tmp" and "-old" folders.
  std::vector<std::string> Leftovers() const {
    std::vector<std::string> out;
    const fs::path files = fs::path(BookPath()).parent_path();
    std::error_code ec;
    // With the error code a missing parent folder gives an empty list and no exception.
    for (const auto& e : fs::directory_iterator(files, ec)) {
      const std::string name = e.path().filename().string();
      if (name.find("-tmp") != std::string::npos || name.find("-old") != std::string::npos) out.push_back(name);
    }
    return out;
  }

  void ExpectMonotone(const std::vector<float>& progress) {
    // Equal neighbours are allowed; only a fall is an error. The loop starts at 1, so empty and
    // single-entry lists pass.
    for (size_t i = 1; i < progress.size(); ++i)
      EXPECT_GE(progress[i], progress[i - 1]) << "progress fell at report " << i;
  }

  // The unpacked book matches what was served.
  void ExpectInstalled(const std::shared_ptr<Book>& book) {
    const std::string path = BookPath();
    EXPECT_TRUE(fs::is_directory(path));
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print megabytes of noise on a mismatch.
    EXPECT_TRUE(Read(path + "/noise.bin") == noise_) << "the unpacked file differs from the packed one";
    EXPECT_TRUE(fs::exists(path + "/out.data"));
    EXPECT_FALSE(fs::exists(path + "/old-page.txt")) << "the old copy was not replaced";
    // The recorded version has to move from the old copy's to the book's own.
    EXPECT_EQ(book->DownloadedVersion(), book->version);
    // The preference belongs to an unfinished download: ExpectUntouched() wants it kept after a
    // failure, and a finished install has to remove it together with the zip.
    EXPECT_FALSE(manager_->prefs->HasKey("downloading-version-b7"));
    EXPECT_FALSE(fs::exists(path + ".zip"));
    EXPECT_TRUE(Leftovers().empty());
  }

  // A failed download: the old copy is as it was, the zip on disk holds only true bytes.
  void ExpectUntouched(const std::shared_ptr<Book>& book) {
    const std::string path = BookPath();
    EXPECT_EQ(Read(path + "/old-page.txt"), "old copy");
    EXPECT_EQ(book->DownloadedVersion(), 1);
    EXPECT_EQ(manager_->prefs->Get<int32_t>("downloading-version-b7", 0), book->version);
    // Read() gives an empty string for a missing file, so a download that failed before it wrote
    // anything passes the checks below as well.
    const std::string partial = Read(path + ".zip");
    EXPECT_LE(partial.size(), zipBytes_.size());
    // What is on disk must be a prefix of the served zip, since a later download goes on from its
    // end.
    EXPECT_TRUE(partial == zipBytes_.substr(0, partial.size())) << "bytes that are not the archive's were written";
    // Only whole chunks may be written: 0 or 1048576 bytes pass, 1500000 do not.
    EXPECT_EQ(partial.size() % BookDownloads::kChunkSize, 0u);
    EXPECT_TRUE(Leftovers().empty());
  }

  std::string work_, zip_, zipBytes_, noise_;
  AssetsManager* manager_ = nullptr;
  std::unique_ptr<BookDownloads> downloads_;
};

// -- pure checks ----------------------------------------------------------------------------

TEST(BookDownloadsParse, ContentRangeNeedsThreeNumbersInOrder) {
  // Both ends of a range are included, so `to` has to be below `total`: "0-0/1" is a whole file of
  // one byte, while "0-10/10" would be eleven bytes out of ten. Refused cases leave the numbers
  // out, and these are not compared.
  struct Case {
    const char* header;
    bool ok;
    uint64_t from, to, total;
  } cases[] = {
      {"bytes 0-2048/2500000", true, 0, 2048, 2500000},
      {"bytes 1048576-2097151/2500000", true, 1048576, 2097151, 2500000},
      {"bytes 0-0/1", true, 0, 0, 1},
      {"bytes 0-10/10", false},
      {"bytes 5-4/10", false},
      {"bytes */10", false},
      {"bytes 0-10/*", false},
      {"bytes -1-10/20", false},
      {"items 0-10/20", false},
      {"bytes 0-10/20x", false},
      {"", false},
  };
  for (const auto& c : cases) {
    const auto r = BookDownloads::ParseContentRange(c.header);
    EXPECT_EQ(r.has_value(), c.ok) << c.header;
    // Also keeps a missing result from being read when the expectation above has already failed.
    if (r && c.ok) {
      EXPECT_EQ(r->from, c.from) << c.header;
      EXPECT_EQ(r->to, c.to) << c.header;
      EXPECT_EQ(r->total, c.total) << c.header;
    }
  }
}

TEST(BookDownloadsParse, TokensThatCouldLeaveTheAddressAreRefused) {
  for (const char* good : {"/books/b7/", "/a-b_c.d~/", "/x"}) EXPECT_TRUE(BookDownloads::IsSafeToken(good)) << good;
  // A token is joined to the store's address, so it has to start with a slash: a leading digit
  // would lengthen the port number, and a leading "@" would turn the address before it into user
  // info and name another host. Line breaks could add a header, "?" and "#" would cut the path
  // short, and percent signs could hide dots.
  for (const char* bad : {"", "x", "1/books/", "/../secret/", "..", "/a/..", "/a?b=", "/a#b", "/a b/", "/a\r\nX: y", "@evil.example/",
                          "/a%2e%2e/", "\\a"})
    EXPECT_FALSE(BookDownloads::IsSafeToken(bad)) << bad;
}

// -- refusals before anything is touched ---------------------------------------------------------

TEST_F(BookDownloadsTest, AFullQueueOrAnUnsafeLinkFailsAtOnceWithoutTouchingTheDisk) {
  TestStore::Server store(work_ + "/store");
  Serve(work_ + "/store");
  ASSERT_GT(store.Start(), 0);
  Manager(store.base());
  auto book = MakeBook();
  InstallOldCopy(book);
  // Holds text that any write of a download would change; it is compared again at the end.
  std::ofstream(BookPath() + ".zip") << "partial of another version";

  // Ten running downloads fill the queue. The refusal is expected inside Start(), as no frame is
  // stepped before the check.
  manager_->SetDownloadsInProgress(10);
  Outcome full;
  auto cancel = Start(book, full);
  EXPECT_EQ(full.error, Error::QUEUE_IS_FULL);
  EXPECT_FALSE(cancel) << "a refused download has nothing to cancel";
  // Back to 0, so that the refusals below come from the link or the key and not from the queue.
  // The count is checked again at the end to show that a refused download takes no place in it.
  manager_->SetDownloadsInProgress(0);

  for (const char* token : {"/../../etc/", "/books/b7/?x=", ""}) {
    Outcome bad;
    Start(book, bad, nullptr, token);
    EXPECT_EQ(bad.failures, 1) << token;
    EXPECT_EQ(bad.error, Error::INVALID_CONNECTION) << token;
  }
  // The link is a good one here, so only the key with its ".." steps can cause the refusal.
  auto hostileKey = std::make_shared<Book>(*Value::Map({"key", "../../x", "version", 2}).AsMap());
  Outcome badKey;
  Start(hostileKey, badKey);
  EXPECT_EQ(badKey.error, Error::INVALID_CONNECTION);

  // A request that had been started by mistake gets a few frames to reach the server's log.
  Frames(3, 0.1f);
  EXPECT_TRUE(store.log().empty()) << "a refused download sent a request";
  EXPECT_EQ(manager_->DownloadsInProgress(), 0);
  EXPECT_EQ(Read(BookPath() + ".zip"), "partial of another version");
  EXPECT_EQ(Read(BookPath() + "/old-page.txt"), "old copy");
  EXPECT_EQ(book->DownloadedVersion(), 1);
  store.Stop();
}

// -- misbehaving server ----------------------------------------------------------------------

struct FaultCase {
  // Becomes part of the test's name, so it may hold only letters, digits and underscores.
  const char* name;
  TestStore::Fault fault;
  int count;              // answers that misbehave (-1: all)
  bool afterFirstChunk;   // set once the probe has been answered
  std::string method;     // "GET" for stalls and drops of files
  // Whether the retries outlast the fault, which decides between ExpectInstalled() and
  // ExpectUntouched().
  bool succeeds;
};

// GoogleTest finds this by its name and prints the case with it; otherwise a failure would show
// the struct as raw bytes.
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class BookDownloadsFaultTest : public BookDownloadsTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(BookDownloadsFaultTest, RetriesOrFailsWithoutCorruptingTheZip) {
  const FaultCase& c = GetParam();
  TestStore::Server store(work_ + "/store");
  Serve(work_ + "/store");
  ASSERT_GT(store.Start(), 0);
  Manager(store.base());
  auto book = MakeBook();
  InstallOldCopy(book);

  // Set before the start, so the fault already meets the probe, the first request of a download.
  if (!c.afterFirstChunk) store.SetFault(c.fault, c.count, c.method);
  bool set = false;
  Outcome out;
  Start(book, out, [&](float f) {
    // Progress above zero is the sign that the probe is over. `set` arms the fault once; armed
    // anew at each report, a count of 1 would never run out and the cases that should recover
    // would fail.
    if (c.afterFirstChunk && !set && f > 0.0f) {
      set = true;
      store.SetFault(c.fault, c.count, c.method);
    }
  });
  ASSERT_TRUE(RunUntil([&] { return out.ended(); }));
  WaitForWorkers();
  // A stalled answer is let go.
  store.SetFault(TestStore::Fault::None);
  // Success and failure both have to give back the download's place in the queue.
  EXPECT_EQ(manager_->DownloadsInProgress(), 0);
  EXPECT_EQ(out.cancels, 0);
  if (c.succeeds) {
    EXPECT_EQ(out.successes, 1);
    ExpectInstalled(book);
  } else {
    EXPECT_EQ(out.failures, 1);
    EXPECT_EQ(out.error, Error::INVALID_CONNECTION);
    ExpectUntouched(book);
  }
  ExpectMonotone(out.progress);
  store.Stop();
}

using F = TestStore::Fault;
// A fault with count -1 hits each answer until the retries are used up, so it has to end in a
// failure. One or two bad answers have to be made good by asking again.
INSTANTIATE_TEST_SUITE_P(
    Faults, BookDownloadsFaultTest,
    ::testing::Values(FaultCase{"probe_answered_whole", F::NoRange, -1, false, "", false},
                      FaultCase{"probe_with_wrong_range", F::WrongRange, -1, false, "", false},
                      FaultCase{"chunks_answered_whole", F::NoRange, -1, true, "", false},
                      FaultCase{"chunks_with_wrong_range", F::WrongRange, -1, true, "", false},
                      FaultCase{"chunks_empty", F::EmptyRange, -1, true, "", false},
                      FaultCase{"chunks_dropped", F::Drop, -1, true, "GET", false},
                      FaultCase{"one_chunk_answered_whole", F::NoRange, 1, true, "", true},
                      FaultCase{"two_wrong_ranges", F::WrongRange, 2, true, "", true},
                      FaultCase{"one_empty_chunk", F::EmptyRange, 1, true, "", true},
                      FaultCase{"one_dropped_chunk", F::Drop, 1, true, "GET", true},
                      FaultCase{"one_stalled_chunk", F::Stall, 1, true, "GET", true}),
    [](const ::testing::TestParamInfo<FaultCase>& i) { return std::string(i.param.name); });

TEST_F(BookDownloadsTest, AHostileArchiveIsRefusedAndNothingIsWrittenOutsideItsFolder) {
  TestStore::Server store(work_ + "/store");
  Serve(work_ + "/store");
  ASSERT_GT(store.Start(), 0);
  Manager(store.base());
  auto book = MakeBook();
  InstallOldCopy(book);
  store.SetFault(F::HostileZip);
  Outcome out;
  Start(book, out);
  ASSERT_TRUE(RunUntil([&] { return out.ended(); }));
  WaitForWorkers();
  EXPECT_EQ(out.failures, 1);
  EXPECT_EQ(out.error, Error::INVALID_CONNECTION);
  // Searches the whole test root, because an entry that starts with "../" would land beside the
  // unpacking folder and not in it.
  for (const auto& e : fs::recursive_directory_iterator(root_))
    EXPECT_NE(e.path().filename(), "escaped.txt") << e.path();
  EXPECT_EQ(Read(BookPath() + "/old-page.txt"), "old copy");
  EXPECT_EQ(book->DownloadedVersion(), 1);
  EXPECT_TRUE(Leftovers().empty());
  const auto log = store.log();
  // A refusal of the probe or a lost connection would give the same error. A 206 in the log shows
  // that ranges of the archive were really sent.
  EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& l) { return l.find("206") != std::string::npos; }))
      << "the hostile archive never reached the unpacking";
  store.Stop();
}

TEST_F(BookDownloadsTest, ACancelDuringUnpackingLeavesNoFilesAndTheNextDownloadIsUndisturbed) {
  TestStore::Server store(work_ + "/store");
  Serve(work_ + "/store");
  ASSERT_GT(store.Start(), 0);
  Manager(store.base());
  auto book = MakeBook();
  // Never downloaded before.
  book->SetDownloadedVersion(0);

  Outcome first;
  std::function<void()> cancel;
  bool cancelled = false;
  cancel = Start(book, first, [&](float f) {
    // Further reports may follow, so the flag limits the hook to one cancel.
    if (f >= 0.9f && !cancelled) {
      cancelled = true;
      cancel();
    }
  });
  ASSERT_TRUE(cancel);
  ASSERT_TRUE(RunUntil([&] { return first.ended(); }));
  EXPECT_TRUE(cancelled);
  EXPECT_EQ(first.cancels, 1);
  EXPECT_EQ(first.successes, 0);
  EXPECT_EQ(book->DownloadedVersion(), 0);

  // The next download starts while the cancelled worker may still run.
  Outcome second;
  Start(book, second);
  ASSERT_TRUE(RunUntil([&] { return second.ended(); }));
  // The cancelled worker may still be using its own folders, so leftovers can be judged only after
  // this wait.
  WaitForWorkers();
  EXPECT_EQ(BookDownloads::UnpackingWorkers(), 0);
  EXPECT_EQ(second.successes, 1);
  ExpectInstalled(book);
  ExpectMonotone(second.progress);

  // Cancelled alone: nothing of the book is left but its zip.
  book->SetDownloadedVersion(0);
  // The second download has installed the book. Its folder has to go, or the check below that no
  // folder exists would find that copy.
  DeleteBookFolder();
  Outcome third;
  bool cancelledThird = false;
  std::function<void()> cancel3;
  cancel3 = Start(book, third, [&](float f) {
    if (f >= 0.9f && !cancelledThird) {
      cancelledThird = true;
      cancel3();
    }
  });
  ASSERT_TRUE(RunUntil([&] { return third.ended(); }));
  WaitForWorkers();
  EXPECT_EQ(third.cancels, 1);
  EXPECT_FALSE(fs::exists(BookPath()));
  EXPECT_TRUE(Leftovers().empty());
  EXPECT_EQ(book->DownloadedVersion(), 0);
  store.Stop();
}

// -- nginx --------------------------------------------------------------------------------------

class BookDownloadsNginxTest : public BookDownloadsTest {
 protected:
  void SetUp() override {
    // Skipping returns before the base SetUp(), so root_ and nginx_ stay empty. TearDown() runs
    // all the same and tests both.
    if (Nginx::Program().empty()) GTEST_SKIP() << "nginx is not installed (scripts/install-deps)";
    BookDownloadsTest::SetUp();
    nginx_ = std::make_unique<Nginx>(work_ + "/nginx");
    Serve(nginx_->www());
    // The port is chosen in Start(), so tests ask for base() only after this.
    ASSERT_TRUE(nginx_->Start()) << nginx_->ErrorLog();
  }
  void TearDown() override {
    // Stopped first, as its files lie below the folder the base fixture cleans up.
    if (nginx_) nginx_->Stop();
    if (!root_.empty()) BookDownloadsTest::TearDown();
  }
  using Nginx = DownloadTest::Nginx;

  // The byte offsets asked by chunk requests, in order.
  std::vector<uint64_t> ChunkOffsets() const {
    std::vector<uint64_t> out;
    for (const auto& line : nginx_->Requests()) {
      // Requests without an index, such as the probe, are skipped. From "...zip?index=1048576
      // HTTP/1.1 [bytes=1048576-...] 206" the 7 characters of "?index=" are passed over, and
      // stoull reads 1048576 and stops at the space.
      const size_t at = line.find("?index=");
      if (at == std::string::npos) continue;
      out.push_back(std::stoull(line.substr(at + 7)));
      // The offset in the query has to be the start of the Range header, and the answer has to be
      // partial; a 200 would carry the whole file.
      EXPECT_NE(line.find("[bytes=" + std::to_string(out.back()) + "-"), std::string::npos) << line;
      EXPECT_NE(line.find("] 206"), std::string::npos) << line;
    }
    return out;
  }

  std::unique_ptr<Nginx> nginx_;
};

TEST_F(BookDownloadsNginxTest, ADownloadCompletesInRangedChunksAndTheBookOpens) {
  Manager(nginx_->base());
  auto book = MakeBook();
  InstallOldCopy(book);
  Outcome out;
  std::string atUnpacking;
  Start(book, out, [&](float f) {
    // At 1.0 the zip is complete and still on disk. It is removed once the book is installed, so
    // this is the moment to copy it.
    if (f >= 1.0f) atUnpacking = Read(BookPath() + ".zip");
  });
  ASSERT_TRUE(RunUntil([&] { return out.ended(); }));
  ASSERT_EQ(out.successes, 1) << nginx_->ErrorLog();
  EXPECT_TRUE(atUnpacking == zipBytes_) << "the archive on disk differs from the served one";
  // Multiples of 1048576 up to the last one below the zip's size. A repeated or reordered request
  // would change the list.
  const std::vector<uint64_t> expected = {0, 1048576, 2097152, 3145728};
  EXPECT_EQ(ChunkOffsets(), expected);
  ExpectMonotone(out.progress);
  ASSERT_FALSE(out.progress.empty());
  EXPECT_FLOAT_EQ(out.progress.back(), 1.0f);
  // At least one report has to lie in the middle, so a jump from 0 to 1 does not pass.
  EXPECT_TRUE(std::any_of(out.progress.begin(), out.progress.end(), [](float f) { return f > 0.3f && f < 0.9f; }));
  ExpectInstalled(book);

  // The downloaded folder is a book the player opens.
  auto rs = RenderTest::Headless(Engine::RenderBackend::Null, 640, 480);
  ASSERT_TRUE(rs);
  ZozuVeradi::Actions::ActionTypes::RegisterAll();
  ZozuVeradi::Player* player = ZozuVeradi::PlayerFactory::Create();
  const auto report = ZozuVeradi::BookReport::Load(*app_, *player, BookPath());
  // The error is optional, so its name is printed only when there is one.
  EXPECT_TRUE(report.loaded) << (report.error ? ZozuVeradi::BookReport::ErrorName(*report.error) : "");
  // Removed at once, while the render system in rs still exists.
  Engine::DestroyImmediate(player->gameObject());
}

TEST_F(BookDownloadsNginxTest, ADownloadCutOffHalfWayResumesFromTheBytesOnDisk) {
  Manager(nginx_->base());
  auto book = MakeBook();
  InstallOldCopy(book);
  // The manager keeps the address it was first given, so the second start has to use the same
  // port.
  const int port = nginx_->port();
  Outcome cut;
  bool stopped = false;
  Start(book, cut, [&](float f) {
    // 0.9 of one chunk as a share of the zip: about 0.29 for 3.3 million bytes, a little under the
    // 0.32 that a full chunk makes. The server therefore stops around the end of the first chunk.
    if (!stopped && f >= 0.9f * 1048576.0f / static_cast<float>(zipBytes_.size())) {
      stopped = true;
      nginx_->Stop();
    }
  });
  ASSERT_TRUE(RunUntil([&] { return cut.ended(); }));
  ASSERT_TRUE(stopped);
  EXPECT_EQ(cut.failures, 1);
  ExpectUntouched(book);
  const uint64_t onDisk = fs::file_size(BookPath() + ".zip");
  // At least one chunk and less than the whole zip, or there would be nothing to resume.
  ASSERT_GE(onDisk, 1048576u);
  ASSERT_LT(onDisk, zipBytes_.size());

  // Drops the lines of the first attempt, so that the first offset found below belongs to the
  // resumed one.
  nginx_->ClearRequests();
  ASSERT_TRUE(nginx_->Start(port)) << nginx_->ErrorLog();
  Outcome resumed;
  std::string atUnpacking;
  Start(book, resumed, [&](float f) {
    if (f >= 1.0f) atUnpacking = Read(BookPath() + ".zip");
  });
  ASSERT_TRUE(RunUntil([&] { return resumed.ended(); }));
  ASSERT_EQ(resumed.successes, 1);
  const auto offsets = ChunkOffsets();
  ASSERT_FALSE(offsets.empty());
  // With one chunk on disk the first request has to ask from 1048576; a 0 would mean that the
  // download began again.
  EXPECT_EQ(offsets.front(), onDisk) << "the download did not resume from the bytes on disk";
  EXPECT_TRUE(atUnpacking == zipBytes_) << "the resumed archive differs from the served one";
  ExpectInstalled(book);
}

}  // namespace
