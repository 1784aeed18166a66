/*
 * Tests a text label that shows the contents of version.txt from the streaming assets folder plus
 * a suffix. The fixture points that global folder at a temporary directory, and frames have to
 * pass after the label is created before the stamp appears.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/io/Folders.h"
#include "foundation/widgets/BuildDate.h"
#include "tests/engine/ui/UiTestUtil.h"

using namespace Engine;
using Widgets::BuildDate;

namespace {

class BuildDateTest : public UiTest::UiFixture {
protected:
    std::filesystem::path dir;
    std::string savedAssets;
    void SetUp() override {
        UiFixture::SetUp();
        savedAssets = Folders::streamingAssetsPath();
        // The test's name is part of the path, so a stamp written by one test can't show up in the
        // one that expects none.
        dir = std::filesystem::temp_directory_path() /
              ("builddate-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
        Folders::SetStreamingAssetsPath(dir.string());
    }
    void TearDown() override {
        Folders::SetStreamingAssetsPath(savedAssets);
        std::filesystem::remove_all(dir);
        UiFixture::TearDown();
    }
    BuildDate* Make(const std::string& initial) {
        auto* label = UiTest::MakeRect("stamp", root, {0, 0}, {200, 40})->gameObject()->AddComponent<BuildDate>();
        label->SetText(initial);
        return label;
    }
};

}  // namespace

TEST_F(BuildDateTest, ShowsTheStampFollowedByTheSuffix) {
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // label looks for it.
    std::ofstream(dir / "version.txt") << "2026-12-27 build 41";
    BuildDate* label = Make("-");
    label->SetSuffix(" (beta)");
    EXPECT_EQ(label->text(), " (beta)");  // nothing read yet
    Frame(3);
    EXPECT_EQ(label->text(), "2026-12-27 build 41 (beta)");
    label->SetSuffix(" rc");
    EXPECT_EQ(label->text(), "2026-12-27 build 41 rc");
    // A marker text: a suffix change that redrew the label would overwrite it.
    label->SetText("changed");
    label->SetSuffix(" rc");  // the same suffix changes nothing
    EXPECT_EQ(label->text(), "changed");
}

TEST_F(BuildDateTest, AMissingStampLeavesTheText) {
    BuildDate* label = Make("no stamp");
    Frame(3);
    EXPECT_EQ(label->text(), "no stamp");
}

TEST(BuildDateUrl, AbsolutePathsBecomeFileUrls) {
    // A folder starting with a slash gives three slashes in all, a drive letter only two, and one
    // that already has a scheme gets just the file name.
    const struct {
        const char* folder;
        const char* url;
    } cases[] = {
        {"/data/app", "file:///data/app/version.txt"},
        {"C:/game/assets", "file://C:/game/assets/version.txt"},
        {"jar:file:///base.apk!/assets", "jar:file:///base.apk!/assets/version.txt"},
        {"", "file:///version.txt"},
    };
    for (const auto& c : cases) EXPECT_EQ(BuildDate::StampUrl(c.folder), c.url) << c.folder;
}
