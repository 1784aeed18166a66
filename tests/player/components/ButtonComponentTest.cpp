/*
 * Checks how a button turns its script table into two looks, how pointer events switch between
 * them, and how a click becomes a command for the player, the audio manager or the store binding.
 * The first fixture builds small scenes, sets the current scene by hand and puts in a scene switch
 * that only records its targets, so a click can be judged as soon as it returns. Most of its tests
 * call the pointer handlers directly, while one sends queued mouse input through the event system.
 * The second fixture loads a book from disk and lets the animated switch run, so its tests must
 * wait for the player to settle between clicks.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Transform.h"
#include "engine/input/EventSystem.h"
#include "engine/input/Input.h"
#include "engine/physics/MeshCollider.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Screen.h"
#include "engine/render/Shader.h"
#include "foundation/tween/Tween.h"
#include "engine/text/Font.h"
#include "player/audio/AudioManager.h"
#include "player/assets/FontManager.h"
#include "player/switch/IFlipBook.h"
#include "player/PhysicsRaycaster2D.h"
#include "player/PlayerServices.h"
#include "player/PlayerStoreBinding.h"
#include "player/actions/BaseAction.h"
#include "player/actions/ISwipeAction.h"
#include "player/components/ButtonComponent.h"
#include "player/components/UITextComponent.h"
#include "tests/player/NullFlipBook.h"
#include "tests/player/SwitchTestSupport.h"
#include "tests/player/components/PageComponentFixture.h"
#include "tests/player/PlayerTestAccess.h"

using namespace pagetest;
using Engine::Vector2;
using Engine::Vector3;
using ZozuVeradi::IPageButton;
using ZozuVeradi::Components::ButtonComponent;
using Type = ZozuVeradi::Components::ButtonComponent::Type;
using Orientation = ZozuVeradi::ScreenOrientationManager::ScreenOrientation;

namespace {

Value Vec3s(std::vector<Vector3> v) { return Value::TypedArray(std::move(v)); }
Value Vec2s(std::vector<Vector2> v) { return Value::TypedArray(std::move(v)); }
Value Ints(std::vector<int32_t> v) { return Value::TypedArray(std::move(v)); }

// A square look of side `size` around the node with one pool material.
Value Look(float size, const std::string& key) {
    // The quad is centred on the node: size 8 gives corners at -4 and 4, drawn as the triangles
    // 0-1-2 and 0-2-3.
    const float h = size / 2;
    return Table({"vertices", Vec3s({{-h, -h, 0}, {h, -h, 0}, {h, h, 0}, {-h, h, 0}}),
                  "uv0", Vec2s({{0, 0}, {1, 0}, {1, 1}, {0, 1}}),
                  "indices", Value::List({Ints({0, 1, 2, 0, 2, 3})}),
                  "materials", Value::List({Table({"key", key})})});
}

// A button table with both looks; extra entries are added to it.
Value Button(const std::string& uiType, std::initializer_list<Value> extra = {}) {
    Value m = Table({"ui_type", uiType, "normal", Look(8, "button-up"), "active", Look(8, "button-down")});
    const ValueList items(extra);
    // Extra entries are a flat run of key, value, key, value. The bound i + 1 leaves out a last
    // key that has no value instead of reading past the end.
    for (std::size_t i = 0; i + 1 < items.size(); i += 2) m.AsMap()->Set(items[i], items[i + 1]);
    return m;
}

// Here the extra entries go into the node's table, for things such as position or child nodes,
// while those given to Button go into the component's table.
Value ButtonNode(int id, const Value& button, std::initializer_list<Value> extra = {}) {
    Value n = NodeTable(id, Table({"button", button}));
    const ValueList items(extra);
    for (std::size_t i = 0; i + 1 < items.size(); i += 2) n.AsMap()->Set(items[i], items[i + 1]);
    return n;
}

Value CameraNode(int id) { return NodeTable(id, Table({"camera", Table({})}), {"position", Vector3(0, 0, -20)}); }

// A scene switch that records where it is sent and finishes at once.
class RecordingSwitch : public Engine::Behaviour, public ZozuVeradi::ISceneSwitch {
public:
    void Initialize() override {}
    void Switch(Scene* from, Scene* to, Direction direction, std::function<void()> onMiddle,
                std::function<void()> onComplete) override {
        (void)from;
        (void)direction;
        // A missing target is recorded as -1, so a switch to nothing still shows up in the list.
        targets.push_back(to ? to->id : -1);
        // The transition is copied at the moment of the switch. The rating test needs this,
        // because the scene has its old transition back by the time the click's work is over.
        if (to) transitions.push_back(to->transition);
        // Both callbacks run before Switch returns, middle first, so the player has finished the
        // move and changed its current scene when the click handler returns.
        if (onMiddle) onMiddle();
        if (onComplete) onComplete();
    }
    std::vector<int> targets;
    std::vector<Scene::Transition> transitions;
};

// The 3D book as far as the page highlight needs it: two default page materials.
class PageBook : public booktest::NullFlipBook {
public:
    // Stands for a page being turned; a test sets the flag to see that clicks are refused
    // meanwhile.
    bool processing() const override { return turning; }
    std::shared_ptr<Engine::Material> defaultLeftPage() const override { return left; }
    std::shared_ptr<Engine::Material> defaultRightPage() const override { return right; }
    void OpenBook(int, std::shared_ptr<Engine::Material>, std::shared_ptr<Engine::Material>,
                  std::function<void()> done) override {
        // Opening and flipping finish at once, so nothing waits for an animation of the book.
        if (done) done();
    }
    void FlipPage(int, FlipSide, std::shared_ptr<Engine::Material>, std::shared_ptr<Engine::Material>,
                  std::shared_ptr<Engine::Material>, std::shared_ptr<Engine::Material>,
                  std::function<void()> done) override {
        if (done) done();
    }

    std::shared_ptr<Engine::Material> left;
    std::shared_ptr<Engine::Material> right;
    bool turning = false;
};

// A swipe action of a page that records the swipes it is given.
class FakeSwipe : public ZozuVeradi::Actions::BaseAction, public ZozuVeradi::Actions::ISwipeAction {
public:
    explicit FakeSwipe(bool isActive) : activeNow(isActive) {}
    // Gives the swipe interface to code that holds the action as a plain BaseAction, as the
    // scene's action list does.
    ISwipeAction* AsSwipeAction() override { return this; }
    bool IsActive() const override { return activeNow; }
    void Swipe(Direction direction) override { swipes.push_back(direction); }
    void StopSwipe() override {}
    // Public and changeable, so a test can switch the action off between two clicks.
    bool activeNow;
    std::vector<Direction> swipes;
};

}  // namespace

// Prepares a player with an audio manager, a store binding and the recording switch, all on the
// player's own object. Tests build their scenes afterwards and pick the current one themselves.
class ButtonComponentTest : public PageComponentTest {
protected:
    void SetUp() override {
        PageComponentTest::SetUp();
        // This flag is static and outlives a test. The social and rating commands turn it off, so
        // it is set here and again in TearDown to keep one test from affecting the next.
        ZozuVeradi::Misc::PhysicsRaycaster2D::touchesEnabled = true;
        // At 16:9 the landscape correction for anchored buttons is zero, so positions stay as
        // written unless a test picks another resolution.
        Engine::Screen::SetResolution(1920, 1080);
        audio = playerObject->AddComponent<ZozuVeradi::AudioManager>();
        // The links go both ways: the manager and the binding each point back to the player, and
        // the player reaches them through its own fields and its setup.
        audio->player = player;
        ZozuVeradi::PlayerTestAccess::SetAudioManager(*player, audio);
        binding = playerObject->AddComponent<ZozuVeradi::PlayerStoreBinding>();
        binding->player = player;
        player->setup.playerStoreBinding = binding;
        recorder = playerObject->AddComponent<RecordingSwitch>();
        ZozuVeradi::PlayerTestAccess::SetSceneSwitch(*player, recorder);
    }

    void TearDown() override {
        ZozuVeradi::Misc::PhysicsRaycaster2D::touchesEnabled = true;
        // The resolution is global too, and is put back before the base fixture takes the scenes
        // down.
        Engine::Screen::SetResolution(1024, 768);
        PageComponentTest::TearDown();
    }

    ButtonComponent* ButtonOf(int nodeId) const {
        Node* n = project ? project->GetNode(nodeId) : nullptr;
        return n ? n->Get<ZozuVeradi::Components::ButtonComponent>() : nullptr;
    }
    Scene* SceneById(int id) const { return project ? project->GetScene(id) : nullptr; }
    int Current() const { return player->GetCurrentScene() ? player->GetCurrentScene()->id : -1; }

    // Calls the click handler without an event system, so no press comes first and the look does
    // not change. The dragging flag is the part of the event that the tests vary.
    static void Click(ButtonComponent* b, bool dragging = false) {
        Engine::PointerEventData e;
        e.dragging = dragging;
        b->OnPointerClick(e);
    }

    // Audio sources on the player's object that were given a clip.
    int SoundsPlayed() const {
        // A source keeps its clip after the sound has ended, so this counts sources that were ever
        // given one. A test that wants to count afresh has to clear the clip itself.
        int n = 0;
        for (Engine::AudioSource* s : playerObject->GetComponents<Engine::AudioSource>())
            if (s->clip()) ++n;
        return n;
    }

    ZozuVeradi::AudioManager* audio = nullptr;
    ZozuVeradi::PlayerStoreBinding* binding = nullptr;
    RecordingSwitch* recorder = nullptr;
};

TEST_F(ButtonComponentTest, UiTypeTextsAreMatchedExactly) {
    struct Case {
        const char* text;
        Type type;
    } cases[] = {
        {"EXIT", Type::Exit},          {"CONTENTS", Type::Contents},
        {"SETTINGS", Type::Settings},  {"MAIN_MENU", Type::MainMenu},
        {"READ_TO_ME", Type::ReadToMe}, {"READ_MYSELF", Type::ReadMyself},
        {"PREV", Type::Previous},      {"NEXT", Type::Next},
        {"URL", Type::Url},            {"PANEL", Type::Panel},
        {"TOGGLE_PANEL", Type::TogglePanel}, {"SWIPE_LEFT", Type::SwipeLeft},
        {"SWIPE_RIGHT", Type::SwipeRight}, {"POPUP_COMPLETE", Type::PopupComplete},
        {"POPUP_CLOSE", Type::PopupClose}, {"RATE", Type::Rate},
        {"SOCIAL", Type::Social},      {"UI_TEXT_EXPAND", Type::UITextExpand},
        {"UI_TEXT_COLLAPSE", Type::UITextCollapse}, {"UI_TEXT_FONT_P", Type::UITextSizePlus},
        {"UI_TEXT_FONT_M", Type::UITextSizeMinus},
        {"next", Type::None},          {"Next", Type::None},
        {" NEXT", Type::None},         {"PREVIOUS", Type::None},
        {"", Type::None},
    };
    for (const Case& c : cases) EXPECT_EQ(ButtonComponent::ParseType(c.text), c.type) << c.text;
    // The numbers are pinned as well as the names, so adding or moving an entry in the middle of
    // the enum fails here.
    EXPECT_EQ(static_cast<int>(Type::Rate), 19);
    EXPECT_EQ(static_cast<int>(Type::UITextSizeMinus), 24);

    // Through the factory: the node links the button as its button and its mesh, and the HUD
    // sees next and previous buttons as page buttons.
    Build({SceneTable(1, "hud",
                      {ButtonNode(10, Button("NEXT")), ButtonNode(11, Button("PREV")), ButtonNode(12, Button("next")),
                       ButtonNode(13, Table({"normal", Look(1, "x")}))})});
    for (int id : {10, 11, 12, 13}) {
        ButtonComponent* b = ButtonOf(id);
        ASSERT_NE(b, nullptr) << id;
        // The same object is found under both component types, so code that looks for a node's
        // mesh also finds its button.
        EXPECT_EQ(static_cast<MeshComponent*>(b), project->GetNode(id)->Get<ZozuVeradi::Components::MeshComponent>());
        EXPECT_EQ(b->PageButtonNode(), project->GetNode(id));
    }
    EXPECT_EQ(ButtonOf(10)->PageButtonKind(), IPageButton::Kind::Next);
    EXPECT_EQ(ButtonOf(11)->PageButtonKind(), IPageButton::Kind::Previous);
    // A text that matches no type makes a button of type None, which the HUD sees as neither next
    // nor previous.
    EXPECT_EQ(ButtonOf(12)->PageButtonKind(), IPageButton::Kind::Other);
    EXPECT_EQ(ButtonOf(13)->type, Type::None);
}

TEST_F(ButtonComponentTest, BothLooksAreBuiltAndOnlyTheNormalOneCollides) {
    Build({SceneTable(1, "scene2d",
                      {ButtonNode(10, Button("NONE", {"color", Engine::Color32(10, 20, 30, 255), "opacity", 0.5f})),
                       ButtonNode(11, Table({"ui_type", "NEXT", "active", Look(2, "only-active")}))})});
    ButtonComponent* b = ButtonOf(10);
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(b->normalMesh && b->activeMesh);
    EXPECT_NE(b->normalMesh, b->activeMesh);
    EXPECT_EQ(b->mesh, b->normalMesh);
    // The unprefixed mesh and materials are those of the normal look; they are what the button
    // shows until it is pressed.
    EXPECT_EQ(b->materials, b->normalMaterials);
    ASSERT_EQ(b->normalMaterials.size(), 1u);
    ASSERT_EQ(b->activeMaterials.size(), 1u);
    ASSERT_TRUE(b->normalMaterials[0] && b->activeMaterials[0]);
    EXPECT_NE(b->normalMaterials[0], b->activeMaterials[0]);
    EXPECT_EQ(b->normalMaterials[0]->shader()->name(), "ZozuVeradi/Default");
    // Opacity 0.5 is written into the vertex colours as alpha: 255 times 0.5 is 127.5, cut down to
    // 127.
    for (const Engine::Color32& c : b->activeMesh->colors32()) EXPECT_EQ(c, Engine::Color32(10, 20, 30, 127));
    EXPECT_FLOAT_EQ(b->defaultOpacity, 0.5f);
    ASSERT_TRUE(b->meshFilter && b->meshRenderer);
    EXPECT_EQ(b->meshFilter->sharedMesh(), b->normalMesh);

    // The collider mesh holds each triangle in both windings.
    ASSERT_TRUE(b->colliderMesh);
    // The first six indices are the visible triangles, the last six the same ones with their first
    // two corners swapped, so 0-1-2 returns as 1-0-2 and 0-2-3 as 2-0-3. A ray can then hit the
    // button from either side.
    EXPECT_EQ(b->colliderMesh->GetTriangles(0), (std::vector<int>{0, 1, 2, 0, 2, 3, 1, 0, 2, 2, 0, 3}));
    EXPECT_EQ(b->colliderMesh->vertices(), b->normalMesh->vertices());

    // Without "normal": no mesh, no renderer and no collider mesh.
    ButtonComponent* bare = ButtonOf(11);
    ASSERT_NE(bare, nullptr);
    // The normal look decides whether anything is built at all; an active look on its own does not
    // even get its mesh.
    EXPECT_FALSE(bare->mesh);
    EXPECT_FALSE(bare->normalMesh);
    EXPECT_FALSE(bare->activeMesh);
    EXPECT_FALSE(bare->meshRenderer);
    EXPECT_FALSE(bare->colliderMesh);
}

TEST_F(ButtonComponentTest, SettingsButtonShowsWhetherATagIsOffAndTogglesAllOfThem) {
    Build({SceneTable(1, "hud", {ButtonNode(10, Button("SETTINGS", {"tags", Value::List({"music", "SoundFX"})}))})});
    ButtonComponent* b = ButtonOf(10);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->tags, (std::vector<std::string>{"music", "SoundFX"}));
    // One of the two tags is switched off before the scene is shown, so the button has to read the
    // state when it appears and not just follow later changes.
    audio->Set("SoundFX", false);
    Show(project->scenes[0].Get());

    EXPECT_TRUE(b->Active());
    EXPECT_EQ(b->meshFilter->sharedMesh(), b->activeMesh);
    EXPECT_EQ(b->meshRenderer->sharedMaterials(), b->activeMaterials);

    // With at least one tag off, a click turns all of them on. With all of them on, the next click
    // turns all of them off, so mixed states do not survive a click.
    Click(b);
    EXPECT_FALSE(b->Active());
    EXPECT_TRUE(audio->Get("music"));
    EXPECT_TRUE(audio->Get("SoundFX"));
    EXPECT_EQ(b->meshFilter->sharedMesh(), b->normalMesh);
    EXPECT_EQ(b->meshRenderer->sharedMaterials(), b->normalMaterials);

    Click(b);
    EXPECT_TRUE(b->Active());
    EXPECT_FALSE(audio->Get("music"));
    EXPECT_FALSE(audio->Get("SoundFX"));

    // Changes made elsewhere move the look: on again, then one tag off.
    audio->Set("music", true);
    EXPECT_TRUE(b->Active());  // SoundFX is still off
    audio->Set("SoundFX", true);
    EXPECT_FALSE(b->Active());
    audio->Set("music", false);
    EXPECT_TRUE(b->Active());

    // Presses do not change a settings button's look.
    Engine::PointerEventData e;
    audio->Set("music", true);
    ASSERT_FALSE(b->Active());
    // The active look of a settings button means that a tag is off. A press must not borrow it, so
    // the handler leaves both the look and isOver alone.
    b->OnPointerDown(e);
    EXPECT_FALSE(b->Active());
    EXPECT_FALSE(b->isOver);

    // Disabled, it no longer follows the tags.
    project->scenes[0]->gameObject()->SetActive(false);
    // The scene's object is inactive now, so the change raised here must not reach the button.
    audio->Set("music", false);
    EXPECT_FALSE(b->Active());
}

TEST_F(ButtonComponentTest, LowerCaseNextOnlyPlaysTheHudClickSound) {
    Build({SceneTable(1, "hud", {ButtonNode(10, Button("next")), ButtonNode(11, Button("NEXT"))}),
           SceneTable(2, "scene2d", {ButtonNode(20, Button("next"))}), SceneTable(3, "scene2d", {})});
    // Page 2 is current, so a page turn would show up as target 3, while the HUD in scene 1 is
    // merely where two of the buttons live.
    player->SetCurrentScene(SceneById(2));
    player->setup.clickSound = Engine::AudioClip::Create("click", 4410, 1, 44100, false);
    ASSERT_TRUE(player->setup.clickSound);
    // The click volume is the product of the two settings, 0.5 times 0.8, which is the 0.4
    // expected below.
    binding->SetSoundFXVolume(0.5f);
    audio->SetSoundFXVolume(0.8f);

    // Off the HUD no sound.
    Click(ButtonOf(20));
    EXPECT_EQ(SoundsPlayed(), 0);

    Click(ButtonOf(10));
    // The lower-case text is no known type, so the click has no command and the page stays; the
    // sound comes from the button being on the HUD.
    EXPECT_TRUE(recorder->targets.empty());
    EXPECT_EQ(Current(), 2);
    ASSERT_EQ(SoundsPlayed(), 1);
    Engine::AudioSource* source = playerObject->GetComponent<Engine::AudioSource>();
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->clip(), player->setup.clickSound);
    EXPECT_FLOAT_EQ(source->volume(), 0.4f);

    // With the sound effects off the click is silent.
    source->Stop();
    // Clearing the clip brings the count back to zero, so a sound played by the next click would
    // be seen.
    source->SetClip(nullptr);
    audio->Set("SoundFX", false);
    Click(ButtonOf(10));
    EXPECT_EQ(SoundsPlayed(), 0);

    // The upper-case text turns the page.
    Click(ButtonOf(11));
    // The effects are still off here, which shows that muting the click does not stop its command.
    EXPECT_EQ(recorder->targets, (std::vector<int>{3}));
    EXPECT_EQ(Current(), 3);
}

TEST_F(ButtonComponentTest, ClicksAreDroppedWhileLoadingTurningOrDragging) {
    Build({SceneTable(1, "hud", {ButtonNode(10, Button("NEXT"))}), SceneTable(2, "scene2d", {}),
           SceneTable(3, "scene2d", {})});
    player->setup.clickSound = Engine::AudioClip::Create("click", 4410, 1, 44100, false);
    auto* book = playerObject->AddComponent<PageBook>();
    player->SetCurrentScene(SceneById(2));

    // Three reasons to refuse a click are tried one at a time: a drag, a book that is still
    // turning, and a player in its switching phase. Each has to suppress the sound as well as the
    // page turn.
    Click(ButtonOf(10), /*dragging=*/true);
    book->turning = true;
    ZozuVeradi::PlayerTestAccess::SetFlipBook(*player, book);
    Click(ButtonOf(10));
    book->turning = false;
    // The phase is remembered and restored, so the last click differs from the refused ones only
    // in that nothing stands in its way.
    const ZozuVeradi::Player::Phase before = player->phase();
    ZozuVeradi::PlayerTestAccess::SetPhase(*player, ZozuVeradi::Player::Phase::Switching);
    Click(ButtonOf(10));
    ZozuVeradi::PlayerTestAccess::SetPhase(*player, before);
    EXPECT_TRUE(recorder->targets.empty());
    EXPECT_EQ(SoundsPlayed(), 0);

    // The same button now works, which proves that the earlier silence came from the blocking
    // states and not from a broken setup.
    Click(ButtonOf(10));
    EXPECT_EQ(recorder->targets, (std::vector<int>{3}));
    EXPECT_EQ(SoundsPlayed(), 1);
}

TEST_F(ButtonComponentTest, ContentsFindsTheNextPageOrMenuFromItsTarget) {
    Build({SceneTable(1, "contents",
                      {ButtonNode(10, Button("CONTENTS", {"target_scene", 3})), ButtonNode(11, Button("CONTENTS")),
                       ButtonNode(12, Button("CONTENTS", {"target_scene", 99})),
                       ButtonNode(13, Button("CONTENTS", {"target_scene", 7}))}),
           SceneTable(2, "scene2d", {}), SceneTable(3, "scene2d", {}), SceneTable(4, "popup", {}),
           SceneTable(5, "scene2d", {}), SceneTable(6, "mainmenu", {}), SceneTable(7, "scene2d", {}),
           SceneTable(8, "popup", {})});
    SceneById(3)->isEnabled = false;
    SceneById(7)->isEnabled = false;
    // The page list is not recomputed when isEnabled changes, so the test asks for it. Popups, the
    // main menu and disabled scenes drop out, which leaves 1, 2 and 5.
    project->UpdatePages();
    ASSERT_EQ(project->pages.size(), 3u);  // the contents scene 1, then 2 and 5

    struct Case {
        int button;
        int from;
        int expected;
    } cases[] = {
        {10, 1, 5},  // disabled 3, popup 4, then page 5
        {11, 6, 1},  // off the pages: the first page
        {11, 1, 2},  // the page after the current one
        {11, 2, 5},
        {11, 5, 1},  // wrapping round
        {12, 5, 1},  // no such scene: the first contents scene
        {13, 1, 8},  // disabled 7 and nothing after it but the last scene
    };
    for (const Case& c : cases) {
        // Cleared for each case, so the comparison also shows that one click causes exactly one
        // switch.
        recorder->targets.clear();
        player->SetCurrentScene(SceneById(c.from));
        Click(ButtonOf(c.button));
        EXPECT_EQ(recorder->targets, (std::vector<int>{c.expected})) << c.button << " from " << c.from;
    }

    // A target before the main menu stops at the menu.
    SceneById(5)->isEnabled = false;
    // With 5 disabled too, the search from target 3 passes the disabled 3, the popup 4 and the
    // disabled 5, and ends at the menu, scene 6, although nothing is wrong with scene 2 before it.
    project->UpdatePages();
    recorder->targets.clear();
    player->SetCurrentScene(SceneById(2));
    Click(ButtonOf(10));
    EXPECT_EQ(recorder->targets, (std::vector<int>{6}));
}

TEST_F(ButtonComponentTest, ContentsWithoutPagesOrContentsSceneDoesNothing) {
    Build({SceneTable(1, "hud", {ButtonNode(10, Button("CONTENTS")), ButtonNode(11, Button("CONTENTS", {"target_scene", 42}))}),
           SceneTable(2, "mainmenu", {})});
    // Neither a HUD nor a main menu counts as a page, so there is no first page to go to. The
    // unknown target 42 falls back to a contents scene, and there is none of those either.
    ASSERT_TRUE(project->pages.empty());
    player->SetCurrentScene(SceneById(2));
    Click(ButtonOf(10));
    Click(ButtonOf(11));
    EXPECT_TRUE(recorder->targets.empty());
}

TEST_F(ButtonComponentTest, ReadingModeButtonsPickPageOneOnlyFromTheFirstPage) {
    Build({SceneTable(1, "mainmenu", {ButtonNode(10, Button("READ_TO_ME")), ButtonNode(11, Button("READ_MYSELF"))}),
           SceneTable(2, "scene2d", {}, {"filter", "READ_MYSELF"}), SceneTable(3, "scene2d", {}),
           SceneTable(4, "scene2d", {})});
    // Reading alone keeps the filtered scene 2 in the list, so the pages start out as 2, 3 and 4.
    player->SetReadMyself(true);
    project->UpdatePages();
    ASSERT_EQ(project->pages.size(), 3u);

    // On 3, which becomes the first page once the self-reading page drops out: page 1.
    player->SetCurrentScene(SceneById(3));
    // The click changes the mode first and recomputes the pages to 3 and 4. The current scene 3 is
    // now at index 0, so the button goes on to index 1, scene 4, instead of switching to where it
    // already is.
    Click(ButtonOf(10));
    EXPECT_FALSE(player->readMyself());
    EXPECT_TRUE(audio->Get("narration"));
    EXPECT_FALSE(audio->Get("tips"));
    ASSERT_EQ(project->pages.size(), 2u);
    EXPECT_EQ(recorder->targets, (std::vector<int>{4}));

    // From any other page, and from the menu: page 0.
    for (int from : {4, 1}) {
        // The list is 3 and 4 by now. Scene 4 is at index 1 and the menu is not in the list at
        // all, so both lead to index 0, scene 3.
        recorder->targets.clear();
        player->SetCurrentScene(SceneById(from));
        Click(ButtonOf(10));
        EXPECT_EQ(recorder->targets, (std::vector<int>{3})) << from;
    }

    // Reading alone from 2, the first page of the new list: page 1 (3).
    player->SetCurrentScene(SceneById(2));
    recorder->targets.clear();
    // This brings scene 2 back and makes the list 2, 3, 4. The current scene 2 is its first entry,
    // so the target is index 1, scene 3.
    Click(ButtonOf(11));
    EXPECT_TRUE(player->readMyself());
    // The two modes mirror each other: reading alone turns narration off and tips on, being read
    // to does the reverse.
    EXPECT_FALSE(audio->Get("narration"));
    EXPECT_TRUE(audio->Get("tips"));
    EXPECT_EQ(project->pages.size(), 3u);
    EXPECT_EQ(recorder->targets, (std::vector<int>{3}));
}

TEST_F(ButtonComponentTest, AnchoringCorrectsForAspectAndOrientation) {
    Build({SceneTable(1, "scene2d",
                      {ButtonNode(10, Button("NONE", {"anchored", true})),
                       NodeTable(20, Table({}), {"position", Vector3(5, 0, 0),
                                                 "nodes", Value::List({ButtonNode(21, Button("NONE", {"anchored", true}),
                                                                                  {"position", Vector3(15, 0, 0)})})}),
                       ButtonNode(30, Button("NONE"))})});
    Show(project->scenes[0].Get());
    ButtonComponent* b = ButtonOf(10);
    ASSERT_NE(b, nullptr);
    Node* n = project->GetNode(10);
    struct Case {
        int width, height;
        Orientation orientation;
        Vector3 position;
        Vector2 expected;
    } cases[] = {
        {1024, 768, Orientation::Landscape, {20, 5, 2}, {13.5f, 5}},
        {1024, 768, Orientation::Landscape, {-20, -5, 2}, {-13.5f, -5}},
        {1920, 1080, Orientation::Landscape, {20, 5, 2}, {20, 5}},
        {2000, 1000, Orientation::Landscape, {20, 5, 2}, {23.25f, 5}},
        // A window taller than wide: width over height, 20 - 26 * (1 - 0.75 / 1.7777778).
        {768, 1024, Orientation::Landscape, {20, 5, 2}, {4.96875f, 5}},
        {1024, 768, Orientation::Landscape, {0, 7, 2}, {0, 7}},
        {1080, 1920, Orientation::Portrait, {20, 10, 2}, {8.625f, 21.375f}},
        {1080, 1920, Orientation::Portrait, {-20, -10, 2}, {-8.625f, -21.375f}},
        {1080, 1920, Orientation::Portrait, {0, 0, 2}, {0, 0}},
    };
    // In landscape x moves by 26 * (1 - aspect / 1.7777778) towards the centre: at 1024x768 that
    // is 6.5, so 20 becomes 13.5, while at 2:1 it is -3.25 and 20 becomes 23.25. The sign of the
    // coordinate sets the direction, and a zero stays zero. In portrait x moves in by 11.375 and y
    // moves out.
    for (const Case& c : cases) {
        Engine::Screen::SetResolution(c.width, c.height);
        n->data->Set(Value("position"), Value(c.position));
        // The transform is put somewhere unrelated on purpose. The result must start from the
        // position in the node's data, or repeated calls would add up their corrections.
        n->transform()->SetPosition(Vector3(100, 100, 100));
        b->AutoAnchor(c.orientation, false);
        const Vector3 p = n->transform()->position();
        EXPECT_NEAR(p.x, c.expected.x, 1e-4) << c.width << "x" << c.height << " " << c.position.x;
        EXPECT_NEAR(p.y, c.expected.y, 1e-4) << c.width << "x" << c.height << " " << c.position.y;
        EXPECT_FLOAT_EQ(p.z, 2.0f);
    }

    // The correction is on the world position; a child keeps its parent's offset.
    Engine::Screen::SetResolution(1024, 768);
    // Parent 5 plus child 15 gives the world position 20, which is corrected to 13.5. Taking the
    // parent's 5 off again leaves 8.5 as the local position.
    ButtonOf(21)->AutoAnchor(Orientation::Landscape, false);
    EXPECT_NEAR(project->GetNode(21)->transform()->position().x, 13.5f, 1e-4);
    EXPECT_NEAR(project->GetNode(21)->transform()->localPosition().x, 8.5f, 1e-4);

    // Buttons without "anchored" stay where they are.
    Node* plain = project->GetNode(30);
    plain->transform()->SetPosition(Vector3(20, 0, 0));
    ButtonOf(30)->AutoAnchor(Orientation::Portrait, false);
    EXPECT_EQ(plain->transform()->position(), Vector3(20, 0, 0));
}

TEST_F(ButtonComponentTest, AnchoringOnResetAndAnimatedOnOrientationChange) {
    // Set before the scene is shown, because showing it resets the button and anchors it for the
    // resolution of that moment.
    Engine::Screen::SetResolution(1024, 768);
    Build({SceneTable(1, "scene2d",
                      {CameraNode(100), ButtonNode(10, Button("NONE", {"anchored", true}), {"position", Vector3(20, 10, 0)})})});
    Scene* scene = project->scenes[0].Get();
    Show(scene);
    Node* n = project->GetNode(10);
    EXPECT_NEAR(n->transform()->position().x, 13.5f, 1e-4);
    EXPECT_NEAR(n->transform()->position().y, 10.0f, 1e-4);
    EXPECT_EQ(ButtonOf(10)->safeAreaEnabled, false);

    // The orientation manager's event moves the button over 0.2 s.
    orientation->onOrientationChange.Raise(Orientation::Portrait);
    // The tween carries the scene's tag, so it can be found, and stopped, together with the
    // scene's other tweens.
    EXPECT_TRUE(Tween::IsRunning(Tween::TagList{"scene-1"}));
    Frame(0.05f);
    Frame(0.05f);
    // A tenth of a second into a 0.2 second move the button must have left its start and not yet
    // arrived. The bounds are wide, so the easing curve does not matter.
    const float midway = n->transform()->position().x;
    EXPECT_LT(midway, 20.0f - 0.01f);
    EXPECT_GT(midway, 20.0f - 11.375f + 0.01f);
    for (int i = 0; i < 6; ++i) Frame(0.05f);
    // The vertical part is 11.375 minus 6.5, since 1024 by 768 is still narrower than 16:9. That
    // gives 4.875, and the button ends at x 8.625 and y 14.875.
    const float v = 11.375f - 26.0f * (1.0f - (1024.0f / 768.0f) / 1.7777778f);
    EXPECT_NEAR(n->transform()->position().x, 20.0f - 11.375f, 1e-3);
    EXPECT_NEAR(n->transform()->position().y, 10.0f + v, 1e-3);
    EXPECT_FALSE(Tween::IsRunning(Tween::TagList{"scene-1"}));
}

TEST_F(ButtonComponentTest, PressLooksFollowThePointerWhileItIsDown) {
    Build({SceneTable(1, "scene2d", {ButtonNode(10, Button("NONE")), ButtonNode(11, Table({"ui_type", "NONE", "normal", Look(2, "n")}))})});
    Show(project->scenes[0].Get());
    ButtonComponent* b = ButtonOf(10);
    ASSERT_NE(b, nullptr);
    Engine::PointerEventData e;

    b->OnPointerEnter(e);  // hovering without a press changes nothing
    EXPECT_FALSE(b->Active());

    b->OnPointerDown(e);
    EXPECT_TRUE(b->Active());
    EXPECT_TRUE(b->isOver);
    EXPECT_EQ(b->meshFilter->sharedMesh(), b->activeMesh);
    EXPECT_EQ(b->meshRenderer->sharedMaterials(), b->activeMaterials);

    // Leaving a pressed button takes the active look away but keeps isOver set. That flag is how a
    // return of the pointer, still held down, is told from mere hovering.
    b->OnPointerExit(e);
    EXPECT_FALSE(b->Active());
    EXPECT_TRUE(b->isOver);
    EXPECT_EQ(b->meshFilter->sharedMesh(), b->normalMesh);

    b->OnPointerEnter(e);
    EXPECT_TRUE(b->Active());
    EXPECT_EQ(b->meshFilter->sharedMesh(), b->activeMesh);

    b->OnPointerUp(e);
    EXPECT_FALSE(b->Active());
    EXPECT_FALSE(b->isOver);
    // The release cleared isOver, so entering again is plain hovering and changes nothing.
    b->OnPointerEnter(e);
    EXPECT_FALSE(b->Active());

    // Without an active look the normal one stays while the state still changes.
    ButtonComponent* flat = ButtonOf(11);
    flat->OnPointerDown(e);
    EXPECT_TRUE(flat->Active());
    // The state and the look are separate: a button with no active mesh reports itself as active
    // but goes on showing its normal mesh.
    EXPECT_EQ(flat->meshFilter->sharedMesh(), flat->normalMesh);
    flat->OnPointerUp(e);
    EXPECT_FALSE(flat->Active());
    EXPECT_EQ(flat->meshFilter->sharedMesh(), flat->normalMesh);

    // A reset puts a pressed button back.
    b->OnPointerDown(e);
    // Reset has to clear the state, the held flag and the shown mesh together; leaving isOver set
    // would light the button the next time the pointer enters.
    b->Reset();
    EXPECT_FALSE(b->Active());
    EXPECT_FALSE(b->isOver);
    EXPECT_EQ(b->meshFilter->sharedMesh(), b->normalMesh);
    EXPECT_EQ(b->ColliderReferenceCount(), 1);
}

TEST_F(ButtonComponentTest, CopyOfAButtonKeepsTheCopiedLookThroughPresses) {
    Build({SceneTable(1, "scene2d", {ButtonNode(10, Button("NONE"))})});
    Show(project->scenes[0].Get());
    ButtonComponent* original = ButtonOf(10);
    ASSERT_NE(original, nullptr);
    // The table carries the original component in place of looks of its own, and the child is
    // created in a scene that is already shown.
    Value node = NodeTable(20, Table({"button", Table({"original", MeshComponent::OriginalValue(original)})}));
    Node* made = project->scenes[0]->CreateChild<Node>(node.AsMap());
    ASSERT_NE(made, nullptr);
    ButtonComponent* copy = made->Get<ZozuVeradi::Components::ButtonComponent>();
    ASSERT_NE(copy, nullptr);
    ASSERT_TRUE(copy->mesh);
    // The copy gets its own mesh with equal vertices but uses the same materials as the original's
    // normal look.
    EXPECT_NE(copy->mesh, original->mesh);
    EXPECT_EQ(copy->mesh->vertices(), original->normalMesh->vertices());
    ASSERT_TRUE(copy->meshRenderer && copy->meshFilter);
    EXPECT_EQ(copy->meshRenderer->sharedMaterials(), original->normalMaterials);

    Engine::PointerEventData e;
    // The mesh is remembered before the press, since a switch of looks at press or release would
    // replace what the copy was given to show.
    const auto shown = copy->mesh;
    copy->OnPointerDown(e);
    copy->OnPointerUp(e);
    EXPECT_EQ(copy->mesh, shown);
    EXPECT_EQ(copy->meshFilter->sharedMesh(), shown);
}

TEST_F(ButtonComponentTest, MaskClipsBothLooksOnlyWithClipping) {
    Build({SceneTable(1, "scene2d",
                      {ButtonNode(10, Button("NONE", {"clipping", true})), ButtonNode(11, Button("NONE"))})});
    Show(project->scenes[0].Get());
    ButtonComponent* b = ButtonOf(10);
    ASSERT_NE(b, nullptr);
    Engine::PointerEventData e;
    // The press comes first, so the mask arrives while the active look is on screen; both looks
    // must be clipped, not just the visible one.
    b->OnPointerDown(e);
    b->SetMask(Engine::Vector4(1, 2, 3, 4));

    ASSERT_TRUE(b->activeMaterialsClone);
    ASSERT_EQ(b->activeMaterialsClone->size(), 1u);
    const auto activeCopy = (*b->activeMaterialsClone)[0];
    // The mask is set on a copy. The other button names the same material keys, so writing to the
    // original could clip buttons that did not ask for it.
    EXPECT_NE(activeCopy, b->activeMaterials[0]);
    EXPECT_TRUE(activeCopy->IsKeywordEnabled("MASK"));
    EXPECT_EQ(activeCopy->GetVector("_MaskRect"), Engine::Vector4(1, 2, 3, 4));
    ASSERT_TRUE(b->HasMaterialsClone());
    EXPECT_TRUE(b->MaterialsClone()[0]->IsKeywordEnabled("MASK"));
    // Still pressed: the renderer keeps the active copies.
    EXPECT_EQ(b->meshRenderer->sharedMaterials(), *b->activeMaterialsClone);
    b->OnPointerUp(e);
    EXPECT_EQ(b->meshRenderer->sharedMaterials(), b->MaterialsClone());

    // A second mask reuses the copies.
    b->SetMask(Engine::Vector4(5, 6, 7, 8));
    // Getting the same copy back shows that moving a mask changes the rectangle in place and does
    // not create new materials each time.
    EXPECT_EQ((*b->activeMaterialsClone)[0], activeCopy);
    EXPECT_EQ(activeCopy->GetVector("_MaskRect"), Engine::Vector4(5, 6, 7, 8));

    ButtonComponent* plain = ButtonOf(11);
    plain->SetMask(Engine::Vector4(1, 2, 3, 4));
    EXPECT_FALSE(plain->activeMaterialsClone);
    EXPECT_FALSE(plain->HasMaterialsClone());
    // Without "clipping" the call is ignored: no copies are made and the button's own material
    // stays unmasked.
    EXPECT_FALSE(plain->activeMaterials[0]->IsKeywordEnabled("MASK"));
}

TEST_F(ButtonComponentTest, ReadPagePressLightsTheButtonInBothPageMaterials) {
    auto* book = playerObject->AddComponent<PageBook>();
    Engine::Shader* shader = Engine::Shader::Find("ZozuVeradi/Default");
    ASSERT_NE(shader, nullptr);
    // The book's two materials are what the pages are built from, so they have to exist before the
    // scenes ask for their left and right page.
    book->left = Engine::Material::Create(shader);
    book->right = Engine::Material::Create(shader);
    ZozuVeradi::PlayerTestAccess::SetFlipBook(*player, book);
    Build({SceneTable(1, "read_page",
                      {NodeTable(9, Table({"mesh", QuadMesh(1, 1)})), ButtonNode(10, Button("NONE")),
                       ButtonNode(11, Button("NONE"), {"nodes", Value::List({ButtonNode(12, Button("NONE"))})})}),
           SceneTable(2, "scene2d", {ButtonNode(20, Button("NONE"))})});
    Scene* page = project->scenes[0].Get();
    auto left = page->LeftPage();
    auto right = page->RightPage();
    ASSERT_TRUE(left && right);
    // A known starting value, so that a write by the button and a later return to -1 can both be
    // seen.
    left->SetFloat("_Active", -1.0f);
    right->SetFloat("_Active", -1.0f);

    // Ordinals among the direct children; a nested button counts after all of them.
    EXPECT_EQ(ButtonOf(10)->GetKaraokeIndex(), 1);
    // Node 9 with its plain mesh takes ordinal 0, so meshes count along with buttons. The nested
    // 12 comes after 11, the last direct child, and gets 3.
    EXPECT_EQ(ButtonOf(11)->GetKaraokeIndex(), 2);
    EXPECT_EQ(ButtonOf(12)->GetKaraokeIndex(), 3);

    Engine::PointerEventData e;
    // A press writes the button's ordinal to both materials, because the button does not tell
    // which of the two pages it is on.
    ButtonOf(11)->OnPointerDown(e);
    EXPECT_FLOAT_EQ(left->GetFloat("_Active"), 2.0f);
    EXPECT_FLOAT_EQ(right->GetFloat("_Active"), 2.0f);
    // Something else lights the right page meanwhile; the release leaves it alone.
    right->SetFloat("_Active", 7.0f);
    // On release a material is put back only if it still holds this button's ordinal. The left one
    // holds 2 and returns to -1; the right one holds 7 by now and is kept.
    ButtonOf(11)->OnPointerUp(e);
    EXPECT_FLOAT_EQ(left->GetFloat("_Active"), -1.0f);
    EXPECT_FLOAT_EQ(right->GetFloat("_Active"), 7.0f);

    // A plain page has no highlight.
    Scene* other = project->scenes[1].Get();
    auto otherLeft = other->LeftPage();
    ASSERT_TRUE(otherLeft);
    otherLeft->SetFloat("_Active", -1.0f);
    // Scene 2 is an ordinary page, so the press changes the button's look without touching the
    // page material.
    ButtonOf(20)->OnPointerDown(e);
    EXPECT_FLOAT_EQ(otherLeft->GetFloat("_Active"), -1.0f);
}

TEST_F(ButtonComponentTest, ARealTapClicksButADragDoesNot) {
    Engine::Screen::SetResolution(1024, 768);
    // Without an event system in the world the queued mouse input would not be turned into pointer
    // calls on the button.
    Engine::GameObject::Create("events")->AddComponent<Engine::EventSystem>();
    Build({SceneTable(1, "scene2d", {CameraNode(100), ButtonNode(10, Button("URL", {"url", "https://example.org/a"}))})});
    Show(project->scenes[0].Get());
    std::vector<std::string> opened;
    binding->onOpenUrl.Add([&](const std::string& u) { opened.push_back(u); });
    // One frame runs before any input, so the camera and the button's collider are in place when
    // the first press is cast into the scene.
    Frame();

    // Events are queued and take effect in the next frame, so the test steps a frame after each
    // one to keep press, move and release apart.
    auto queue = [](Engine::InputEvent::Type type, Vector2 at) {
        Engine::InputEvent e;
        e.type = type;
        e.position = at;
        Engine::Input::Queue(e);
    };
    // The middle of the 1024 by 768 screen, where the button at the origin is seen by the camera
    // in front of it.
    const Vector2 centre{512, 384};
    ButtonComponent* b = ButtonOf(10);
    queue(Engine::InputEvent::Type::MouseDown, centre);
    Frame();
    EXPECT_TRUE(b->Active());
    queue(Engine::InputEvent::Type::MouseUp, centre);
    Frame();
    EXPECT_FALSE(b->Active());
    EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org/a"}));

    // Pressed, dragged 60 pixels within the button and released on it.
    queue(Engine::InputEvent::Type::MouseDown, centre);
    Frame();
    // The pointer moves in two steps, so that the drag has begun before the release. The release
    // is still on the button, so the drag alone has to keep the link from opening.
    queue(Engine::InputEvent::Type::MouseMove, centre + Vector2(30, 0));
    Frame();
    queue(Engine::InputEvent::Type::MouseMove, centre + Vector2(60, 0));
    Frame();
    queue(Engine::InputEvent::Type::MouseUp, centre + Vector2(60, 0));
    Frame();
    // Still just the one address from the tap before.
    EXPECT_EQ(opened.size(), 1u);
}

TEST_F(ButtonComponentTest, StoreCommandsGoThroughTheStoreBinding) {
    Build({SceneTable(1, "hud",
                      {ButtonNode(10, Button("URL", {"url", "https://example.org/b"})), ButtonNode(11, Button("URL")),
                       ButtonNode(12, Button("EXIT")), ButtonNode(13, Button("SOCIAL", {"url", "https://example.org/s"})),
                       ButtonNode(14, Button("MAIN_MENU"))}),
           SceneTable(2, "mainmenu", {}), SceneTable(3, "scene2d", {})});
    player->SetCurrentScene(SceneById(3));
    std::vector<std::string> opened;
    int exits = 0;
    std::string social;
    // The completion is kept instead of being called, so the test can look at the state while the
    // store page is still open.
    ZozuVeradi::PlayerStoreBinding::Completion socialDone;
    binding->onOpenUrl.Add([&](const std::string& u) { opened.push_back(u); });
    binding->onSwitchBackToStore.Add([&] { ++exits; });
    binding->onOpenSocialPage.Add([&](const std::string& u, ZozuVeradi::PlayerStoreBinding::Completion done) {
        social = u;
        socialDone = std::move(done);
    });

    Click(ButtonOf(10));
    // Opening an empty address is refused before the binding's event is raised, so the listener
    // hears of one address only.
    Click(ButtonOf(11));  // empty link
    EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org/b"}));
    Click(ButtonOf(12));
    EXPECT_EQ(exits, 1);

    Click(ButtonOf(13));
    EXPECT_EQ(social, "https://example.org/s");
    // Touches stay off from the click until the completion runs. A listener that drops the
    // completion would leave the whole player without touch input.
    EXPECT_FALSE(ZozuVeradi::Misc::PhysicsRaycaster2D::touchesEnabled);
    ASSERT_TRUE(socialDone);
    socialDone();
    EXPECT_TRUE(ZozuVeradi::Misc::PhysicsRaycaster2D::touchesEnabled);

    Click(ButtonOf(14));
    // The target is the main menu scene, found by its type and not by any value in the button's
    // table.
    EXPECT_EQ(recorder->targets, (std::vector<int>{2}));
}

TEST_F(ButtonComponentTest, RateLocksTouchesAndMovesOnWhenTheStoreIsDone) {
    Build({SceneTable(1, "scene2d", {ButtonNode(10, Button("RATE"))}, {"filter", "RATE_BEFORE"}),
           SceneTable(2, "scene2d", {ButtonNode(20, Button("RATE"))}), SceneTable(3, "scene2d", {}),
           SceneTable(4, "scene2d", {}, {"filter", "RATE_AFTER"})});
    bool rated = false;
    ZozuVeradi::PlayerStoreBinding::Completion rateDone;
    // The answer is read from the local variable each time, so changing it takes effect the next
    // time the pages are computed.
    binding->isRated.Add([&] { return rated; });
    binding->onRate.Add([&](ZozuVeradi::PlayerStoreBinding::Completion done) { rateDone = std::move(done); });
    project->UpdatePages();
    // While unrated, the rate-before page is in the list and the rate-after page is not. Once
    // rated it is the other way round, so there are three pages in both states.
    ASSERT_EQ(project->pages.size(), 3u);  // 1, 2, 3

    // Rated from the rate-before page: to the rate-after scene, with no transition on the way.
    player->SetCurrentScene(SceneById(1));
    Click(ButtonOf(10));
    EXPECT_FALSE(ZozuVeradi::Misc::PhysicsRaycaster2D::touchesEnabled);
    // The click alone does not switch; the move waits for the store to finish, since the target
    // depends on whether the user has rated by then.
    EXPECT_TRUE(recorder->targets.empty());
    ASSERT_TRUE(rateDone);
    rated = true;
    rateDone();
    EXPECT_TRUE(ZozuVeradi::Misc::PhysicsRaycaster2D::touchesEnabled);
    EXPECT_EQ(recorder->targets, (std::vector<int>{4}));
    // The target's transition is set to None just for this switch, as the recorder saw, and is
    // back at Default afterwards.
    EXPECT_EQ(recorder->transitions, (std::vector<Scene::Transition>{Scene::Transition::None}));
    EXPECT_EQ(SceneById(4)->transition, Scene::Transition::Default);
    // The switch recomputed the pages for the rated state.
    EXPECT_EQ(project->pages.size(), 3u);  // 2, 3, 4

    // Not rated, or not from a rate-before page: the page after the one shown at the click.
    rated = false;
    // The answer has changed back, so the list must be rebuilt to 1, 2, 3 before the next click is
    // judged.
    project->UpdatePages();
    recorder->targets.clear();
    // Emptied first, so the check below proves that this click asked the store anew and did not
    // find the completion of the earlier one.
    rateDone = nullptr;
    player->SetCurrentScene(SceneById(2));
    Click(ButtonOf(20));
    ASSERT_TRUE(rateDone);
    rateDone();
    EXPECT_EQ(recorder->targets, (std::vector<int>{3}));

    // A refused switch (already there) leaves the scene's transition as it was.
    recorder->targets.clear();
    rateDone = nullptr;
    player->SetCurrentScene(SceneById(3));  // the last page: the target is the page itself
    // The button sits on scene 2, but the scene current at the click counts. Scene 3 is the last
    // page, so the next page is scene 3 itself and the switch is refused; transition and touches
    // must still be restored.
    Click(ButtonOf(20));
    ASSERT_TRUE(rateDone);
    rateDone();
    EXPECT_TRUE(recorder->targets.empty());
    EXPECT_EQ(SceneById(3)->transition, Scene::Transition::Default);
    EXPECT_TRUE(ZozuVeradi::Misc::PhysicsRaycaster2D::touchesEnabled);
}

TEST_F(ButtonComponentTest, SwipeButtonsReachTheFirstActiveSwipeOfTheCurrentPage) {
    Build({SceneTable(1, "hud", {ButtonNode(10, Button("SWIPE_LEFT")), ButtonNode(11, Button("SWIPE_RIGHT"))}),
           SceneTable(2, "scene2d", {})});
    Scene* page = SceneById(2);
    auto idle = std::make_shared<FakeSwipe>(false);
    auto first = std::make_shared<FakeSwipe>(true);
    auto second = std::make_shared<FakeSwipe>(true);
    // The order matters: an action that is no swipe and a swipe that is inactive come first and
    // must be skipped, and the second active swipe must not be reached.
    page->allSceneActions = {std::make_shared<ZozuVeradi::Actions::BaseAction>(), idle, first, second};

    // No current page: nothing.
    player->SetCurrentScene(nullptr);
    // The swipe buttons work on the current scene. With none set there is no list to search, and
    // the click must cope with that.
    Click(ButtonOf(10));
    EXPECT_TRUE(first->swipes.empty());

    player->SetCurrentScene(page);
    Click(ButtonOf(10));
    Click(ButtonOf(11));
    using D = ZozuVeradi::Actions::ISwipeAction::Direction;
    EXPECT_TRUE(idle->swipes.empty());
    EXPECT_EQ(first->swipes, (std::vector<D>{D::Left, D::Right}));
    EXPECT_TRUE(second->swipes.empty());

    // Without an active swipe action the click does nothing.
    first->activeNow = false;
    // With both switched off the search finds nothing, so the counts stay at two and zero.
    second->activeNow = false;
    Click(ButtonOf(10));
    EXPECT_EQ(first->swipes.size(), 2u);
    EXPECT_TRUE(second->swipes.empty());
}

TEST_F(ButtonComponentTest, TextButtonsDriveTheTextTheyBelongTo) {
    // The text needs a font to be laid out, so the manager and its default font are set up before
    // the scene is built.
    FontManager* fonts = Engine::GameObject::Create("fonts")->AddComponent<FontManager>();
    fonts->font = Engine::Font::Default();
    ASSERT_TRUE(fonts->font);
    Value text = Table({"content", "A short text", "font_size", 30, "font_size_max", 50, "size", Vector2(300, 120),
                        "expand_size", Vector2(600, 400), "expand_speed", 0.2f});
    Value inner = ButtonNode(22, Button("UI_TEXT_COLLAPSE"),
                             {"nodes", Value::List({ButtonNode(23, Button("UI_TEXT_FONT_P"))})});
    // Buttons 21, 22 and 24 are children of the text node 20, and 23 sits one level deeper under
    // 22. Button 30 is beside the text and so belongs to none.
    Build({SceneTable(1, "scene2d",
                      {CameraNode(100),
                       NodeTable(20, Table({"ui_text", text}),
                                 {"nodes", Value::List({ButtonNode(21, Button("UI_TEXT_EXPAND")), inner,
                                                        ButtonNode(24, Button("UI_TEXT_FONT_M"))})}),
                       ButtonNode(30, Button("UI_TEXT_EXPAND"))})});
    Show(project->scenes[0].Get());
    // The text is registered as its node's mesh component, so it is fetched as that and cast down.
    auto* t = dynamic_cast<ZozuVeradi::Components::UITextComponent*>(project->GetNode(20)->Get<ZozuVeradi::Components::MeshComponent>());
    ASSERT_NE(t, nullptr);
    // Expanding and collapsing are animated, so the state is checked after the frames have given
    // the move time to end.
    auto frames = [this](int n) {
        for (int i = 0; i < n; ++i) Frame();
    };

    // Outside any text: nothing happens.
    Click(ButtonOf(30));
    frames(30);
    EXPECT_FALSE(t->IsExpanded());

    Click(ButtonOf(21));
    frames(30);
    EXPECT_TRUE(t->IsExpanded());
    // Through a parent that is itself a button.
    Click(ButtonOf(22));
    frames(30);
    EXPECT_FALSE(t->IsExpanded());

    const int size = t->customFontSize;
    Click(ButtonOf(23));
    // Each click changes the size by 2. One plus and two minus clicks therefore end 2 below the
    // start, within the limits set by the table.
    EXPECT_EQ(t->customFontSize, size + 2);
    Click(ButtonOf(24));
    Click(ButtonOf(24));
    EXPECT_EQ(t->customFontSize, size - 2);
}

// ---------------------------------------------------------------------------
// Buttons in a loaded book, driving the player and its animated scene switch.

class ButtonBookTest : public switchtest::SwitchTest {
protected:
    // The component types are registered before any test loads a book, since the nodes added below
    // carry button tables that the loader has to turn into components.
    void SetUp() override {
        SwitchTest::SetUp();
        ZozuVeradi::Components::ComponentTypes::RegisterAll();
    }

    // The switch tests' book with next and previous buttons on the HUD and the two closing
    // buttons on popup 7.
    static Value Root() {
        Value root = BookRoot();
        // The list and maps are shared with the root value, so setting nodes here changes the book
        // that is returned.
        ListPtr scenes = root.AsMap()->Get("scenes").AsList();
        scenes->at(1).AsMap()->Set(Value("nodes"),
                                   Value::List({ButtonNode(20, Button("NEXT")), ButtonNode(21, Button("PREV"))}));
        scenes->at(6).AsMap()->Set(Value("nodes"), Value::List({ButtonNode(70, Button("POPUP_COMPLETE")),
                                                                ButtonNode(71, Button("POPUP_CLOSE"))}));
        return root;
    }

    // Writes the book to disk, loads it and waits for it to come to rest. The events of that start
    // are then dropped, so later counts begin at zero.
    bool Open() {
        if (!LoadBook(WriteBook("buttons", Root()))) return false;
        Settle();
        switchtest::Events().clear();
        return true;
    }
    void Settle() {
        // Waits until the player is neither loading nor busy, up to a limit, then lets a further
        // 0.6 seconds pass so that effects still running after the switch can end.
        StepUntil([&] { return !player_->loading && !player_->busy; }, 900);
        StepSeconds(0.6f);
    }
    Node* NodeById(int id) const { return player_->project() ? player_->project()->GetNode(id) : nullptr; }
    ButtonComponent* ButtonById(int id) const {
        Node* n = NodeById(id);
        return n ? n->Get<ZozuVeradi::Components::ButtonComponent>() : nullptr;
    }
    int Current() const { return player_->GetCurrentScene() ? player_->GetCurrentScene()->id : -1; }
    static void Click(ButtonComponent* b) {
        Engine::PointerEventData e;
        b->OnPointerClick(e);
    }
    // The list may hold empty entries, so each one is checked before its id is read.
    std::shared_ptr<ZozuVeradi::Actions::BaseAction> ActionById(int sceneId, int actionId) {
        for (const auto& a : SceneById(sceneId)->allSceneActions)
            if (a && a->id == actionId) return a;
        return nullptr;
    }
};

TEST_F(ButtonBookTest, NextAndPreviousTurnThePagesAndTheHudHidesThemAtTheEnds) {
    ASSERT_TRUE(Open());
    ASSERT_EQ(Current(), 1);  // the main menu
    ButtonComponent* next = ButtonById(20);
    ButtonComponent* previous = ButtonById(21);
    ASSERT_TRUE(next && previous);
    Node* nextNode = NodeById(20);
    Node* previousNode = NodeById(21);

    Click(next);
    EXPECT_TRUE(player_->loading);
    // Were this second click accepted, the player would end up on scene 4 instead of 3.
    Click(next);  // dropped while the first move runs
    Settle();
    EXPECT_EQ(Current(), 3);
    EXPECT_TRUE(nextNode->Visible());
    // Scene 3 is the first page, so there is nothing before it and the HUD hides the button for
    // going back.
    EXPECT_FALSE(previousNode->Visible());

    for (int expected : {4, 5, 6}) {
        Click(next);
        Settle();
        EXPECT_EQ(Current(), expected);
        EXPECT_TRUE(previousNode->Visible());
    }
    // Scene 6 is the last page, so now the next button is the hidden one; going back to 5 must
    // bring it back.
    EXPECT_FALSE(nextNode->Visible());

    Click(previous);
    Settle();
    EXPECT_EQ(Current(), 5);
    EXPECT_TRUE(nextNode->Visible());
    EXPECT_TRUE(previousNode->Visible());
}

TEST_F(ButtonBookTest, PopupButtonsCloseThePopupWithOrWithoutCompleting) {
    ASSERT_TRUE(Open());
    // The book opens on the main menu, while the action that owns the popup belongs to scene 3,
    // the first page.
    player_->SwitchToPage(0);
    Settle();
    ASSERT_EQ(Current(), 3);
    auto opener = ActionById(3, 3001);
    ASSERT_TRUE(opener);

    struct Case {
        int button;
        const char* event;
    } cases[] = {{70, "popup-action-complete:3001"}, {71, "popup-action-stop:3001"}};
    for (const Case& c : cases) {
        // The action is started again in each round, because closing the popup ended it. It has to
        // be running when the popup opens for the events to carry its id.
        opener->Start();
        player_->ShowPopup(SceneById(7));
        Settle();
        ASSERT_EQ(player_->GetCurrentPopup(), SceneById(7));
        // Cleared after the popup has opened, so just the events of closing it are counted.
        switchtest::Events().clear();
        ButtonComponent* b = ButtonById(c.button);
        ASSERT_NE(b, nullptr);
        Click(b);
        Settle();
        EXPECT_EQ(player_->GetCurrentPopup(), nullptr) << c.button;
        // The two buttons differ in this one event, complete or stop. The close event follows once
        // either way.
        EXPECT_EQ(switchtest::Count(c.event), 1) << c.button;
        EXPECT_EQ(switchtest::Count("popup-action-close:3001"), 1) << c.button;
    }
}
