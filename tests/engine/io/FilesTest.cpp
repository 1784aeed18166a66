/*
 * Runs the Files functions on a real folder: atomic writes, reads, appends, deletes, moves and
 * listings. Each test gets its own folder below the system's temporary path and removes it at the
 * end. Failures come back as false or as an empty optional, with a message if the caller passes a
 * string for it, so the tests check the return value, the message and what is left on disk.
 */
#include "engine/io/Files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using Engine::Files;
namespace fs = std::filesystem;

namespace {

class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the six X characters in place, so it needs a writable buffer and not
        // a literal. The pointer it returns points into that buffer, and dir_ takes a copy before
        // the buffer goes.
        std::string tmpl = (fs::temp_directory_path() / "pb-files-XXXXXX").string();
        dir_ = mkdtemp(tmpl.data());
    }
    // remove_all deletes symbolic links themselves and leaves their targets alone.
    void TearDown() override { fs::remove_all(dir_); }
    std::string dir_;
};

TEST_F(FilesTest, WriteAtomicCreatesFoldersReplacesAndLeavesNoTemporaries) {
    // Neither a nor b exists yet, so the first write has to create both.
    std::string path = dir_ + "/a/b/c.txt";
    ASSERT_TRUE(Files::WriteAtomic(path, std::string_view("first")));
    EXPECT_EQ(Files::ReadAllText(path).value_or(""), "first");
    ASSERT_TRUE(Files::WriteAtomic(path, std::string_view("second, longer")));
    EXPECT_EQ(Files::ReadAllText(path).value_or(""), "second, longer");
    // Writing nothing still replaces the file, leaving it there with size 0. The fallback of 99
    // below keeps a missing size from passing as zero.
    ASSERT_TRUE(Files::WriteAtomic(path, std::string_view("")));
    EXPECT_EQ(Files::FileSize(path).value_or(99), 0u);
    // The new content is expected under its final name alone; a temporary file left beside it
    // would show in this list.
    EXPECT_EQ(Files::List(dir_ + "/a/b"), std::vector<std::string>{"c.txt"});
}

TEST_F(FilesTest, FailedWriteKeepsTheOldFile) {
    std::string path = dir_ + "/keep.txt";
    ASSERT_TRUE(Files::WriteAtomic(path, std::string_view("precious")));
    // A file-size limit makes the write fail part-way, even for root.
    struct rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // Going over the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, the write call returns an error instead.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    // Copies the old limits and lowers just the soft one. An unprivileged process may raise that
    // again up to the hard limit.
    struct rlimit small = old;
    small.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string error;
    // 4096 bytes against a limit of 64. The result is kept for later because the limit and the
    // handler apply to the whole process and must be back before gtest reports anything.
    bool ok = Files::WriteAtomic(path, std::string(4096, 'n'), &error);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(Files::ReadAllText(path).value_or(""), "precious");
    EXPECT_EQ(Files::List(dir_), std::vector<std::string>{"keep.txt"});
}

TEST_F(FilesTest, WriteOntoAFolderFails) {
    // The inner folder shows that the failed write neither removed nor emptied the folder in its
    // place.
    fs::create_directories(dir_ + "/folder/inner");
    std::string error;
    EXPECT_FALSE(Files::WriteAtomic(dir_ + "/folder", std::string_view("x"), &error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(Files::DirectoryExists(dir_ + "/folder/inner"));
}

TEST_F(FilesTest, ReadMissingOrFolderGivesNothingWithAnError) {
    std::string error;
    EXPECT_FALSE(Files::ReadAll(dir_ + "/missing", &error));
    // The message has to name the path that could not be read.
    EXPECT_NE(error.find("missing"), std::string::npos);
    EXPECT_FALSE(Files::ReadAll(dir_));
    EXPECT_FALSE(Files::FileExists(dir_));
    EXPECT_TRUE(Files::DirectoryExists(dir_));
    EXPECT_TRUE(Files::Exists(dir_));
}

TEST_F(FilesTest, BinaryRoundTrip) {
    // Multiplying by 7 runs through all 256 byte values before repeating, zero and line ends
    // included, so text handling or a stop at a zero byte would show. For example, i = 37 gives
    // 259, stored as 3.
    std::vector<std::uint8_t> bytes(300000);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7);
    ASSERT_TRUE(Files::WriteAtomic(dir_ + "/bin", bytes));
    EXPECT_EQ(Files::ReadAll(dir_ + "/bin").value(), bytes);
}

TEST_F(FilesTest, AppendCreatesThenExtends) {
    std::string path = dir_ + "/sub/log.txt";
    ASSERT_TRUE(Files::Append(path, std::string_view("one")));
    ASSERT_TRUE(Files::Append(path, std::string_view(",two")));
    EXPECT_EQ(Files::ReadAllText(path).value_or(""), "one,two");
}

TEST_F(FilesTest, DeleteTreatsMissingAsDone) {
    // The wanted state is that the path is gone, so a missing path counts as success for both
    // calls.
    EXPECT_TRUE(Files::Delete(dir_ + "/nothing"));
    EXPECT_TRUE(Files::DeleteRecursive(dir_ + "/nothing"));
    Files::WriteAtomic(dir_ + "/f", std::string_view("x"));
    EXPECT_TRUE(Files::Delete(dir_ + "/f"));
    EXPECT_FALSE(Files::Exists(dir_ + "/f"));
    fs::create_directories(dir_ + "/full/x");
    EXPECT_FALSE(Files::Delete(dir_ + "/full")); // not empty
    EXPECT_TRUE(Files::Exists(dir_ + "/full"));
}

TEST_F(FilesTest, RecursiveDeleteRemovesLinksWithoutFollowingThem) {
    std::string outside = dir_ + "/outside";
    Files::WriteAtomic(outside + "/keep.txt", std::string_view("keep"));
    Files::WriteAtomic(dir_ + "/tree/a/b.txt", std::string_view("b"));
    // The link sits inside the deleted tree and leads out of it. Following it would delete
    // keep.txt.
    fs::create_directory_symlink(outside, dir_ + "/tree/a/link");
    ASSERT_TRUE(Files::DeleteRecursive(dir_ + "/tree"));
    EXPECT_FALSE(Files::Exists(dir_ + "/tree"));
    EXPECT_EQ(Files::ReadAllText(outside + "/keep.txt").value_or(""), "keep");
}

TEST_F(FilesTest, MoveFilesAndFolders) {
    Files::WriteAtomic(dir_ + "/src/x/1.txt", std::string_view("1"));
    // The folder dest does not exist before the move, so Move has to create the parent of its
    // target.
    ASSERT_TRUE(Files::Move(dir_ + "/src", dir_ + "/dest/moved"));
    EXPECT_FALSE(Files::Exists(dir_ + "/src"));
    EXPECT_EQ(Files::ReadAllText(dir_ + "/dest/moved/x/1.txt").value_or(""), "1");

    Files::WriteAtomic(dir_ + "/a.txt", std::string_view("new"));
    Files::WriteAtomic(dir_ + "/b.txt", std::string_view("old"));
    // Moving onto an existing file replaces it.
    ASSERT_TRUE(Files::Move(dir_ + "/a.txt", dir_ + "/b.txt"));
    EXPECT_EQ(Files::ReadAllText(dir_ + "/b.txt").value_or(""), "new");

    std::string error;
    EXPECT_FALSE(Files::Move(dir_ + "/missing", dir_ + "/c", &error));
    EXPECT_FALSE(error.empty());
}

TEST_F(FilesTest, ListIsSortedAndRecursiveListSkipsLinks) {
    // Written in the order b, a, so that creation order cannot pass for sorted order.
    Files::WriteAtomic(dir_ + "/b", std::string_view(""));
    Files::WriteAtomic(dir_ + "/a", std::string_view(""));
    Files::WriteAtomic(dir_ + "/d/c", std::string_view(""));
    fs::create_symlink(dir_ + "/a", dir_ + "/d/link");
    EXPECT_EQ(Files::List(dir_), (std::vector<std::string>{"a", "b", "d"}));
    // Paths are relative to the listed folder. Folder d appears through its file and not as an
    // entry, unlike in List.
    EXPECT_EQ(Files::ListRecursive(dir_), (std::vector<std::string>{"a", "b", "d/c"}));
    EXPECT_TRUE(Files::List(dir_ + "/none").empty());
}

} // namespace
