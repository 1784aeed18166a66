/*
 * Builds whole books and checks what the project keeps from them: the scene list, the special
 * scenes, the pages and the prepared actions. The page list is a filtered view of the scenes,
 * taking in type, enabled flag, locale, reading mode and rating. It is computed while the book is
 * built and again on UpdatePages, so a later change to a scene or the player shows up only after
 * that call. Tests that need a player set up its services and state before creating the project,
 * because building already reads them.
 */
#include <gtest/gtest.h>

#include "player/assets/AssetsManager.h"
#include "player/Player.h"
#include "player/PlayerStoreBinding.h"
#include "tests/player/BookTreeFixture.h"
#include "tests/player/PlayerTestAccess.h"

using namespace booktree;
using ZozuVeradi::Player;

namespace {

class ProjectTest : public TreeTest {
protected:
    // A real player as the root, so that the page filters see its locale and modes.
    Player* MakePlayer() {
        Engine::GameObject* go = Engine::GameObject::Create("player");
        Player* p = go->AddComponent<Player>();
        // The player refers to itself, so code that goes through this field also works on the root
        // of the tree.
        p->player = p;
        return p;
    }

    static Value SceneOf(int id, const char* type, std::initializer_list<Value> extra = {}) {
        Value s = Value::Map({"id", id, "type", type});
        const ValueList items(extra);
        // The extras are a flat list of keys and values. Comparing i + 1 with the size ignores a
        // last key without a value and also copes with an empty list, where size() - 1 would wrap
        // around.
        for (std::size_t i = 0; i + 1 < items.size(); i += 2) s.AsMap()->Set(items[i], items[i + 1]);
        return s;
    }

    static std::vector<int> PageIds(const Project* p) {
        std::vector<int> ids;
        for (const auto& s : p->pages) ids.push_back(s->id);
        return ids;
    }
};

}  // namespace

TEST_F(ProjectTest, ReadsRootKeysAndBuildsScenesInOrder) {
    // Seven entries give six scenes: the number 5 is not a table and is passed over without
    // leaving a gap.
    Project* p = Build(Book({SceneOf(1, "mainmenu"), Value(5), SceneOf(2, "hud"), SceneOf(3, "scene2d"),
                             SceneOf(4, "hud_popup"), SceneOf(5, "popup"), SceneOf(6, "mainmenu")},
                            {"type", "3d", "augmented", true}));
    EXPECT_EQ(p->uuid, "book-1");
    EXPECT_TRUE(p->Is3D());
    EXPECT_FALSE(p->Is2D());
    EXPECT_TRUE(p->IsAugmentedReality);
    ASSERT_EQ(p->scenes.size(), 6u);
    ASSERT_EQ(p->children.size(), 6u);
    // Both lists hold the same scenes in the same order, so an index found in one is good for the
    // other.
    for (std::size_t i = 0; i < p->scenes.size(); ++i) EXPECT_EQ(p->children[i].Get(), p->scenes[i].Get());
    EXPECT_EQ(p->hudScene->id, 2);
    EXPECT_EQ(p->hudPopupScene->id, 4);
    EXPECT_EQ(p->mainMenuScene->id, 6);  // a later scene of the same type replaces an earlier one
    // Menus, HUD scenes and popups are kept as scenes but are not pages, which leaves scene 3.
    EXPECT_EQ(PageIds(p), (std::vector<int>{3}));
}

TEST_F(ProjectTest, ProjectTypeIsMatchedExactly) {
    struct Case {
        Value type;
        bool threeD;
    };
    // The match is case-sensitive and wants a string, so "3D", a missing type and the number 3 all
    // fall back to a book that is not 3D.
    for (const Case& c : {Case{"3d", true}, Case{"3D", false}, Case{"2d", false}, Case{Value(), false}, Case{3, false}}) {
        Project* p = Build(Book({SceneOf(1, "scene2d")}, {"type", c.type}));
        EXPECT_EQ(p->Is3D(), c.threeD) << c.type.ToString();
    }
}

TEST_F(ProjectTest, BookWithoutPageScenesHasAnEmptyPageList) {
    Project* p = Build(Book({SceneOf(1, "mainmenu"), SceneOf(2, "hud"), SceneOf(3, "popup")}));
    EXPECT_TRUE(p->pages.empty());
    // This table has no scene list at all, which must give empty lists and not a failed build.
    Project* none = root->CreateChild<Project>(Value::Map({"uuid", "x"}).AsMap());
    EXPECT_TRUE(none->scenes.empty());
    EXPECT_TRUE(none->pages.empty());
    EXPECT_TRUE(none->uuid == "x");
}

TEST_F(ProjectTest, PageTestFollowsTypeEnabledAndLocales) {
    // There is no player here, so the locale is "default". Scene 6 lists other locales and drops
    // out, while scene 7 names "default" and stays.
    Project* p = Build(Book({SceneOf(1, "contents"), SceneOf(2, "scene3d"), SceneOf(3, "scene2d"),
                             SceneOf(4, "read_page"), SceneOf(5, "video"),
                             SceneOf(6, "scene2d", {"locales", Value::List({"en", "de"})}),
                             SceneOf(7, "scene2d", {"locales", Value::List({"en", "default"})})}));
    EXPECT_EQ(PageIds(p), (std::vector<int>{1, 2, 3, 4, 5, 7}));
    // Index 1 is the scene with id 2. The flag alone does not alter the page list; the call after
    // it does.
    p->scenes[1]->isEnabled = false;
    p->UpdatePages();
    EXPECT_EQ(PageIds(p), (std::vector<int>{1, 3, 4, 5, 7}));
    EXPECT_TRUE(log.Contains("Player current locale default", Engine::LogLevel::Info));
}

TEST_F(ProjectTest, ReadingModeAndRatingFiltersFollowThePlayer) {
    Player* player = MakePlayer();
    // Filter names are case-sensitive, so the lower-case one on scene 5 counts as no filter and
    // that scene appears in every result below.
    Value book = Book({SceneOf(1, "scene2d", {"filter", "READ_TO_ME"}), SceneOf(2, "scene2d", {"filter", "READ_MYSELF"}),
                       SceneOf(3, "scene2d", {"filter", "RATE_BEFORE"}), SceneOf(4, "scene2d", {"filter", "RATE_AFTER"}),
                       SceneOf(5, "scene2d", {"filter", "read_to_me"})});
    Project* p = player->CreateChild<Project>(book.AsMap());
    ASSERT_NE(p, nullptr);
    // No store binding: neither rating filter passes.
    EXPECT_EQ(PageIds(p), (std::vector<int>{1, 5}));

    // Reading mode swaps scene 1 for scene 2. The mode is off at first, which is why scene 1
    // passed above.
    player->SetReadMyself(true);
    p->UpdatePages();
    EXPECT_EQ(PageIds(p), (std::vector<int>{2, 5}));
    player->SetReadMyself(false);
    p->UpdatePages();
    EXPECT_EQ(PageIds(p), (std::vector<int>{1, 5}));

    // With a binding but no isRated handler the book counts as not rated, so RATE_BEFORE passes
    // and RATE_AFTER does not.
    auto* binding = Engine::GameObject::Create("binding")->AddComponent<ZozuVeradi::PlayerStoreBinding>();
    player->setup.playerStoreBinding = binding;
    p->UpdatePages();
    EXPECT_EQ(PageIds(p), (std::vector<int>{1, 3, 5}));
    bool rated = true;
    // The handler holds a reference to the local variable, so it must not be called once this test
    // has returned.
    binding->isRated.Add([&rated] { return rated; });
    p->UpdatePages();
    EXPECT_EQ(PageIds(p), (std::vector<int>{1, 4, 5}));
}

TEST_F(ProjectTest, LocaleOfThePlayerSelectsScenes) {
    Player* player = MakePlayer();
    // The 3 in the second locale list is not a string and is ignored. Scene 3 has no list and so
    // passes for any locale.
    Value book = Book({SceneOf(1, "scene2d", {"locales", Value::List({"en"})}),
                       SceneOf(2, "scene2d", {"locales", Value::List({"de", Value(3)})}), SceneOf(3, "scene2d")});
    Project* p = player->CreateChild<Project>(book.AsMap());
    EXPECT_EQ(PageIds(p), (std::vector<int>{3}));
    // The project is already built for "default", so the new locale needs UpdatePages to take
    // effect.
    ZozuVeradi::PlayerTestAccess::SetLocale(*player, "de");
    p->UpdatePages();
    EXPECT_EQ(PageIds(p), (std::vector<int>{2, 3}));
    EXPECT_TRUE(log.Contains("Player current locale de"));
}

TEST_F(ProjectTest, UpdatePagesWritesThePageIdsIntoTheReadingState) {
    Player* player = MakePlayer();
    // The state must be there before the project is made, since building computes the pages and
    // writes their ids into it.
    ZozuVeradi::PlayerTestAccess::SetState(*player, Value::Map({"uuid", "book-1"}).AsMap());
    Value book = Book({SceneOf(10, "mainmenu"), SceneOf(11, "scene2d"), SceneOf(12, "scene2d")});
    Project* p = player->CreateChild<Project>(book.AsMap());
    // Scene 10 is a main menu and is left out, so the list holds 11 and 12 in book order.
    const Value* pages = player->state()->Find("pages");
    ASSERT_NE(pages, nullptr);
    ASSERT_TRUE(pages->IsList());
    ASSERT_EQ(pages->AsList()->size(), 2u);
    EXPECT_EQ(pages->AsList()->at(0).AsInt(), 11);
    EXPECT_EQ(pages->AsList()->at(1).AsInt(), 12);
    p->scenes[1]->isEnabled = false;
    p->UpdatePages();
    // Looked up again because UpdatePages writes the list anew, and the earlier pointer may no
    // longer lead to it.
    ASSERT_EQ(player->state()->Find("pages")->AsList()->size(), 1u);
    EXPECT_EQ(player->state()->Find("pages")->AsList()->at(0).AsInt(), 12);
}

TEST_F(ProjectTest, ActionsArePreparedOnceEverySceneExists) {
    ProbeActions("Timer");
    // The action in scene 1 targets a node of scene 2, made after it.
    Value action = Value::Map({"type", "Timer", "id", 50, "object", 21, "objects", Value::List({21, 2, 99})});
    // The targets can be resolved only after scene 2 has made node 21, so preparing during the
    // parsing of scene 1 would leave them empty.
    Value s1 = SceneOf(1, "scene2d", {"actions", Value::List({action})});
    Value s2 = SceneOf(2, "scene2d", {"nodes", Value::List({NodeTable(21)})});
    Project* p = Build(Book({s1, s2}));
    auto a = p->GetAction(50);
    ASSERT_NE(Probe(a), nullptr);
    // One pass over the finished book, not one for each scene.
    EXPECT_EQ(Probe(a)->prepares, 1);
    EXPECT_EQ(a->targetNode.Get(), p->GetNode(21));
    ASSERT_EQ(a->targetNodes.size(), 1u);  // the scene id and the unknown id are dropped
    EXPECT_EQ(a->targetNodes[0].Get(), p->GetNode(21));
}

TEST_F(ProjectTest, DeferredScenesPrepareTheirActionsWhenTheirNodesAreMade) {
    ProbeActions("Timer");
    Player* player = MakePlayer();
    // Set before the project is created, because the building of the scenes is what it changes.
    player->setup.postInitializeScenes = true;
    Value action = Value::Map({"type", "Timer", "id", 50, "object", 21});
    Value s1 = SceneOf(1, "scene2d", {"actions", Value::List({action}), "nodes", Value::List({NodeTable(21)})});
    Project* p = player->CreateChild<Project>(Book({s1}).AsMap());
    Scene* s = p->scenes[0].Get();
    EXPECT_TRUE(s->children.empty());
    // The node tables have been taken out of the scene's data although no node exists yet;
    // InitChildren still builds from them.
    EXPECT_FALSE(s->data->Contains("nodes"));
    // The action is already registered and can be fetched by id, but its target 21 does not exist,
    // so preparing has to wait.
    EXPECT_EQ(Probe(p->GetAction(50))->prepares, 0);

    s->InitChildren();
    ASSERT_EQ(s->children.size(), 1u);
    EXPECT_EQ(Probe(p->GetAction(50))->prepares, 1);
    EXPECT_EQ(p->GetAction(50)->targetNode.Get(), p->GetNode(21));
    s->InitChildren();  // once only
    EXPECT_EQ(s->children.size(), 1u);
    EXPECT_EQ(Probe(p->GetAction(50))->prepares, 1);
}

TEST_F(ProjectTest, SettingsTexturesOfA3DBookGoToTheBook) {
    Player* player = MakePlayer();
    auto* assets = player->gameObject()->AddComponent<ZozuVeradi::AssetsManager>();
    // The asset manager and the book object are attached before the project is created, since the
    // textures are asked for during the build.
    assets->player = player;
    ZozuVeradi::PlayerTestAccess::SetAssetsManager(*player, assets);
    auto* book = Engine::GameObject::Create("book")->AddComponent<ProbeFlipBook>();
    ZozuVeradi::PlayerTestAccess::SetFlipBook(*player, book);

    // Keys with "atlas" resolve without an index.
    Value settings = Value::Map({"cover-front", "atlas-front", "cover-back", Value::Map({"default", "atlas-back"}),
                                 "table", Value::Map({"en", "atlas-table"}), "floor", 5,
                                 "background", Value::Map({"default", "atlas-bg-default", "de", "atlas-bg-de"})});
    // The settings cover the accepted forms: a plain key, a table with a "default" entry, and a
    // table with several locales. A number such as the one for "floor" is ignored.
    Project* p = player->CreateChild<Project>(
        Book({SceneOf(1, "scene2d")}, {"type", "3d", "settings", settings}).AsMap());
    EXPECT_GE(book->pageUpdates, 1);
    // Requests are filed under the project's id, which ties these textures to the book and not to
    // one of its scenes.
    const auto& keys = assets->scopeDependencies[p->id];
    EXPECT_TRUE(keys.contains("atlas-front"));
    EXPECT_TRUE(keys.contains("atlas-back"));
    EXPECT_TRUE(keys.contains("atlas-bg-default"));
    EXPECT_FALSE(keys.contains("atlas-table"));  // no entry for the player's locale, no "default"
    EXPECT_EQ(keys.size(), 3u);

    auto texture = Engine::Texture2D::Create(2, 2);
    auto* r = assets->GetResource("atlas-front");
    // Imitates the arrival of an asset. The texture is stored before Invoke, because the listeners
    // are told at that moment and need to find it.
    r->asset = texture;
    r->Invoke();
    ASSERT_EQ(book->given.size(), 1u);
    // The setting "cover-front" reaches the book under another name, "cover-left".
    EXPECT_EQ(book->given[0].first, "cover-left");
    EXPECT_EQ(book->given[0].second, texture);
}

TEST_F(ProjectTest, TwoDimensionalBookBindsNoBookTextures) {
    Player* player = MakePlayer();
    auto* assets = player->gameObject()->AddComponent<ZozuVeradi::AssetsManager>();
    assets->player = player;
    ZozuVeradi::PlayerTestAccess::SetAssetsManager(*player, assets);
    // The same setting as in a 3D book, but with the type written "3D", which does not match and
    // so makes the book two-dimensional.
    Value settings = Value::Map({"cover-front", "atlas-front"});
    Project* p = player->CreateChild<Project>(
        Book({SceneOf(1, "scene2d")}, {"type", "3D", "settings", settings}).AsMap());
    EXPECT_FALSE(p->Is3D());
    // Asked with contains, since operator[] would itself create the entry.
    EXPECT_FALSE(assets->scopeDependencies.contains(p->id));
}
