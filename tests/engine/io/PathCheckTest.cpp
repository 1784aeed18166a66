/*
 * Tests how PathCheck joins a relative path to a base folder or refuses it with an empty optional.
 * A table covers what the text of the path decides, and a fixture with real symbolic links covers
 * what depends on where links lead. An accepted path comes back as the base plus the normalised
 * text, not as the resolved target.
 */
#include "engine/io/PathCheck.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

using Engine::PathCheck;
namespace fs = std::filesystem;

namespace {

struct LexicalCase {
    std::string relative;
    std::optional<std::string> normalized; // nothing: refused
};

class PathCheckLexical : public ::testing::TestWithParam<LexicalCase> {};

// Join must agree with Normalize on every row: it refuses the same paths and otherwise puts the
// normalised text below the base.
TEST_P(PathCheckLexical, NormalizesOrRefuses) {
    const auto& c = GetParam();
    EXPECT_EQ(PathCheck::Normalize(c.relative), c.normalized) << "'" << c.relative << "'";
    auto joined = PathCheck::Join("/base/dir", c.relative);
    if (c.normalized)
        EXPECT_EQ(joined, "/base/dir/" + *c.normalized);
    else
        EXPECT_FALSE(joined);
}

// "." and empty parts vanish, so "./a//b/" becomes "a/b", and a backslash counts as a separator. A
// ".." part is refused even in "a/../b", which would stay inside, while "..a" is an ordinary name.
// The last row gives its length because a plain literal would end at the zero byte and test just
// "a".
INSTANTIATE_TEST_SUITE_P(
    Table, PathCheckLexical,
    ::testing::Values(LexicalCase{"a.txt", "a.txt"}, LexicalCase{"a/b/c.png", "a/b/c.png"},
                      LexicalCase{"./a//b/", "a/b"}, LexicalCase{"a/./b", "a/b"},
                      LexicalCase{"..a", "..a"}, LexicalCase{"a..b/c..", "a..b/c.."},
                      LexicalCase{"...", "..."}, LexicalCase{"a\\b", "a/b"},
                      LexicalCase{"", std::nullopt}, LexicalCase{".", std::nullopt},
                      LexicalCase{"./", std::nullopt}, LexicalCase{"/etc/passwd", std::nullopt},
                      LexicalCase{"//x", std::nullopt}, LexicalCase{"..", std::nullopt},
                      LexicalCase{"../x", std::nullopt}, LexicalCase{"a/..", std::nullopt},
                      LexicalCase{"a/../b", std::nullopt},
                      LexicalCase{"a/../../x", std::nullopt},
                      LexicalCase{"a\\..\\..\\x", std::nullopt},
                      LexicalCase{"\\x", std::nullopt}, LexicalCase{"C:/x", std::nullopt},
                      LexicalCase{"c:x", std::nullopt},
                      LexicalCase{std::string("a\0b", 3), std::nullopt}));

// Exactly one slash joins the parts, also for the root folder, and a relative base stays relative.
TEST(PathCheckJoin, BaseWithTrailingSlashOrRelativeBase) {
    EXPECT_EQ(PathCheck::Join("/base/", "x"), "/base/x");
    EXPECT_EQ(PathCheck::Join("/", "x"), "/x");
    EXPECT_EQ(PathCheck::Join("rel", "x/y"), "rel/x/y");
}

class PathCheckLinks : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "pb-pathcheck-XXXXXX").string();
        root_ = mkdtemp(tmpl.data());
        base_ = root_ + "/base";
        fs::create_directories(base_ + "/sub");
        fs::create_directories(root_ + "/outside");
        // out and relout lead outside the base, in and relin to its own sub folder. The relative
        // targets are resolved from the folder that holds the link, so "../outside" is
        // root_/outside.
        fs::create_directory_symlink(root_ + "/outside", base_ + "/out");
        fs::create_directory_symlink(base_ + "/sub", base_ + "/in");
        fs::create_symlink("sub", base_ + "/relin");
        fs::create_symlink("../outside", base_ + "/relout");
        // The target is missing, but a file created through this link would appear outside the
        // base.
        fs::create_symlink(root_ + "/outside/nothing-here", base_ + "/dangling");
        fs::create_directory_symlink(base_, root_ + "/baselink");
    }
    void TearDown() override { fs::remove_all(root_); }
    std::string root_, base_;
};

TEST_F(PathCheckLinks, LinksMustStayInside) {
    struct Case { const char* relative; bool ok; };
    // None of the accepted files exists, and "new/folder" does not either: a path must be usable
    // before anything is written there.
    for (Case c : {Case{"sub/file", true}, Case{"in/file", true}, Case{"relin/x/y", true},
                   Case{"new/folder/file", true}, Case{"out", false}, Case{"out/file", false},
                   Case{"relout/file", false}, Case{"dangling", false},
                   Case{"in/../../outside", false}}) {
        EXPECT_EQ(PathCheck::Join(base_, c.relative).has_value(), c.ok) << c.relative;
    }
}

TEST_F(PathCheckLinks, BaseReachedThroughALinkStillWorks) {
    // The links have to be judged against the resolved base, since sub/f really lies below
    // root_/base. The result still starts with the base as the caller gave it.
    EXPECT_EQ(PathCheck::Join(root_ + "/baselink", "sub/f"), root_ + "/baselink/sub/f");
    EXPECT_FALSE(PathCheck::Join(root_ + "/baselink", "out/f"));
}

TEST_F(PathCheckLinks, IsInside) {
    EXPECT_TRUE(PathCheck::IsInside(base_, base_ + "/sub/x"));
    EXPECT_TRUE(PathCheck::IsInside(base_, base_));
    EXPECT_FALSE(PathCheck::IsInside(base_, base_ + "/out/x"));
    // The sibling's path begins with the text of base_, so whole path components must be compared
    // and not just characters.
    EXPECT_FALSE(PathCheck::IsInside(base_, root_ + "/base-sibling"));
    // A full path may contain "..", which is followed here and leads to root_/outside.
    EXPECT_FALSE(PathCheck::IsInside(base_, base_ + "/../outside"));
}

} // namespace
