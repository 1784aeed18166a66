/*
 * Exercises three local media helpers against real files and scene objects: loading a picture from
 * disk, asking whether an app is installed, and saving and restoring rectangle layouts. Pictures
 * and the installed-apps list are written to temporary folders first and then read back through
 * the helper. The app checker keeps a static query and depends on the global persistent path, so
 * its fixture restores both after each test. The layout tests follow a fixed order: build
 * rectangles, save, disturb them, revert, compare.
 */
#include "services/media/InstalledAppChecker.h"
#include "services/media/LoadTextureFromCache.h"
#include "services/media/RectsPositionSaver.h"

#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/core/LogCapture.h"
#include "engine/io/Files.h"
#include "engine/io/Folders.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/RectTransform.h"
#include "tests/services/connectivity/NetTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

using Engine::Files;
using Engine::Vector2;
using Engine::Vector3;
using NuvoraCore::Utils::AppChecker::InstalledAppChecker;
using NuvoraCore::Utils::LocalLoad::LoadTextureFromCache;
using NuvoraCore::Utils::RectSaver::RectsPositionSaver;
using ServiceTests::SmallPng;
using ServiceTests::TempDir;

namespace {

// --- local images ---------------------------------------------------------------------------

TEST(LoadTextureFromCache, SavedPictureBecomesAClampedTextureOfItsSize) {
    Engine::App app;
    TempDir dir;
    const std::string path = dir.path + "/ad.png";
    // The sides differ, 5 by 3, so a loader that swapped width and height would be caught.
    ASSERT_TRUE(Files::WriteAtomic(path, SmallPng(5, 3)));
    auto texture = LoadTextureFromCache::GetTextureByPath(path);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->width(), 5);
    EXPECT_EQ(texture->height(), 3);
    EXPECT_EQ(texture->name(), "LocalTexture");
    EXPECT_EQ(texture->wrapMode(), Engine::TextureWrapMode::Clamp);
    EXPECT_FALSE(texture->mipmap());
    // The placeholder of the next test is RGBA4444, so any other format here shows that the
    // decoded picture's own format replaced it.
    EXPECT_NE(texture->format(), Engine::TextureFormat::RGBA4444) << "decoded format taken";
}

TEST(LoadTextureFromCache, FileThatDoesNotDecodeGivesThePlaceholder) {
    Engine::App app;
    TempDir dir;
    const std::string path = dir.path + "/bad.png";
    ASSERT_TRUE(Files::WriteAtomic(path, std::string_view("<html>not a picture</html>")));
    // The file exists but cannot be decoded, and the result is a 1 by 1 texture rather than null.
    // A caller's null check therefore detects a missing path, not a bad picture; only the size or
    // format gives that away.
    auto texture = LoadTextureFromCache::GetTextureByPath(path);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->width(), 1);
    EXPECT_EQ(texture->height(), 1);
    EXPECT_EQ(texture->format(), Engine::TextureFormat::RGBA4444);
    EXPECT_EQ(texture->name(), "LocalTexture");
}

TEST(LoadTextureFromCache, EmptyOrMissingPathGivesNoTexture) {
    Engine::App app;
    TempDir dir;
    Engine::LogCapture log;
    // Both failures return null, but each logs its own warning, and the one for a missing file
    // names the path.
    EXPECT_EQ(LoadTextureFromCache::GetTextureByPath(""), nullptr);
    EXPECT_TRUE(log.Contains("empty load path", Engine::LogLevel::Warning));
    const std::string missing = dir.path + "/none.png";
    EXPECT_EQ(LoadTextureFromCache::GetTextureByPath(missing), nullptr);
    EXPECT_TRUE(log.Contains(missing + " - path doesn't exist", Engine::LogLevel::Warning));
}

// --- installed apps ---------------------------------------------------------------------------

class InstalledAppCheckerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The list file of the checker lies under the persistent data path, so that path is
        // pointed at the temporary folder. The old value is kept because the setting is global.
        oldPersistent_ = Engine::Folders::persistentDataPath();
        Engine::Folders::SetPersistentDataPath(dir_.path);
    }
    void TearDown() override {
        // The query is static and a test may install a lambda that refers to its local variables.
        // It has to be cleared before another test asks, since those locals are gone once the test
        // body returns.
        InstalledAppChecker::SetQuery(nullptr);
        Engine::Folders::SetPersistentDataPath(oldPersistent_);
    }
    TempDir dir_;
    std::string oldPersistent_;
};

TEST_F(InstalledAppCheckerTest, DesktopStandInReadsTheListFile) {
    EXPECT_EQ(InstalledAppChecker::InstalledAppsFile(), dir_.path + "/installed-apps.txt");
    // Without a list file the answer is simply false, not an error.
    EXPECT_FALSE(InstalledAppChecker::CheckInstallApp("com.example.launchable")) << "no file";
    // The list mixes a comment, a blank line, surrounding spaces and a carriage return. Lines are
    // trimmed before the comparison, so "  com.example.spaced  \r" matches its bare id, while an
    // id behind a hash sign is ignored.
    ASSERT_TRUE(Files::WriteAtomic(InstalledAppChecker::InstalledAppsFile(),
                                   std::string_view("# launchable apps\n"
                                                    "com.example.launchable\n"
                                                    "\n"
                                                    "  com.example.spaced  \r\n"
                                                    "#com.example.commented\n")));
    struct Case {
        std::string id;
        bool installed;
    };
    const std::vector<Case> cases = {
        {"com.example.launchable", true},
        {"com.example.spaced", true},
        {"com.example.commented", false},
        {"com.example", false},            // a prefix is another package
        {"com.example.launchable.x", false},
        {"com.example.unknown", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InstalledAppChecker::CheckInstallApp(c.id), c.installed) << c.id;

    Engine::LogCapture log;
    // An empty id is refused with a warning, so a blank line in the list can never count as a
    // match for it.
    EXPECT_FALSE(InstalledAppChecker::CheckInstallApp(""));
    EXPECT_TRUE(log.Contains("empty id", Engine::LogLevel::Warning));
}

TEST_F(InstalledAppCheckerTest, PlatformQueryAndItsFailure) {
    std::vector<std::string> asked;
    // Records each id it is asked about, which lets the test count the calls as well as check the
    // answers.
    InstalledAppChecker::SetQuery([&](const std::string& id) {
        asked.push_back(id);
        if (id == "com.example.broken")
            throw std::runtime_error("package manager unavailable");
        return id == "com.example.present";
    });
    EXPECT_TRUE(InstalledAppChecker::CheckInstallApp("com.example.present"));
    EXPECT_FALSE(InstalledAppChecker::CheckInstallApp("com.example.absent"));
    Engine::LogCapture log;
    // An exception from the query does not reach the caller: it becomes false plus an error record
    // carrying the exception's text.
    EXPECT_FALSE(InstalledAppChecker::CheckInstallApp("com.example.broken"));
    EXPECT_TRUE(log.Contains("package manager unavailable", Engine::LogLevel::Error));
    // Three checks, three queries: a failing query is not retried.
    EXPECT_EQ(asked.size(), 3u);
}

TEST(InstalledAppIds, ThreeDistinctEntries) {
    auto ids = InstalledAppChecker::GetAppIds();
    EXPECT_EQ(ids.size(), 3u);
    std::vector<std::string> packages;
    for (const auto& [key, package] : ids) {
        EXPECT_FALSE(key.empty());
        // A dot is the minimum sign of a package name; an entry with key and package swapped would
        // probably lack one.
        EXPECT_NE(package.find('.'), std::string::npos) << package;
        packages.push_back(package);
    }
    // Sorting puts equal packages side by side, so adjacent_find reaches the end only if there are
    // no duplicates.
    std::sort(packages.begin(), packages.end());
    EXPECT_EQ(std::adjacent_find(packages.begin(), packages.end()), packages.end());
}

// --- layout snapshots ---------------------------------------------------------------------------

Engine::RectTransform* MakeRect(const std::string& name, Engine::Transform* parent = nullptr) {
    // Creating the object with the RectTransform type argument is what makes the downcast below
    // valid; an object made by plain Create has no rectangle transform.
    auto* go = Engine::GameObject::Create<Engine::RectTransform>(name, parent);
    return static_cast<Engine::RectTransform*>(go->transform());
}

TEST(RectsPositionSaver, SaveChangeRevertRestoresTheLayoutAtDepthZero) {
    Engine::App app;
    auto* root = MakeRect("root");
    root->SetSizeDelta({800, 600});
    auto* a = MakeRect("a", root);
    auto* b = MakeRect("b", root);
    // The two rectangles cover both layout styles: a stretches between spread anchors and is
    // described by its offsets, b is described by a position and a size.
    a->SetAnchors({0, 0}, {1, 1});
    a->SetPivot({0.25f, 0.75f});
    a->SetOffsetMin({10, 20});
    a->SetOffsetMax({-30, -40});
    b->SetAnchoredPosition({5, 6});
    b->SetSizeDelta({120, 80});

    auto* saver = Engine::GameObject::Create("saver")->AddComponent<RectsPositionSaver>();
    saver->rectTransforms = std::vector<Engine::Ref<Engine::RectTransform>>{a, b};
    saver->SaveProperties();
    ASSERT_EQ(saver->canvasProperties.size(), 2u);
    // Index 1 holds the size of b, the second rectangle given: snapshots lie in the same order as
    // rectTransforms, and the revert relies on that pairing.
    EXPECT_EQ(saver->canvasProperties[1].sizeDelta, Vector2(120, 80));

    // Read back after all the setters have run, because pivot, anchors and offsets are
    // interdependent and the revert has to reproduce the combined result.
    const Vector2 aMin = a->offsetMin(), aMax = a->offsetMax(), aPivot = a->pivot();
    a->SetPivot({0.5f, 0.5f});
    a->SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
    a->SetSizeDelta({1, 1});
    b->SetSizeDelta({300, 10});
    // The depth of 7 is there to be lost: after the revert it is 0, since depth is not restored
    // from the snapshot.
    b->SetAnchoredPosition3D(Vector3(50, 60, 7));

    saver->RevertRects();
    EXPECT_EQ(a->pivot(), aPivot);
    EXPECT_EQ(a->anchorMin(), Vector2(0, 0));
    EXPECT_EQ(a->anchorMax(), Vector2(1, 1));
    EXPECT_EQ(a->offsetMin(), aMin);
    EXPECT_EQ(a->offsetMax(), aMax);
    EXPECT_EQ(b->sizeDelta(), Vector2(120, 80));
    EXPECT_EQ(b->anchoredPosition(), Vector2(5, 6));
    EXPECT_EQ(b->anchoredPosition3D(), Vector3(5, 6, 0)) << "depth set to 0";
}

TEST(RectsPositionSaver, WithoutGivenRectsEveryRectOfTheScenesIsTaken) {
    Engine::App app;
    auto* root = MakeRect("root");
    auto* child = MakeRect("child", root);
    auto* hidden = MakeRect("hidden");
    hidden->gameObject()->SetActive(false);
    Engine::GameObject::Create("plain"); // not a rectangle

    auto* saver = Engine::GameObject::Create("saver")->AddComponent<RectsPositionSaver>();
    // Before any save the optional list is empty, and reverting must neither fail nor fill it.
    saver->RevertRects(); // unset: nothing happens
    EXPECT_FALSE(saver->rectTransforms.has_value());

    saver->SaveProperties();
    ASSERT_TRUE(saver->rectTransforms.has_value());
    std::vector<Engine::RectTransform*> taken;
    for (const auto& r : *saver->rectTransforms)
        taken.push_back(r.Get());
    // The inactive rectangle and the plain object are left out, and root comes before its child.
    EXPECT_EQ(taken, std::vector<Engine::RectTransform*>({root, child}));
    EXPECT_EQ(saver->canvasProperties.size(), 2u);

    // The first given rectangle is gone: the scenes are searched again.
    auto* temp = MakeRect("temp");
    saver->rectTransforms = std::vector<Engine::Ref<Engine::RectTransform>>{temp, child};
    // Destroyed before the save, so the first reference is already dead when the saver looks at
    // it. Finding root at index 0 afterwards shows that the whole list was replaced, not just the
    // dead entry dropped.
    Engine::Object::DestroyImmediate(temp->gameObject());
    saver->SaveProperties();
    EXPECT_EQ(saver->rectTransforms->size(), 2u);
    EXPECT_EQ((*saver->rectTransforms)[0].Get(), root);

    // A rectangle destroyed after the snapshot is skipped by the revert.
    child->SetSizeDelta({9, 9});
    const Vector2 rootSize = root->sizeDelta();
    // Changed after the snapshot so that the revert has something to undo; the dead child must not
    // stop root from being restored.
    root->SetSizeDelta({1, 2});
    Engine::Object::DestroyImmediate(child->gameObject());
    saver->RevertRects();
    EXPECT_EQ(root->sizeDelta(), rootSize);
}

} // namespace
