/*
 * Covers a scene from its data to its life on screen. Building reads type, filter, transition and
 * locales, makes the nodes and then the action tree, and leaves the scene's object inactive. A
 * showing then goes through PreparePlaying, activation, AwakeActions and StartPlaying, and ends
 * with StopPlaying; pausing and stopping reach running tweens by their tags. Most tests use a bare
 * project, while those on pictures, render order, hints and popup buttons attach a player with the
 * services concerned before building. Probes record the calls they receive, so order and number
 * can both be checked.
 */
#include <gtest/gtest.h>

#include "foundation/tween/Tween.h"
#include "engine/render/Material.h"
#include "engine/render/Texture2D.h"
#include "player/assets/AssetsManager.h"
#include "player/switch/IScenePopup.h"
#include "player/hud/HUD.h"
#include "player/Player.h"
#include "player/hud/PopupButton.h"
#include "player/hud/PopupButtons.h"
#include "player/RenderOrderManager.h"
#include "player/switch/PopupFactory.h"
#include "player/actions/PlaceholderAction.h"
#include "tests/player/BookTreeFixture.h"
#include "tests/player/PlayerTestAccess.h"

using namespace booktree;
using Engine::LogLevel;

namespace {

// Writes each life-cycle call into one list, so a single comparison checks both which calls came
// and in what order. The render order is logged with its number, which also reveals a repeated
// call.
class ProbePopup : public Engine::Behaviour, public ZozuVeradi::IScenePopup {
public:
    void SetScene(Scene* s) override { scene = s; }
    void Initialize() override { calls.push_back("initialize"); }
    void Reset() override { calls.push_back("reset"); }
    void PreparePlaying() override { calls.push_back("prepare"); }
    void StartPlaying() override { calls.push_back("start"); }
    void StopPlaying() override { calls.push_back("stop"); }
    void UpdateRenderOrder(int32_t order) override { calls.push_back("order " + std::to_string(order)); }
    Scene* scene = nullptr;
    std::vector<std::string> calls;
};

class SceneTest : public TreeTest {
protected:
    void TearDown() override {
        // The factory is static, and the maker registered under this name holds a reference to a
        // local variable of its test, so it must not survive that test. Removing it is done for
        // every test, including those that did not register it.
        ZozuVeradi::PopupFactory::Unregister("jigsaw");
        TreeTest::TearDown();
    }

    static Value SceneOf(int id, std::initializer_list<Value> extra = {}) {
        // No type is set here, so a scene reads as MainMenu unless the extras say otherwise.
        Value s = Value::Map({"id", id});
        const ValueList items(extra);
        for (std::size_t i = 0; i + 1 < items.size(); i += 2) s.AsMap()->Set(items[i], items[i + 1]);
        return s;
    }

    static Value Action(const char* type, int id, std::initializer_list<Value> extra = {}) {
        Value a = Value::Map({"type", type, "id", id});
        const ValueList items(extra);
        for (std::size_t i = 0; i + 1 < items.size(); i += 2) a.AsMap()->Set(items[i], items[i + 1]);
        return a;
    }

    Scene* One(const Value& scene) {
        // Every call builds a new project, so tests can use the same scene id again without the
        // scenes getting in each other's way.
        Project* p = Build(Book({scene}));
        return p->scenes.at(0).Get();
    }

    static std::vector<int> Ids(const std::vector<Scene::ActionPtr>& list) {
        std::vector<int> ids;
        for (const auto& a : list) ids.push_back(a->id);
        return ids;
    }
};

}  // namespace

TEST_F(SceneTest, KindsFiltersAndTransitionsFromData) {
    struct TypeCase {
        Value data;
        Scene::Type type;
    };
    // The last three cases share one fallback: a missing type, a wrong case and a number all give
    // MainMenu.
    for (const TypeCase& c : {TypeCase{"mainmenu", Scene::Type::MainMenu}, TypeCase{"contents", Scene::Type::Contents},
                              TypeCase{"hud", Scene::Type::HUD}, TypeCase{"hud_popup", Scene::Type::HUDPopup},
                              TypeCase{"scene3d", Scene::Type::Scene3D}, TypeCase{"scene2d", Scene::Type::Scene2D},
                              TypeCase{"read_page", Scene::Type::ReadPage}, TypeCase{"popup", Scene::Type::Popup},
                              TypeCase{"video", Scene::Type::Video}, TypeCase{Value(), Scene::Type::MainMenu},
                              TypeCase{"Scene2D", Scene::Type::MainMenu}, TypeCase{7, Scene::Type::MainMenu}}) {
        EXPECT_EQ(One(SceneOf(1, {"type", c.data}))->type, c.type) << c.data.ToString();
    }
    struct FilterCase {
        Value data;
        Scene::Filter filter;
    };
    // An unknown or missing filter means All, so a misspelt name lets the scene through instead of
    // hiding it.
    for (const FilterCase& c : {FilterCase{"ALL", Scene::Filter::All}, FilterCase{"READ_TO_ME", Scene::Filter::ReadToMe},
                                FilterCase{"READ_MYSELF", Scene::Filter::ReadMySelf},
                                FilterCase{"RATE_BEFORE", Scene::Filter::RateBefore},
                                FilterCase{"RATE_AFTER", Scene::Filter::RateAfter},
                                FilterCase{"read_to_me", Scene::Filter::All}, FilterCase{Value(), Scene::Filter::All}}) {
        EXPECT_EQ(One(SceneOf(1, {"filter", c.data}))->filter, c.filter) << c.data.ToString();
    }
    struct TransitionCase {
        Value data;
        Scene::Transition transition;
    };
    // "none" is not a known transition and does not switch it off; like a missing value it gives
    // Default.
    for (const TransitionCase& c : {TransitionCase{"default", Scene::Transition::Default},
                                    TransitionCase{"fade", Scene::Transition::Fade},
                                    TransitionCase{"screen_flip", Scene::Transition::ScreenFlip},
                                    TransitionCase{"none", Scene::Transition::Default},
                                    TransitionCase{Value(), Scene::Transition::Default}}) {
        EXPECT_EQ(One(SceneOf(1, {"transition", c.data}))->transition, c.transition) << c.data.ToString();
    }
}

TEST_F(SceneTest, FullscreenOnlyForPopupsAndLocalesAsASet) {
    // The key is read for popups alone; on a page it is ignored even when true.
    EXPECT_FALSE(One(SceneOf(1, {"type", "scene2d", "fullscreen", true}))->fullscreen);
    EXPECT_TRUE(One(SceneOf(1, {"type", "popup", "fullscreen", true}))->fullscreen);
    EXPECT_FALSE(One(SceneOf(1, {"type", "popup"}))->fullscreen);
    // Four entries become two: the null is dropped and the second "en" merges with the first.
    Scene* s = One(SceneOf(1, {"locales", Value::List({"en", Value(), "de", "en"})}));
    ASSERT_TRUE(s->locales.has_value());
    EXPECT_EQ(*s->locales, (std::set<std::string>{"de", "en"}));
    // A scene without the key has no set at all, which differs from an empty set and means there
    // is no limit on the locale.
    EXPECT_FALSE(One(SceneOf(1))->locales.has_value());
    EXPECT_EQ(One(SceneOf(42))->tweenSceneTag, "scene-42-actions");
}

TEST_F(SceneTest, SceneObjectNameCarriesTheType) {
    // The type in brackets is joined to the name by a space; with no name the space goes too, as
    // the next two cases show.
    EXPECT_EQ(One(SceneOf(1, {"name", "Page 3", "type", "scene2d"}))->gameObject()->name(), "Page 3 (Scene2D)");
    EXPECT_EQ(One(SceneOf(2, {"type", "hud"}))->gameObject()->name(), "(HUD)");
    EXPECT_EQ(One(SceneOf(3))->gameObject()->name(), "(MainMenu)");
}

TEST_F(SceneTest, ActionTreeIsParsedDepthFirstAndRegistered) {
    ProbeActions("Timer");
    Value a = Action("Timer", 1, {"actions", Value::List({Action("Timer", 2), Action("Timer", 3)})});
    Value b = Action("Timer", 4, {"autostart", true});
    Scene* s = One(SceneOf(9, {"actions", Value::List({a, b})}));
    EXPECT_EQ(Ids(s->actions), (std::vector<int>{1, 4}));
    // Sub-actions come right after their parent: 1, then its 2 and 3, and only then the second
    // top-level action 4. Other tests here index this list by that order.
    EXPECT_EQ(Ids(s->allSceneActions), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(Ids(s->actions[0]->actions), (std::vector<int>{2, 3}));
    EXPECT_TRUE(s->actions[1]->actions.empty());
    // A sub-action points back to the action that holds it, and a top-level one has null.
    EXPECT_EQ(s->actions[0]->actions[0]->parent, s->actions[0].get());
    EXPECT_EQ(s->actions[0]->parent, nullptr);
    EXPECT_FALSE(s->actions[0]->autoStart);
    EXPECT_TRUE(s->actions[1]->autoStart);
    EXPECT_EQ(s->actions[0]->scene.Get(), s);
    EXPECT_EQ(s->actions[0]->project.Get(), s->project.Get());
    for (int id : {1, 2, 3, 4}) EXPECT_NE(s->project->GetAction(id), nullptr) << id;
    // Initialize ran with the table before the sub-actions existed.
    EXPECT_EQ(Probe(s->actions[0])->data->Find("id")->AsInt(), 1);
}

// Nodes and actions share one set of ids, and the last to register wins. Actions are made after
// the nodes, so id 5 no longer finds the node.
TEST_F(SceneTest, ActionReplacesANodeWithTheSameId) {
    ProbeActions("Timer");
    Scene* s = One(SceneOf(9, {"nodes", Value::List({NodeTable(5)}), "actions", Value::List({Action("Timer", 5)})}));
    Project* p = s->project.Get();
    EXPECT_EQ(p->GetNode(5), nullptr);
    EXPECT_EQ(p->GetAction(5).get(), s->actions[0].get());
    // A later action replaces an earlier one too; the scene keeps both.
    Scene* t = One(SceneOf(10, {"actions", Value::List({Action("Timer", 6), Action("Timer", 6)})}));
    EXPECT_EQ(t->project->GetAction(6).get(), t->actions[1].get());
    EXPECT_EQ(t->actions.size(), 2u);
}

TEST_F(SceneTest, UnknownActionTypeIsLoggedAsJsonAndSkipped) {
    ProbeActions("Timer");
    Value bad = Value::Map({"type", "Teleport", "id", 3});
    Value untyped = Value::Map({"id", 4});
    Value lower = Value::Map({"type", "timer", "id", 5});
    // Six entries leave two actions. The three tables without a usable type are logged once each,
    // whereas the number 8 is not a table and is skipped without a message, so the count below is
    // 3.
    Scene* s = One(SceneOf(9, {"actions", Value::List({Action("Timer", 1), bad, untyped, Value(8), lower, Action("Timer", 2)})}));
    EXPECT_EQ(Ids(s->actions), (std::vector<int>{1, 2}));
    EXPECT_EQ(log.Count("Action not found: ", LogLevel::Info), 3u);
    // The text has a space after each comma but none after a colon, and keeps the keys in the
    // order of the data.
    EXPECT_TRUE(log.Contains("Action not found: {\"type\":\"Teleport\", \"id\":3}", LogLevel::Info));
    EXPECT_TRUE(log.Contains("Action not found: {\"id\":4}", LogLevel::Info));
}

TEST_F(SceneTest, UnbuiltActionClassIsAnInertStandInThatLogs) {
    for (const char* t : {"Group", "TapTween", "Url"}) StandInAction(t);
    Value group = Action("Group", 1, {"actions", Value::List({Action("TapTween", 2), Action("Url", 3)})});
    Scene* s = One(SceneOf(9, {"actions", Value::List({group})}));
    // The sub-actions are parsed even though their parent's class does nothing, so the scene still
    // holds all three.
    ASSERT_EQ(s->allSceneActions.size(), 3u);
    EXPECT_TRUE(log.Contains("Not Implemented: ZozuVeradi.Actions.GroupAction", LogLevel::Error));
    // The class name is looked up and not derived from the type: "TapTween" maps to TapAction, and
    // "Url" maps to OpenURL.
    EXPECT_TRUE(log.Contains("Not Implemented: ZozuVeradi.Actions.TapAction", LogLevel::Error));
    EXPECT_TRUE(log.Contains("Not Implemented: ZozuVeradi.Actions.OpenURL", LogLevel::Error));
    auto* standIn = dynamic_cast<ZozuVeradi::Actions::PlaceholderAction*>(s->allSceneActions[1].get());
    ASSERT_NE(standIn, nullptr);
    EXPECT_EQ(standIn->className(), "ZozuVeradi.Actions.TapAction");
    EXPECT_EQ(s->project->GetAction(3).get(), s->allSceneActions[2].get());
}

TEST_F(SceneTest, PausingTwicePausesEachActionOnce) {
    ProbeActions("Timer");
    Value a = Action("Timer", 1, {"actions", Value::List({Action("Timer", 2)})});
    Scene* s = One(SceneOf(9, {"actions", Value::List({a})}));
    s->SetIsPaused(true);
    // Setting the value it already has must do nothing, or actions that count or stack their
    // pauses would go wrong.
    s->SetIsPaused(true);
    EXPECT_TRUE(s->IsPaused());
    EXPECT_EQ(Probe(s->allSceneActions[0])->pauses, 1);
    // Action 2 can be reached both from the scene's full list and through its parent, yet it must
    // be paused once.
    EXPECT_EQ(Probe(s->allSceneActions[1])->pauses, 1);
    s->SetIsPaused(false);
    s->SetIsPaused(false);
    EXPECT_EQ(Probe(s->allSceneActions[0])->unpauses, 1);
    EXPECT_EQ(Probe(s->allSceneActions[1])->unpauses, 1);
}

TEST_F(SceneTest, PauseHoldsTheTweensOfTheSceneActions) {
    ProbeActions("Timer");
    Scene* s = One(SceneOf(9, {"actions", Value::List({Action("Timer", 1)})}));
    // The scene's tag is "scene-9-actions". A tween started by another scene's actions runs on
    // while this one is paused.
    auto own = Tween::Value(1.0f)->Tags({s->tweenSceneTag}).Start();
    auto other = Tween::Value(1.0f)->Tags({"scene-10-actions"}).Start();
    s->SetIsPaused(true);
    EXPECT_TRUE(own->paused);
    EXPECT_FALSE(other->paused);
    s->SetIsPaused(false);
    EXPECT_FALSE(own->paused);
}

TEST_F(SceneTest, StopPlayingResetsActionsAndStopsOnlyTheSceneTweens) {
    ProbeActions("Timer");
    Value a = Action("Timer", 1, {"actions", Value::List({Action("Timer", 2)})});
    Scene* s = One(SceneOf(9, {"actions", Value::List({a, Action("Timer", 3)})}));
    // Stopping takes in both tags of the scene, unlike pausing, which is tested here with the
    // action tag.
    auto sceneTween = Tween::Value(1.0f)->Tags({"scene-9"}).Start();
    auto actionTween = Tween::Value(1.0f)->Tags({"scene-9-actions"}).Start();
    // The tag begins with the text "scene-9" but belongs to another scene, so a plain prefix test
    // would stop too much.
    auto otherScene = Tween::Value(1.0f)->Tags({"scene-90"}).Start();
    auto untagged = Tween::Value(1.0f)->Start();
    s->StopPlaying();
    EXPECT_TRUE(sceneTween->stop);
    EXPECT_TRUE(actionTween->stop);
    EXPECT_FALSE(otherScene->stop);
    EXPECT_FALSE(untagged->stop);
    // Top-level actions are reset, and pass the reset on to their sub-actions.
    EXPECT_EQ(Probe(s->allSceneActions[0])->resets, 1);
    // A count of 1 shows that the scene resets just the top level. Going through the full list as
    // well would reset action 2 twice.
    EXPECT_EQ(Probe(s->allSceneActions[1])->resets, 1);
    EXPECT_EQ(Probe(s->allSceneActions[2])->resets, 1);
}

TEST_F(SceneTest, ShowingRunsPrepareAwakeAndAutoStartInOrder) {
    ProbeActions("Timer");
    ProbeComponent("mesh");
    Value node = NodeTable(20, {"visible", false, "components", Value::Map({"mesh", Value::Map({})})});
    Value a = Action("Timer", 1, {"autostart", true});
    Value b = Action("Timer", 2);
    Scene* s = One(SceneOf(9, {"nodes", Value::List({node}), "actions", Value::List({a, b})}));
    Node* n = s->project->GetNode(20);
    // Puts the node in a state that contradicts its data, as an earlier showing could have done,
    // so that the reset has something to undo.
    n->visible = true;

    s->PreparePlaying();
    // Reset read "visible" false again and the values were pushed.
    EXPECT_FALSE(n->visible);
    // Reset alone does not reach the mesh, so this needs the push from the top that follows it.
    EXPECT_FALSE(MeshOf(n)->visible);
    EXPECT_EQ(Probe(s->actions[0])->resets, 1);
    // The order matters: values are reset while the object is still inactive, then it is shown,
    // the actions are woken and at last started.
    s->gameObject()->SetActive(true);
    s->AwakeActions();
    s->StartPlaying();
    // Both actions are awake before the first one starts, so a starting action can count on the
    // others. Action 2 lacks "autostart" and is not started.
    EXPECT_EQ(journal, (std::vector<std::string>{"awake 1", "awake 2", "start 1"}));
}

TEST_F(SceneTest, ActionsTickEveryFrameWhileTheSceneIsShown) {
    ProbeActions("Timer");
    Value a = Action("Timer", 1, {"actions", Value::List({Action("Timer", 2)})});
    Scene* s = One(SceneOf(9, {"actions", Value::List({a})}));
    // The scene's object is inactive after building, so this frame must not tick anything.
    app.Step(0.02f);
    EXPECT_EQ(Probe(s->allSceneActions[0])->updates, 0);
    s->gameObject()->SetActive(true);
    app.Step(0.02f);
    app.Step(0.02f);
    EXPECT_EQ(Probe(s->allSceneActions[0])->updates, 2);
    // Sub-actions tick at the same rate as their parent, once for each frame.
    EXPECT_EQ(Probe(s->allSceneActions[1])->updates, 2);
    s->gameObject()->SetActive(false);
    app.Step(0.02f);
    EXPECT_EQ(Probe(s->allSceneActions[1])->updates, 2);
}

TEST_F(SceneTest, HierarchyIsNumberedDepthFirst) {
    ProbeComponent("mesh");
    auto meshNode = [](int id, std::initializer_list<Value> extra = {}) {
        Value n = NodeTable(id, extra);
        n.AsMap()->Set("components", Value::Map({"mesh", Value::Map({})}));
        return n;
    };
    // The tree is 1 holding 2 and 4, with 3 inside 2, and 5 beside 1.
    Value c = meshNode(3);
    Value b = meshNode(2, {"nodes", Value::List({c})});
    Value a = meshNode(1, {"nodes", Value::List({b, meshNode(4)})});
    Scene* s = One(SceneOf(9, {"nodes", Value::List({a, meshNode(5)})}));
    Project* p = s->project.Get();
    struct Expect {
        int id, index, parent;
    };
    // The index counts nodes in depth-first order from 0, and the parent value is the index of the
    // parent, not its id: node 3 has index 2 and parent 1, which is node 2. The top-level nodes 1
    // and 5 also report 0, so that value alone does not tell a root from a child of node 1.
    for (Expect e : {Expect{1, 0, 0}, Expect{2, 1, 0}, Expect{3, 2, 1}, Expect{4, 3, 0}, Expect{5, 4, 0}}) {
        EXPECT_EQ(MeshOf(p->GetNode(e.id))->hierarchyIndex, e.index) << e.id;
        EXPECT_EQ(MeshOf(p->GetNode(e.id))->hierarchyParent, e.parent) << e.id;
    }
}

TEST_F(SceneTest, RenderOrderItem) {
    Scene* popup = One(SceneOf(1, {"type", "popup"}));
    Scene* page = One(SceneOf(2, {"type", "scene2d"}));
    // A popup asks for a place far above the pages, which start from 0.
    EXPECT_EQ(popup->VirtualRenderOrder(), 6000000);
    EXPECT_EQ(page->VirtualRenderOrder(), 0);
    // The two orders are stored apart: setting the renderer's order to 30 must not disturb the 12.
    page->SetSortingOrder(12);
    EXPECT_EQ(page->SortingOrder(), 12);
    page->SetRendererSortingOrder(30);
    EXPECT_EQ(page->RendererSortingOrder(), 30);
}

TEST_F(SceneTest, PopupBehaviourNamedByTheData) {
    ProbePopup* made = nullptr;
    // The maker adds the behaviour to the object it is given, which is the scene's own, and keeps
    // a pointer for the checks below.
    ZozuVeradi::PopupFactory::Register("jigsaw", [&made](Engine::GameObject& go) -> ZozuVeradi::IScenePopup* {
        made = go.AddComponent<ProbePopup>();
        return made;
    });
    Scene* s = One(SceneOf(1, {"type", "popup", "popup", "jigsaw"}));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(s->popup.Get(), made);
    EXPECT_EQ(made->scene, s);
    EXPECT_EQ(made->gameObject(), s->gameObject());
    s->SetRendererSortingOrder(7);
    // The repeated value is not passed on, so "order 7" appears once in the list.
    s->SetRendererSortingOrder(7);
    s->PreparePlaying();
    s->StartPlaying();
    s->StopPlaying();
    // Building accounts for "initialize", and preparing for the pair "reset" and "prepare", in
    // that order, so a popup starts each showing from a clean state.
    EXPECT_EQ(made->calls,
              (std::vector<std::string>{"initialize", "order 7", "reset", "prepare", "start", "stop"}));

    // A kind whose class is not built (the mini-games may have registered it earlier in this
    // process).
    ZozuVeradi::PopupFactory::Unregister("maze");
    // A known kind without a maker is an error, but the scene is still built, with an empty popup
    // pointer that callers have to check.
    Scene* maze = One(SceneOf(2, {"type", "popup", "popup", "maze"}));
    EXPECT_FALSE(maze->popup);
    EXPECT_TRUE(log.Contains("Not Implemented: ZozuVeradi.Popups.MazePopup", LogLevel::Error));
    // Counted after the error for "maze", so that the comparison below sees just what the next
    // scene adds. An unknown kind is ignored without an error.
    std::size_t errors = log.Count(LogLevel::Error);
    Scene* plain = One(SceneOf(3, {"type", "popup", "popup", "other"}));
    EXPECT_FALSE(plain->popup);
    EXPECT_EQ(log.Count(LogLevel::Error), errors);
}

TEST_F(SceneTest, GetLocalePicksTheStringForTheLanguage) {
    Scene* s = One(SceneOf(1));
    // A plain string serves every language and is returned as it is.
    EXPECT_EQ(s->GetLocale(Value("key")), "key");
    EXPECT_EQ(s->GetLocale(Value::Map({"en", "k-en", "default", "k-def"})), "k-def");
    EXPECT_EQ(s->GetLocale(Value::Map({"default", "k-def", "fr", "k-fr"})), "k-def");
    // There is no falling back to another language: "en" is usable but not asked for, and the
    // entry for "default" is not a string.
    EXPECT_FALSE(s->GetLocale(Value::Map({"en", "k-en", "default", 3})).has_value());
    EXPECT_FALSE(s->GetLocale(Value(5)).has_value());
    EXPECT_FALSE(s->GetLocale(Value()).has_value());
}

TEST_F(SceneTest, TooDeepActionNestingIsRefusedWithALoggedError) {
    ProbeActions("Timer");
    Value leaf = Action("Timer", 1000);
    // Makes a chain of 201 actions, 800 at the top and 1000 at the bottom, which goes beyond the
    // limit.
    for (int i = 999; i >= 800; --i) leaf = Action("Timer", i, {"actions", Value::List({leaf})});
    Scene* s = One(SceneOf(9, {"actions", Value::List({leaf})}));
    // The actions down to the limit are kept and the rest of the chain is dropped. It is cut in
    // one place, hence the single error.
    EXPECT_EQ(s->allSceneActions.size(), static_cast<std::size_t>(Scene::MAX_ACTION_DEPTH));
    EXPECT_EQ(log.Count("Book data nested too deeply", LogLevel::Error), 1u);
}

TEST_F(SceneTest, PagePicturesGoToTheScenesOwnCopiesOfTheBookPages) {
    Engine::GameObject* go = Engine::GameObject::Create("player");
    auto* player = go->AddComponent<ZozuVeradi::Player>();
    // Player, asset manager and book are connected before the project is made, since the scene
    // asks for its pictures while it is built.
    player->player = player;
    auto* assets = go->AddComponent<ZozuVeradi::AssetsManager>();
    assets->player = player;
    ZozuVeradi::PlayerTestAccess::SetAssetsManager(*player, assets);
    auto* book = Engine::GameObject::Create("book")->AddComponent<ProbeFlipBook>();
    ZozuVeradi::PlayerTestAccess::SetFlipBook(*player, book);

    // The right page is given as a table by locale and the others as plain keys; both forms must
    // lead to a request.
    Value scene = SceneOf(5, {"type", "read_page", "left_page", "atlas-left", "right_page",
                              Value::Map({"default", "atlas-right"}), "text", "atlas-text", "karaoke", "atlas-k"});
    Scene* s = player->CreateChild<Project>(Book({scene}).AsMap())->scenes.at(0).Get();
    for (const char* key : {"atlas-left", "atlas-right", "atlas-text", "atlas-k"}) {
        ASSERT_NE(assets->GetResource(key), nullptr) << key;
        EXPECT_EQ(assets->GetResource(key)->tag, "page") << key;
        // The requests are filed under the scene's id 5, one for each key, so they can be told
        // apart from those of other scenes.
        EXPECT_EQ(assets->scopeDependencies[5][key], 1) << key;
    }

    auto deliver = [&](const char* key) {
        auto t = Engine::Texture2D::Create(4, 4);
        auto* r = assets->GetResource(key);
        // The texture goes into the resource before Invoke, which tells the listeners that it is
        // there. It is returned so that the checks can compare identity.
        r->asset = t;
        r->Invoke();
        return t;
    };
    auto left = deliver("atlas-left");
    auto karaoke = deliver("atlas-k");
    ASSERT_NE(s->LeftPage(), nullptr);
    EXPECT_NE(s->LeftPage(), book->left);  // the scene's own copy
    // The copy is made once and then kept; a new one for each call would lose the textures bound
    // to it.
    EXPECT_EQ(s->LeftPage(), s->LeftPage());
    EXPECT_EQ(s->LeftPage()->mainTexture(), left);
    EXPECT_EQ(left->wrapMode(), Engine::TextureWrapMode::Clamp);
    // The book's own material stays without a picture, so one scene's pages do not show up in
    // another.
    EXPECT_EQ(book->left->mainTexture(), nullptr);
    EXPECT_EQ(karaoke->filterMode(), Engine::FilterMode::Point);
    for (const auto& page : {s->LeftPage(), s->RightPage()}) {
        EXPECT_EQ(page->GetTexture("_KaraokeTex"), karaoke);
        EXPECT_FLOAT_EQ(page->GetFloat("_Index"), 1.0f);
        // One karaoke picture spans both pages, so each page shows half its width. With an offset
        // of 0 on the left and 0.5 on the right, the right edge of the left page and the left edge
        // of the right page both read at 0.5.
        EXPECT_EQ(page->GetTextureScale("_KaraokeTex"), Engine::Vector2(0.5f, 1.0f));
    }
    EXPECT_EQ(s->LeftPage()->GetTextureOffset("_KaraokeTex"), Engine::Vector2(0.0f, 0.0f));
    EXPECT_EQ(s->RightPage()->GetTextureOffset("_KaraokeTex"), Engine::Vector2(0.5f, 0.0f));
}

TEST_F(SceneTest, KaraokeWithoutTextBindsOnlyThePagePictures) {
    Engine::GameObject* go = Engine::GameObject::Create("player");
    auto* player = go->AddComponent<ZozuVeradi::Player>();
    player->player = player;
    auto* assets = go->AddComponent<ZozuVeradi::AssetsManager>();
    assets->player = player;
    ZozuVeradi::PlayerTestAccess::SetAssetsManager(*player, assets);
    // There is a karaoke picture but no "text", and without the text the karaoke is not requested,
    // leaving the two page pictures.
    Value scene = SceneOf(6, {"type", "contents", "left_page", "atlas-l", "right_page", "atlas-r", "karaoke", "atlas-k"});
    player->CreateChild<Project>(Book({scene}).AsMap());
    const auto& keys = assets->scopeDependencies[6];
    EXPECT_EQ(keys.size(), 2u);
    EXPECT_TRUE(keys.contains("atlas-l"));
    EXPECT_TRUE(keys.contains("atlas-r"));
    // A page scene type is needed at all.
    Value page2d = SceneOf(7, {"type", "scene2d", "left_page", "atlas-l2"});
    player->CreateChild<Project>(Book({page2d}).AsMap());
    // contains is used because operator[] would add the scene and spoil the check.
    EXPECT_FALSE(assets->scopeDependencies.contains(7));
}

namespace {

// Stands in for the HUD: its object holds the popup-button row below it.
class ProbeHud : public Engine::Behaviour, public ZozuVeradi::IHUD {
public:
    void SetLoading(bool) override {}
    void SetLoadingProgress(float) override {}
    void Initialize() override {}
    void Unload() override {}
    // Counting is all that happens, which is enough to see which of the two HUDs a scene turned
    // to.
    void HideHint() override { ++hints; }
    int hints = 0;
};

class SceneServicesTest : public SceneTest {
protected:
    void SetUp() override {
        // Runs first so that the tree fixture is ready before the player is added. The services
        // then have to be in place before Load, because scenes use them while they are built.
        SceneTest::SetUp();
        Engine::GameObject* go = Engine::GameObject::Create("player");
        player = go->AddComponent<ZozuVeradi::Player>();
        player->player = player;
        assets = go->AddComponent<ZozuVeradi::AssetsManager>();
        assets->player = player;
        ZozuVeradi::PlayerTestAccess::SetAssetsManager(*player, assets);
        orders = go->AddComponent<ZozuVeradi::RenderOrderManager>();
        ZozuVeradi::PlayerTestAccess::SetRenderOrderManager(*player, orders);
        // Two separate probes, so a hint hidden on the wrong HUD shows up as a wrong count.
        hud = Engine::GameObject::Create("hud")->AddComponent<ProbeHud>();
        popupHud = Engine::GameObject::Create("popup hud")->AddComponent<ProbeHud>();
        player->setup.hud = hud;
        player->setup.popupHud = popupHud;
    }

    Project* Load(const Value& book) {
        Project* p = player->CreateChild<Project>(book.AsMap());
        // The player learns of the project after it has been built, so code that runs during the
        // build cannot get it from the player here.
        ZozuVeradi::PlayerTestAccess::SetProject(*player, p);
        return p;
    }

    ZozuVeradi::Player* player = nullptr;
    ZozuVeradi::AssetsManager* assets = nullptr;
    ZozuVeradi::RenderOrderManager* orders = nullptr;
    ProbeHud* hud = nullptr;
    ProbeHud* popupHud = nullptr;
};

}  // namespace

TEST_F(SceneServicesTest, PopupScenesTakePartInTheRenderOrderWhileShown) {
    Project* p = Load(Book({SceneOf(1, {"type", "popup"}), SceneOf(2, {"type", "scene2d"})}));
    Scene* popup = p->scenes[0].Get();
    Scene* page = p->scenes[1].Get();
    // Being built is not enough; the popup registers when its object becomes active and leaves
    // again when it is hidden.
    EXPECT_FALSE(orders->IsRegistered(popup));
    popup->gameObject()->SetActive(true);
    page->gameObject()->SetActive(true);
    EXPECT_TRUE(orders->IsRegistered(popup));
    EXPECT_FALSE(orders->IsRegistered(page));
    EXPECT_EQ(popup->SortingOrder(), 6000000);  // its position was computed
    // Registering does not hand out a renderer order. That happens in the next frame, where the
    // one registered popup gets the place just below kFirstOrder.
    app.Step(0.016f);
    EXPECT_EQ(popup->RendererSortingOrder(), ZozuVeradi::RenderOrderManager::kFirstOrder - 1);
    popup->gameObject()->SetActive(false);
    EXPECT_FALSE(orders->IsRegistered(popup));
}

TEST_F(SceneServicesTest, PreparingAsksForAnAllocationAndStoppingHidesTheRightHint) {
    Project* p = Load(Book({SceneOf(1, {"type", "popup"}), SceneOf(2, {"type", "scene2d"}), SceneOf(3, {"type", "hud_popup"})}));
    // Cleared by hand, since loading may have raised it, so that the next check speaks for
    // PreparePlaying alone.
    orders->updateRequired = false;
    p->scenes[1]->PreparePlaying();
    EXPECT_TRUE(orders->updateRequired);
    p->scenes[0]->StopPlaying();
    p->scenes[2]->StopPlaying();
    // The popup and the "hud_popup" scene both use the popup HUD, which makes two; the ordinary
    // page below uses the main one.
    EXPECT_EQ(popupHud->hints, 2);
    EXPECT_EQ(hud->hints, 0);
    p->scenes[1]->StopPlaying();
    EXPECT_EQ(hud->hints, 1);
}

TEST_F(SceneServicesTest, PopupActionsBringTheirPopupButtonPictures) {
    auto* realHud = Engine::GameObject::Create("hud")->AddComponent<ZozuVeradi::HUD>();
    // Takes the place of the probe from SetUp and must be set before Load, because this test needs
    // a HUD with a real row of buttons.
    player->setup.hud = realHud;
    auto* buttons = Engine::GameObject::Create("buttons", realHud->transform())->AddComponent<ZozuVeradi::UI::PopupButtons>();
    buttons->player = player;
    realHud->popupButtons = buttons;
    // Three popup actions, of which the last names no scene and so cannot bring a picture.
    Value page = SceneOf(1, {"type", "scene2d", "actions",
                             Value::List({Value::Map({"type", "Popup", "id", 10, "scene", 2}),
                                          Value::Map({"type", "Popup", "id", 11, "scene", 3}),
                                          Value::Map({"type", "Popup", "id", 12})})});
    Value game = SceneOf(2, {"type", "popup", "popup-button", "atlas-button"});
    Value plain = SceneOf(3, {"type", "popup", "popup-button", ""});
    Project* p = Load(Book({page, game, plain}));
    // Comes after Load, when the player has its project.
    buttons->Initialize();
    // One subscription, for the popup that names a picture.
    EXPECT_EQ(assets->scopeDependencies[1].size(), 1u);
    EXPECT_EQ(assets->scopeDependencies[1]["atlas-button"], 1);
    ASSERT_NE(buttons->Get(2), nullptr);
    // The button exists before its picture does but stays hidden, so no blank button is shown; the
    // delivery below makes it appear.
    EXPECT_FALSE(buttons->Get(2)->gameObject()->activeSelf());

    auto* r = assets->GetResource("atlas-button");
    r->asset = Engine::Texture2D::Create(2, 2);
    r->Invoke();
    EXPECT_TRUE(buttons->Get(2)->gameObject()->activeSelf());

    // Preparing a page dims the buttons; preparing a popup does not.
    buttons->Get(2)->SetDisabled(false);
    // Index 1 is the popup. It is prepared first, while the flag is still off, because after the
    // page has dimmed the buttons a wrong change by the popup would not be seen.
    p->scenes[1]->PreparePlaying();
    EXPECT_FALSE(buttons->Get(2)->Disabled());
    p->scenes[0]->PreparePlaying();
    EXPECT_TRUE(buttons->Get(2)->Disabled());
}

TEST_F(SceneServicesTest, DefaultPaintingTextureReachesTheRegisteredMaterials) {
    // The default picture is tied to this setting together with the book's "augmented" key, and
    // both are in place before the scenes are built.
    player->setup.arDefaultPainting = true;
    assets->assetTypes = ZozuVeradi::AssetsManager::platformAssetTypes().at(ZozuVeradi::AssetsManager::Platform::OSXEditor);
    // The name starts with the scene's id, which is how the file is matched to scene 4. The list
    // holds the file with its extension, whereas the key used for the request has none.
    assets->files.insert("4-ar-paint-default.png");
    Project* p = Load(Book({SceneOf(4, {"type", "scene2d"}), SceneOf(5, {"type", "scene2d"})}, {"augmented", true}));
    Scene* s = p->scenes[0].Get();
    EXPECT_EQ(assets->scopeDependencies[4]["4-ar-paint-default"], 1);
    EXPECT_FALSE(assets->scopeDependencies.contains(5));  // the book carries no picture for it

    auto material = std::make_shared<Engine::Material>(nullptr);
    // The table of materials is optional, so it is created before an entry is put in. The material
    // is registered before the texture arrives, and the delivery has to reach it.
    s->defaultArTextureMaterials.emplace();
    (*s->defaultArTextureMaterials)[7] = {material};
    auto texture = Engine::Texture2D::Create(2, 2);
    auto* r = assets->GetResource("4-ar-paint-default");
    r->asset = texture;
    r->Invoke();
    // The texture is also kept on the scene, apart from being set on the registered materials.
    EXPECT_EQ(s->defaultArTexture, texture);
    EXPECT_EQ(material->GetTexture("_ARTex"), texture);
    // Hiding the scene empties the material list.
    s->gameObject()->SetActive(true);
    // The scene is built inactive, so it had to be shown first; hiding takes effect on the change
    // from active to inactive.
    s->gameObject()->SetActive(false);
    // The table itself remains and just loses its entries, so it can be filled again without being
    // created anew.
    EXPECT_TRUE(s->defaultArTextureMaterials->empty());
}
