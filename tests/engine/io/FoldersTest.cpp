/*
 * Checks where Folders places the data, cache, assets and resources folders, depending on
 * environment variables, command-line arguments and explicit setters. Folders keeps its choices
 * for the whole process, so the fixture resets it around each test. Tests set their variables
 * before they first ask for a path. Everything the tests name lies below a temporary root, apart
 * from the default assets and resources folders, which are looked up where the program is
 * installed or built.
 */
#include "engine/io/Folders.h"

#include "engine/io/Files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

using Engine::Files;
using Engine::Folders;

namespace {

// Sets an environment variable for the scope of a test and restores it afterwards.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // Copied at once, since setenv and unsetenv may invalidate the pointer that getenv
        // returned.
        if (const char* old = std::getenv(name))
            old_ = old;
        // A null value means that the variable is to be absent during the test, which differs from
        // an empty one.
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // Puts the old value back, or removes the variable if it was not set before. As a local of the
    // test body it runs before TearDown.
    ~ScopedEnv() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    // Keeps the pointer and not a copy, so the name must outlive this object. The tests pass
    // literals.
    const char* name_;
    std::optional<std::string> old_;
};

class FoldersTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (std::filesystem::temp_directory_path() / "pb-folders-XXXXXX").string();
        root_ = mkdtemp(tmpl.data());
        Folders::Reset();
    }
    void TearDown() override {
        // Drops paths below root_ before the folder goes, so that a later test does not inherit
        // them.
        Folders::Reset();
        std::filesystem::remove_all(root_);
    }
    std::string root_;
};

TEST_F(FoldersTest, XdgFoldersAreUsedAndCreated) {
    ScopedEnv data("XDG_DATA_HOME", (root_ + "/xdg-data").c_str());
    ScopedEnv cache("XDG_CACHE_HOME", (root_ + "/xdg-cache").c_str());
    EXPECT_EQ(Folders::persistentDataPath(), root_ + "/xdg-data/picturebook");
    EXPECT_EQ(Folders::temporaryCachePath(), root_ + "/xdg-cache/picturebook");
    // Nothing in the test creates these folders. Asking for the path above has to do it.
    EXPECT_TRUE(Files::DirectoryExists(root_ + "/xdg-data/picturebook"));
    EXPECT_TRUE(Files::DirectoryExists(root_ + "/xdg-cache/picturebook"));
}

TEST_F(FoldersTest, MissingOrRelativeXdgFallsBackBelowHome) {
    // HOME points into the temporary root, so the fallback folders do not land in the real home
    // folder.
    ScopedEnv home("HOME", root_.c_str());
    // A relative value is treated like a missing one, which is the case tried for the cache.
    ScopedEnv data("XDG_DATA_HOME", "relative/data");
    ScopedEnv cache("XDG_CACHE_HOME", nullptr);
    EXPECT_EQ(Folders::persistentDataPath(), root_ + "/.local/share/picturebook");
    EXPECT_EQ(Folders::temporaryCachePath(), root_ + "/.cache/picturebook");
}

TEST_F(FoldersTest, StreamingAssetsFromCommandLineBeatsEnvironment) {
    // The trailing slash is dropped from the result, so callers can append "/name" to it.
    ScopedEnv assets("PICTUREBOOK_ASSETS", (root_ + "/env-assets/").c_str());
    EXPECT_EQ(Folders::streamingAssetsPath(), root_ + "/env-assets");

    // The option and its value are taken out and the other arguments come back in order. The
    // environment path was already in use above, and the command line still replaces it.
    auto rest = Folders::ApplyCommandLine({"--headless", "--assets", root_ + "/cli", "--x"});
    EXPECT_EQ(rest, (std::vector<std::string>{"--headless", "--x"}));
    EXPECT_EQ(Folders::streamingAssetsPath(), root_ + "/cli");

    // The form with an equals sign carries its value in one argument, and a later call replaces
    // the earlier choice.
    rest = Folders::ApplyCommandLine({"--assets=" + root_ + "/eq"});
    EXPECT_TRUE(rest.empty());
    EXPECT_EQ(Folders::streamingAssetsPath(), root_ + "/eq");

    // A trailing "--assets" without a value is passed on, not swallowed.
    rest = Folders::ApplyCommandLine({"--assets"});
    EXPECT_EQ(rest, std::vector<std::string>{"--assets"});
}

TEST_F(FoldersTest, DefaultStreamingAssetsIsTheInstalledShareFolderThenTheBuildTrees) {
    ScopedEnv assets("PICTUREBOOK_ASSETS", nullptr);
    const std::string path = Folders::streamingAssetsPath();
    const std::vector<std::string> searched = Folders::streamingAssetsSearched();
    // Asserted because both entries are indexed below.
    ASSERT_EQ(searched.size(), 2u);
    const std::filesystem::path installed(searched[0]), built(searched[1]);
    EXPECT_EQ(installed.parent_path().filename(), "share");
    EXPECT_EQ(installed.filename(), "picturebook");
    EXPECT_EQ(built.filename(), "assets");
    // Both candidates share one prefix: prefix/share/picturebook and prefix/assets. Two steps up
    // from the first and one step up from the second must meet there.
    EXPECT_EQ(installed.parent_path().parent_path(), built.parent_path());
    // The first that exists, else the installed one.
    const std::string expected =
        !Files::DirectoryExists(searched[0]) && Files::DirectoryExists(searched[1]) ? searched[1] : searched[0];
    // Whether either folder exists depends on the machine, so the expected value is worked out
    // from the disk. With both or neither present it is the first, and with the second alone
    // present it is the second.
    EXPECT_EQ(path, expected);
}

TEST_F(FoldersTest, AGivenStreamingAssetsFolderIsTheOnlyOneSearched) {
    ScopedEnv assets("PICTUREBOOK_ASSETS", (root_ + "/env-assets").c_str());
    // A given folder replaces the default candidates instead of being put in front of them, so a
    // wrong setting is not hidden by a fallback.
    EXPECT_EQ(Folders::streamingAssetsSearched(), std::vector<std::string>{root_ + "/env-assets"});
    Folders::ApplyCommandLine({"--assets", root_ + "/cli/"});
    EXPECT_EQ(Folders::streamingAssetsSearched(), std::vector<std::string>{root_ + "/cli"});
}

TEST_F(FoldersTest, UseRootPointsEveryFolderBelowOneRoot) {
    Folders::UseRoot(root_);
    EXPECT_EQ(Folders::persistentDataPath(), root_ + "/data");
    EXPECT_EQ(Folders::temporaryCachePath(), root_ + "/cache");
    EXPECT_EQ(Folders::streamingAssetsPath(), root_ + "/assets");
    EXPECT_TRUE(Files::DirectoryExists(root_ + "/data"));
    EXPECT_TRUE(Files::DirectoryExists(root_ + "/assets"));

    // A single folder can still be moved after UseRoot, and here too the trailing slash is
    // dropped.
    Folders::SetPersistentDataPath(root_ + "/other/");
    EXPECT_EQ(Folders::persistentDataPath(), root_ + "/other");
}

TEST_F(FoldersTest, ResourcesAreFoundInTheSourceTreeAndOverridable) {
    // Cleared so that a value from the caller's environment does not replace the lookup being
    // tested.
    ScopedEnv res("PICTUREBOOK_RESOURCES", nullptr);
    // The test program lives in the build tree below the source folder.
    EXPECT_TRUE(Files::DirectoryExists(Folders::resourcesPath())) << Folders::resourcesPath();
    EXPECT_TRUE(Files::FileExists(Folders::resourcesPath() + "/localization/en.json"));
    Folders::SetResourcesPath(root_);
    EXPECT_EQ(Folders::resourcesPath(), root_);
}

} // namespace
