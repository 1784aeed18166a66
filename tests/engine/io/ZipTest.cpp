/*
 * Builds archives with libzip itself, so that they can hold entries a well-behaved packer would
 * not make, and runs Zip::Extract, ExtractAsync and Create against them. Each test works in its
 * own temporary folder root_ and unpacks into dest_ below it. The refusal tests look at the disk
 * as well as the result, since an error returned after a file was written would be too late. The
 * last tests feed Create's output back to Extract or compare its bytes.
 */
#include "engine/io/Zip.h"

#include "engine/io/Files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>
#include <zip.h>

using Engine::Files;
using Engine::Zip;
namespace fs = std::filesystem;

namespace {

// One entry of a zip made by the test, possibly hostile.
struct Item {
    std::string name;
    std::string content;
    // The file type bits count too: S_IFLNK here turns the entry into a symbolic link whose
    // content is the link target.
    mode_t mode = 0;  // Unix mode stored in the external attributes (0: none)
    bool encrypt = false;
};

// Writes the items in order and returns false if libzip refuses a step. A name ending in '/'
// becomes a directory entry and its content is ignored. Names go in raw, so "../" and backslashes
// reach the archive unchanged.
bool makeZip(const std::string& path, const std::vector<Item>& items) {
    int err = 0;
    zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!za)
        return false;
    for (const Item& it : items) {
        zip_int64_t index;
        if (!it.name.empty() && it.name.back() == '/') {
            index = zip_dir_add(za, it.name.c_str(), ZIP_FL_ENC_RAW);
        } else {
            // The last argument 0 means libzip neither copies nor frees the buffer. It is read as
            // late as zip_close, so items must stay alive until then.
            zip_source_t* src = zip_source_buffer(za, it.content.data(), it.content.size(), 0);
            index = zip_file_add(za, it.name.c_str(), src, ZIP_FL_ENC_RAW | ZIP_FL_OVERWRITE);
            // zip_file_add takes over the source only when it succeeds; after a failure it still
            // belongs to the caller.
            if (index < 0)
                zip_source_free(src);
        }
        if (index < 0) {
            // Drops the archive without writing it; zip_close would try to save the half-built
            // one.
            zip_discard(za);
            return false;
        }
        // Unix modes live in the upper 16 bits of the external attributes, and ZIP_OPSYS_UNIX
        // tells a reader to interpret them that way.
        if (it.mode)
            zip_file_set_external_attributes(za, static_cast<zip_uint64_t>(index), 0,
                                             ZIP_OPSYS_UNIX, static_cast<zip_uint32_t>(it.mode) << 16);
        if (it.encrypt &&
            zip_file_set_encryption(za, static_cast<zip_uint64_t>(index), ZIP_EM_AES_256, "pw") != 0) {
            zip_discard(za);
            return false;
        }
    }
    // Entry data is compressed, encrypted and written here, so a failure may first show at this
    // point.
    return zip_close(za) == 0;
}

class ZipTest : public ::testing::Test {
protected:
    // mkdtemp replaces the X's in place and so needs a writable buffer. dest_ is only a name at
    // this stage: neither out nor dest exists, which leaves creating them to the extractor.
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "pb-zip-XXXXXX").string();
        root_ = mkdtemp(tmpl.data());
        dest_ = root_ + "/out/dest";
    }
    void TearDown() override { fs::remove_all(root_); }

    std::string root_, dest_;
};

TEST_F(ZipTest, ExtractsFilesAndFoldersWithProgress) {
    std::string zip = root_ + "/good.zip";
    // Covers an entry for the target itself ("./"), a nested file whose parent "dir/inner" has no
    // entry of its own, an empty folder, and a file with an explicit regular-file mode.
    ASSERT_TRUE(makeZip(zip, {{"./", ""},
                              {"top.txt", "top"},
                              {"dir/", ""},
                              {"dir/inner/deep.bin", std::string(50000, 'x')},
                              {"empty/", ""},
                              {"plain.txt", "plain", S_IFREG | 0644}}));
    std::vector<float> progress;
    auto r = Zip::Extract(zip, dest_, {}, [&](float f) { progress.push_back(f); });
    ASSERT_TRUE(r.ok) << r.error;
    // 3 for "top", 50000 for deep.bin and 5 for "plain"; folders add nothing.
    EXPECT_EQ(r.bytes, 50008u);
    EXPECT_EQ(Files::ReadAllText(dest_ + "/top.txt").value_or(""), "top");
    EXPECT_EQ(Files::FileSize(dest_ + "/dir/inner/deep.bin").value_or(0), 50000u);
    EXPECT_TRUE(Files::DirectoryExists(dest_ + "/empty"));
    EXPECT_EQ(Files::ReadAllText(dest_ + "/plain.txt").value_or(""), "plain");
    ASSERT_FALSE(progress.empty());
    // Progress may repeat a value but must not go back, and it has to end at exactly full.
    for (std::size_t i = 1; i < progress.size(); ++i)
        EXPECT_GE(progress[i], progress[i - 1]);
    EXPECT_FLOAT_EQ(progress.back(), 1.0f);
    // Nothing but the entries (no temporary files).
    EXPECT_EQ(Files::ListRecursive(dest_),
              (std::vector<std::string>{"dir/inner/deep.bin", "plain.txt", "top.txt"}));
}

TEST_F(ZipTest, RefusesEveryHostileEntryKindBeforeWritingAnything) {
    struct Case {
        const char* what;
        Item bad;
        const char* error;
    };
    // The error texts are fragments looked up in the message, so wording around them can change.
    // Names that leave the target expect "outside"; entries that are not plain files or folders
    // expect their kind to be named.
    const std::vector<Case> cases = {
        {"parent", {"../evil.txt", "x"}, "outside"},
        {"deep parent", {"a/../../evil.txt", "x"}, "outside"},
        {"backslash parent", {"a\\..\\..\\evil.txt", "x"}, "outside"},
        {"absolute", {"/tmp/evil.txt", "x"}, "outside"},
        {"drive", {"C:/evil.txt", "x"}, "outside"},
        {"symlink", {"link", "/etc/passwd", S_IFLNK | 0777}, "symbolic link"},
        {"char device", {"dev", "", S_IFCHR | 0644}, "device"},
        {"block device", {"blk", "", S_IFBLK | 0644}, "device"},
        {"fifo", {"fifo", "", S_IFIFO | 0644}, "fifo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string zip = root_ + "/bad.zip";
        // The bad entry sits between two good ones. An extractor that checked entries while
        // unpacking would already have written first.txt.
        ASSERT_TRUE(makeZip(zip, {{"first.txt", "ok"}, c.bad, {"last.txt", "ok"}}));
        auto r = Zip::Extract(zip, dest_);
        EXPECT_FALSE(r.ok);
        EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
        EXPECT_TRUE(Files::ListRecursive(dest_).empty());
        // These are the places the climbing names would reach: one level above dest_ is out, two
        // levels above is root_.
        EXPECT_FALSE(Files::Exists(root_ + "/out/evil.txt"));
        EXPECT_FALSE(Files::Exists(root_ + "/evil.txt"));
        // Gives the next case an empty target, so a leftover cannot be blamed on the wrong entry.
        fs::remove_all(dest_);
    }
}

TEST_F(ZipTest, RefusesEncryptedEntries) {
    std::string zip = root_ + "/enc.zip";
    // Encryption depends on how libzip was built, so failing to make the archive skips the test
    // instead of failing it.
    if (!makeZip(zip, {{"secret.txt", "hidden", 0, true}}))
        GTEST_SKIP() << "this libzip cannot write encrypted entries";
    auto r = Zip::Extract(zip, dest_);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("encrypted"), std::string::npos) << r.error;
}

TEST_F(ZipTest, RefusesALinkPlantedInTheTargetFolder) {
    fs::create_directories(dest_);
    fs::create_directories(root_ + "/elsewhere");
    // The entry name "sub/file.txt" is harmless in itself. Only a look at the folders on disk
    // reveals that "sub" leads out of the target.
    fs::create_directory_symlink(root_ + "/elsewhere", dest_ + "/sub");
    std::string zip = root_ + "/via-link.zip";
    ASSERT_TRUE(makeZip(zip, {{"sub/file.txt", "x"}}));
    auto r = Zip::Extract(zip, dest_);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(Files::List(root_ + "/elsewhere").empty());
}

TEST_F(ZipTest, CapsEntryCountAndTotalSize) {
    std::string zip = root_ + "/many.zip";
    ASSERT_TRUE(makeZip(zip, {{"1", "a"}, {"2", "b"}, {"3", "c"}, {"4", "d"}}));
    Zip::Limits few;
    // Four entries against a limit of three.
    few.maxEntries = 3;
    auto r = Zip::Extract(zip, dest_, few);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("entries"), std::string::npos) << r.error;

    std::string big = root_ + "/big.zip";
    // Highly compressible: small on disk, large when unpacked.
    ASSERT_TRUE(makeZip(big, {{"a", std::string(600, 'z')}, {"b", std::string(600, 'z')}}));
    Zip::Limits small;
    // Each file fits by itself, but 600 + 600 = 1200 exceeds 1000, so the limit has to apply to
    // the sum.
    small.maxTotalBytes = 1000;
    r = Zip::Extract(big, dest_, small);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("limit"), std::string::npos) << r.error;
    // Not even "a", which fits within the limit, may be left behind.
    EXPECT_TRUE(Files::ListRecursive(dest_).empty());

    // The limit is inclusive: exactly 1200 bytes pass.
    small.maxTotalBytes = 1200;
    EXPECT_TRUE(Zip::Extract(big, dest_, small).ok);
}

TEST_F(ZipTest, NotAZipFails) {
    Files::WriteAtomic(root_ + "/junk.zip", std::string_view("this is not a zip at all"));
    // Covers a file that exists but has no zip structure, and a path with no file at all.
    EXPECT_FALSE(Zip::Extract(root_ + "/junk.zip", dest_).ok);
    EXPECT_FALSE(Zip::Extract(root_ + "/missing.zip", dest_).ok);
}

TEST_F(ZipTest, CorruptDataIsReported) {
    std::string zip = root_ + "/corrupt.zip";
    ASSERT_TRUE(makeZip(zip, {{"data.txt", std::string(4000, 'q') + "tail"}}));
    auto bytes = Files::ReadAll(zip).value();
    // Flip bytes inside the compressed data (after the 30-byte local header and the name).
    for (std::size_t i = 40; i < 50 && i < bytes.size(); ++i)
        bytes[i] ^= 0x5a;
    Files::WriteAtomic(zip, bytes);
    // Damage found while unpacking must not leave a partial file under the entry's final name.
    auto r = Zip::Extract(zip, dest_);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(Files::Exists(dest_ + "/data.txt"));
}

TEST_F(ZipTest, ExtractAsyncReportsThroughTheJob) {
    std::string zip = root_ + "/async.zip";
    ASSERT_TRUE(makeZip(zip, {{"a.txt", "A"}, {"b/c.txt", "C"}}));
    auto job = Zip::ExtractAsync(zip, dest_);
    // Bounded wait of at least five seconds, so a stuck job fails the test instead of hanging it.
    // The result is read only once done has been seen.
    for (int i = 0; i < 5000 && !job->done.load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(job->done.load());
    EXPECT_FALSE(job->failed.load());
    EXPECT_TRUE(job->result.ok) << job->result.error;
    EXPECT_FLOAT_EQ(job->progress.load(), 1.0f);
    EXPECT_EQ(Files::ReadAllText(dest_ + "/b/c.txt").value_or(""), "C");

    auto bad = Zip::ExtractAsync(root_ + "/missing.zip", dest_);
    for (int i = 0; i < 5000 && !bad->done.load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // An archive that cannot be opened still ends the job: failed is set and result.error says
    // why.
    EXPECT_TRUE(bad->failed.load());
    EXPECT_FALSE(bad->result.error.empty());
}

TEST_F(ZipTest, CreateThenExtractRoundTrips) {
    // The folders in, in/folder and in/folder/sub do not exist yet; WriteAtomic makes them.
    Files::WriteAtomic(root_ + "/in/one.txt", std::string_view("one"));
    Files::WriteAtomic(root_ + "/in/folder/two.txt", std::string_view("two"));
    Files::WriteAtomic(root_ + "/in/folder/sub/three.txt", std::string_view("three"));
    std::string zip = root_ + "/made/pack.zip";
    // A file is stored under its own name and a folder under its last path part, so "in" does not
    // appear in the archive. The folder "made" is missing beforehand as well.
    auto made = Zip::Create(zip, {root_ + "/in/one.txt", root_ + "/in/folder"});
    ASSERT_TRUE(made.ok) << made.error;
    auto r = Zip::Extract(zip, dest_);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(Files::ListRecursive(dest_),
              (std::vector<std::string>{"folder/sub/three.txt", "folder/two.txt", "one.txt"}));
    EXPECT_EQ(Files::ReadAllText(dest_ + "/folder/sub/three.txt").value_or(""), "three");
}

TEST_F(ZipTest, CreateRefusesDuplicatesAndMissingFilesAndKeepsTheOldArchive) {
    Files::WriteAtomic(root_ + "/a/x.txt", std::string_view("1"));
    Files::WriteAtomic(root_ + "/b/x.txt", std::string_view("2"));
    std::string zip = root_ + "/pack.zip";
    ASSERT_TRUE(Zip::Create(zip, {root_ + "/a/x.txt"}).ok);
    auto before = Files::ReadAll(zip).value();

    // Both inputs come from different folders but would be stored as "x.txt".
    auto dup = Zip::Create(zip, {root_ + "/a/x.txt", root_ + "/b/x.txt"});
    EXPECT_FALSE(dup.ok);
    EXPECT_NE(dup.error.find("x.txt"), std::string::npos);
    auto missing = Zip::Create(zip, {root_ + "/nope.txt"});
    EXPECT_FALSE(missing.ok);
    // Compared byte by byte after both failures: a refused Create must not touch the archive
    // already at that path.
    EXPECT_EQ(Files::ReadAll(zip).value(), before);
}

} // namespace
