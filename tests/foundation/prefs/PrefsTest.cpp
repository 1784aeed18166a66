/*
 * These tests drive the key-value stores through real files under a fresh temporary root. A store
 * is opened with Load, changed in memory and written back by Save, which does nothing while the
 * store is clean. The checks therefore look in two places: at the dirty flag and map in memory,
 * and at the bytes on disk or a second Load of the same id. The later tests cover damaged, blocked
 * and refused files. The default store belongs to the process and not to a test, so its test first
 * brings it to a known state.
 */
#include "foundation/prefs/Prefs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/LogCapture.h"
#include "engine/io/Folders.h"
#include "foundation/formats/BinMsg.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// A path that cannot be opened gives an empty vector, because the stream iterator is at its end
// from the start. Callers that must tell missing from empty check fs::exists first.
Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Gives each test its own root folder, so files left by one test cannot be read by the next. The
// default store's memory is not covered by this.
class PrefsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X characters in place, so the template has to be a writable array
    // and not a pointer to a literal.
    char tmpl[] = "/tmp/prefs-test-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    // The root is switched before the two folders are asked for; in the other order data_ and
    // cache_ would point outside the test's root.
    Engine::Folders::UseRoot(root_);
    data_ = Engine::Folders::persistentDataPath();
    cache_ = Engine::Folders::temporaryCachePath();
  }
  void TearDown() override {
    Engine::Folders::Reset();
    fs::remove_all(root_);
  }
  // Spells the naming rule out again without calling Prefs::GetPath, so a wrong path there shows
  // up as a missing file here. It does not fit the empty id, whose path is prefs.txt without a
  // dash.
  std::string Path(const std::string& id, bool temporary = false) {
    return (temporary ? cache_ : data_) + "/prefs-" + id + ".txt";
  }
  std::vector<std::string> FilesIn(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    // Directory iteration has no set order, so the names are sorted to make comparison with a
    // fixed list possible.
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string root_, data_, cache_;
};

TEST_F(PrefsTest, PathsFollowTheNamingRule) {
  EXPECT_EQ(Prefs::GetPath("user-prefs", false), data_ + "/prefs-user-prefs.txt");
  EXPECT_EQ(Prefs::GetPath("user-prefs-tmp", true), cache_ + "/prefs-user-prefs-tmp.txt");
  EXPECT_EQ(Prefs::GetPath("", false), data_ + "/prefs.txt");
}

TEST_F(PrefsTest, AStoreWithoutFileStartsEmptyAndWritesNothingUntilChanged) {
  auto store = Prefs::Load("user-prefs", false);
  // With no file to measure, the initial size is a fixed 256. Once a file exists it is that file's
  // size, as the end of this test checks.
  EXPECT_EQ(store->initialSize(), 256);
  EXPECT_FALSE(store->dirty());
  EXPECT_TRUE(store->GetData()->empty());
  EXPECT_TRUE(Value((*store)["missing"]).IsNull());
  // The store has been read but not changed. Since no file appears, this also shows that reading a
  // missing key through the indexer does not count as a change.
  store->Save();
  EXPECT_FALSE(fs::exists(Path("user-prefs")));

  store->Set("language", Value("de"));
  EXPECT_TRUE(store->dirty());
  store->Save();
  EXPECT_FALSE(store->dirty());
  ASSERT_TRUE(fs::exists(Path("user-prefs")));
  EXPECT_TRUE(Value::DeepEquals(BinMsg::Decode(ReadFile(Path("user-prefs"))),
                                Value::Map({"language", "de"})));

  auto again = Prefs::Load("user-prefs", false);
  EXPECT_EQ(again->Get<std::string>("language"), "de");
  // The size is taken when the store is opened, so it matches the file the first store has just
  // saved.
  EXPECT_EQ(again->initialSize(), static_cast<int32_t>(fs::file_size(Path("user-prefs"))));
}

TEST_F(PrefsTest, DirtyRules) {
  auto store = Prefs::Load("rules", false);
  // On an empty map deleting changes nothing.
  store->DeleteKey("nothing");
  store->DeleteAll();
  EXPECT_FALSE(store->dirty());
  // Replacing an empty map with another empty map is no change, even though the map object is a
  // new one.
  store->SetData(std::make_shared<ValueMap>());
  EXPECT_FALSE(store->dirty());

  // The indexer marks the store dirty.
  (*store)["a"] = Value(1);
  EXPECT_TRUE(store->dirty());
  EXPECT_EQ(Value((*store)["a"]).AsInt(), 1);
  store->Save();
  EXPECT_FALSE(store->dirty());

  // Deleting a missing key from a non-empty map still marks it dirty.
  store->DeleteKey("missing");
  EXPECT_TRUE(store->dirty());
  store->Save();

  // Changes made through GetData do not.
  store->GetData()->Set(Value("b"), Value(2));
  EXPECT_FALSE(store->dirty());
  // The store is clean, so this Save skips the file and "b" stays in memory only. Code that edits
  // the map through GetData has to mark the store dirty by some other change, or the edit is lost.
  store->Save();
  EXPECT_FALSE(Prefs::Load("rules", false)->HasKey("b"));

  // The map still holds "a" and the unsaved "b", so unlike the call at the start of the test this
  // one has something to delete and marks the store dirty.
  store->DeleteAll();
  EXPECT_TRUE(store->dirty());
  EXPECT_TRUE(store->GetData()->empty());
  store->Save();

  // SetData with a non-empty map on an empty store, and an empty one on a non-empty store.
  store->SetData(std::make_shared<ValueMap>());
  EXPECT_FALSE(store->dirty());
  auto m = std::make_shared<ValueMap>();
  m->Set(Value("x"), Value(true));
  store->SetData(m);
  EXPECT_TRUE(store->dirty());
  // The pointers are equal: the store takes over the map it is given instead of copying it, so the
  // caller's m and the store share later edits.
  EXPECT_EQ(store->GetData(), m);
  store->Save();
  // A null map is taken as an empty one, so GetData can still be dereferenced afterwards. The
  // store held "x", which makes this a change.
  store->SetData(nullptr);
  EXPECT_TRUE(store->dirty());
  EXPECT_TRUE(store->GetData()->empty());
}

TEST_F(PrefsTest, TypedReadsFollowTheGetterRules) {
  auto store = Prefs::Load("typed", false);
  store->Set("int", Value(3));
  store->Set("float", Value(2.5f));
  store->Set("list", Value::List({1}));
  store->Set("ints", Value::TypedArray(std::vector<int32_t>{4, 5}));
  // There are two forms of Get. Without a default, a missing key gives the type's zero value and a
  // value of another type throws. With a default, both cases give the default.
  EXPECT_EQ(store->Get<int32_t>("missing"), 0);
  EXPECT_FALSE(store->Get<bool>("missing"));
  EXPECT_EQ(store->Get<int32_t>("int"), 3);
  EXPECT_THROW(store->Get<bool>("int"), InvalidCastError);
  // Numbers are not converted: the stored 2.5f read as int32_t gives the default 9, not 2. Reading
  // it as double below gives 1.0 for the same reason.
  EXPECT_EQ(store->Get<int32_t>("float", 9), 9);
  EXPECT_EQ(store->Get<float>("float", 0.0f), 2.5f);
  EXPECT_EQ(store->Get<double>("float", 1.0), 1.0);
  EXPECT_EQ(store->Get<std::string>("int", "d"), "d");
  EXPECT_EQ(store->Get<ListPtr>("list", nullptr)->size(), 1u);
  EXPECT_EQ(*store->Get<IntArrayPtr>("ints", nullptr), (std::vector<int32_t>{4, 5}));
  // Asking for Value skips the type check and hands back the entry with its stored kind.
  EXPECT_TRUE(store->Get<Value>("int").Is(ValueKind::Int));

  size_t entries = 0;
  for (const auto& [key, value] : *store) {
    EXPECT_TRUE(key.IsString());
    ++entries;
  }
  // Four keys were set. The reads of "missing" above must not have added a fifth.
  EXPECT_EQ(entries, 4u);
}

// Each Load builds its own map from the file, so neither store sees the other's change. Here
// second saves first and first saves last, which leaves "first" on disk.
TEST_F(PrefsTest, TwoCopiesOfOneStoreAreIndependentAndTheLastSaveWins) {
  auto first = Prefs::Load("shared", false);
  auto second = Prefs::Load("shared", false);
  first->Set("who", Value("first"));
  second->Set("who", Value("second"));
  EXPECT_EQ(first->Get<std::string>("who"), "first");
  second->Save();
  first->Save();
  EXPECT_EQ(Prefs::Load("shared", false)->Get<std::string>("who"), "first");
}

TEST_F(PrefsTest, AFileHoldingAListOpensEmptyAndIsReplacedOnSave) {
  Prefs::Save("listed", Value::List({1, 2}), false);
  EXPECT_TRUE(Prefs::Load<ListPtr>("listed", false));
  // Opening the file as a store needs a map at the top. A list decodes well but does not fit, so
  // the store starts empty instead of throwing.
  auto store = Prefs::Load("listed", false);
  EXPECT_TRUE(store->GetData()->empty());
  store->Set("k", Value(1));
  store->Save();
  EXPECT_TRUE(Prefs::Load<MapPtr>("listed", false));
  EXPECT_TRUE(fs::exists(Path("listed")));
  // The .bad copy is for files that cannot be decoded. A readable list is simply overwritten, so
  // its contents are gone after the save.
  EXPECT_FALSE(fs::exists(Path("listed") + ".bad"));
}

TEST_F(PrefsTest, LoadValueWithoutOpeningAStore) {
  EXPECT_FALSE(Prefs::Load<MapPtr>("absent", false));
  EXPECT_TRUE(Prefs::Load<Value>("absent", false).IsNull());
  Prefs::Save("one", Value::Map({"a", 1}), true);
  EXPECT_TRUE(fs::exists(Path("one", true)));
  EXPECT_EQ(Prefs::Load<MapPtr>("one", true)->Get("a").AsInt(), 1);
  // The file is present and readable but holds a map. The typed load throws here, whereas an
  // absent file gives a null pointer.
  EXPECT_THROW(Prefs::Load<ListPtr>("one", true), InvalidCastError);
  // Three bytes are too few to hold a value; such a file reads as if nothing were stored, without
  // an exception.
  WriteFile(Path("short"), Bytes{0, 0, 0});
  EXPECT_FALSE(Prefs::Load<MapPtr>("short", false));

  Prefs::Remove("one", true);
  EXPECT_FALSE(fs::exists(Path("one", true)));
  EXPECT_NO_THROW(Prefs::Remove("one", true));
}

TEST_F(PrefsTest, TemporaryStoresLiveInTheCacheFolder) {
  auto store = Prefs::Load("user-prefs-tmp", true);
  store->Set("x", Value(1));
  store->Save();
  EXPECT_TRUE(fs::exists(Path("user-prefs-tmp", true)));
  EXPECT_FALSE(fs::exists(Path("user-prefs-tmp", false)));
}

TEST_F(PrefsTest, AStoreWithAnEmptyIdNeverTouchesAFile) {
  // A file is planted at the path that the empty id maps to. It must neither be read into the
  // store nor be changed by Save.
  WriteFile(data_ + "/prefs.txt", BinMsg::Encode(Value::Map({"a", 1})));
  auto store = Prefs::Load("", false);
  EXPECT_TRUE(store->GetData()->empty());
  store->Set("b", Value(2));
  store->Save();
  // Save still clears the flag although nothing reaches the disk, so a clean flag on such a store
  // does not mean the data was stored.
  EXPECT_FALSE(store->dirty());
  EXPECT_TRUE(Value::DeepEquals(BinMsg::Decode(ReadFile(data_ + "/prefs.txt")), Value::Map({"a", 1})));
}

TEST_F(PrefsTest, DefaultStore) {
  // The default store is opened once per process; start from a clean state in this folder.
  Prefs::DeleteAll();
  Prefs::Save(true);  // written even when nothing changed
  ASSERT_TRUE(fs::exists(Path("defaults")));
  EXPECT_TRUE(Value::DeepEquals(BinMsg::Decode(ReadFile(Path("defaults"))), Value::NewMap()));

  Prefs::Set("is_rated", Value(true));
  EXPECT_TRUE(Prefs::HasKey("is_rated"));
  EXPECT_TRUE(Prefs::Get<bool>("is_rated", false));
  EXPECT_TRUE(Prefs::Get("is_rated").AsBool());
  EXPECT_EQ(Prefs::Get<double>("is_rated", 4.0), 4.0);
  Prefs::Save(false);
  // Opens a separate store on the same id, so the value must have come from the file and not from
  // the default store's memory.
  EXPECT_TRUE(Prefs::Load("defaults", false)->Get<bool>("is_rated"));

  // A clean default store is not written again.
  fs::remove(Path("defaults"));
  Prefs::Save(false);
  EXPECT_FALSE(fs::exists(Path("defaults")));
  // Deleting a key that exists makes the store dirty again, which is why the next unforced Save
  // brings the file back.
  Prefs::DeleteKey("is_rated");
  EXPECT_FALSE(Prefs::HasKey("is_rated"));
  Prefs::Save(false);
  EXPECT_TRUE(fs::exists(Path("defaults")));
}

// Saving replaces the file by renaming a finished temporary file over it: another link to
// the old file keeps the old bytes, and no temporary file is left behind.
TEST_F(PrefsTest, SaveWritesATemporaryFileAndRenamesItIntoPlace) {
  auto store = Prefs::Load("atomic", false);
  store->Set("v", Value(1));
  store->Save();
  Bytes before = ReadFile(Path("atomic"));
  // The link lies in root_ and not in data_, so the folder listing at the end sees just the
  // store's own file.
  std::string link = root_ + "/old-link";
  ASSERT_EQ(::link(Path("atomic").c_str(), link.c_str()), 0);

  store->Set("v", Value(2));
  store->Save();
  EXPECT_EQ(ReadFile(link), before);
  EXPECT_EQ(Prefs::Load("atomic", false)->Get<int32_t>("v"), 2);
  EXPECT_EQ(FilesIn(data_), std::vector<std::string>{"prefs-atomic.txt"});
}

TEST_F(PrefsTest, AFailedSaveRaisesKeepsTheStoreDirtyAndLeavesNoTemporaryFile) {
  auto store = Prefs::Load("blocked", false);
  store->Set("v", Value(1));
  fs::create_directories(Path("blocked") + "/inside");  // a folder where the file should go
  // A file cannot be renamed over a folder, so the save fails at the point of putting the new file
  // in place.
  EXPECT_THROW(store->Save(), Prefs::FileError);
  EXPECT_TRUE(store->dirty());
  EXPECT_EQ(FilesIn(data_), std::vector<std::string>{"prefs-blocked.txt"});
  fs::remove_all(Path("blocked"));
  // No new Set is needed before the retry: the failed save kept both the value and the dirty flag.
  store->Save();
  EXPECT_FALSE(store->dirty());
  EXPECT_EQ(Prefs::Load("blocked", false)->Get<int32_t>("v"), 1);
}

TEST_F(PrefsTest, AFileThatExistsButCannotBeReadRaises) {
  fs::create_directories(Path("folder"));
  // A missing file opens as an empty store and a corrupt one is set aside, but a path that exists
  // and cannot be read throws. Otherwise a later save could replace data that was merely out of
  // reach.
  EXPECT_THROW(Prefs::Load("folder", false), Prefs::FileError);
}

TEST_F(PrefsTest, ACorruptStoreFileOpensEmptyAndIsKeptAside) {
  // A map announcing two entries that ends after the first key.
  Bytes corrupt = {0, 0, 0, 0, 0, 0, 0xC2, 0x21, 'a'};
  WriteFile(Path("user-prefs"), corrupt);
  Engine::LogCapture log;
  auto store = Prefs::Load("user-prefs", false);
  EXPECT_TRUE(store->GetData()->empty());
  EXPECT_FALSE(store->dirty());
  EXPECT_TRUE(log.Contains("prefs-user-prefs.txt.bad", Engine::LogLevel::Warning));
  // The damaged file is moved, not copied, so the original name is free for the next save.
  EXPECT_FALSE(fs::exists(Path("user-prefs")));
  EXPECT_EQ(ReadFile(Path("user-prefs") + ".bad"), corrupt);

  // Later starts are not blocked, and the next save writes a sound file.
  store->Set("language", Value("en"));
  store->Save();
  EXPECT_EQ(Prefs::Load("user-prefs", false)->Get<std::string>("language"), "en");
  EXPECT_EQ(ReadFile(Path("user-prefs") + ".bad"), corrupt);
}

TEST_F(PrefsTest, IdsOutsideTheAllowedCharactersAreRefused) {
  EXPECT_TRUE(Prefs::IsValidId("app-0b5c.user_1"));
  for (const char* bad : {"../escape", "a/b", "with space", "semi;colon", "t\xC3\xA9st"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(Prefs::IsValidId(bad));
    Engine::LogCapture log;
    auto store = Prefs::Load(bad, false);
    // The capture is created anew for each id, after the IsValidId call, so this counts the
    // message from opening the store alone.
    EXPECT_EQ(log.Count("refused store id", Engine::LogLevel::Error), 1u);
    EXPECT_TRUE(store->GetData()->empty());
    store->Set("k", Value(1));
    store->Save();
    Prefs::Save(bad, Value::Map({"k", 1}), false);
    Prefs::Remove(bad, false);
    EXPECT_TRUE(Prefs::Load<Value>(bad, false).IsNull());
    // Opening the store, the static Save, Remove and the static Load make four. The lower bound
    // leaves open whether the store's own Save logs as well.
    EXPECT_GE(log.Count("refused store id", Engine::LogLevel::Error), 4u);
  }
  // Nothing was written anywhere under the root.
  size_t files = 0;
  // The walk covers the whole root and not just data_, because an id with slashes or dots could
  // lead into a neighbouring folder.
  for (const auto& e : fs::recursive_directory_iterator(root_))
    if (e.is_regular_file()) ++files;
  EXPECT_EQ(files, 0u);
}

}  // namespace
