/*
 * Checks the HUD at four levels, each with its own fixture: the bare object tree with its fades,
 * the pixels it draws, a player that loads and unloads a book through it, and the panels that
 * scenes list and hide. Time moves when a test steps the app by fixed frames, so a test calls the
 * HUD, steps a known number of frames and then reads alpha, active state or running tween tags.
 * Callbacks and list changes that happen inside a call are checked before the next step. Each
 * fixture builds a new app, so tests share no objects.
 */
#include "player/hud/HUD.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/App.h"
#include "engine/core/GameObject.h"
#include "engine/core/LogCapture.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "foundation/tween/Tween.h"
#include "player/tree/Constants.h"
#include "player/hud/HUDFactory.h"
#include "player/hud/HUDPanel.h"
#include "player/hud/Hint.h"
#include "player/tree/Node.h"
#include "player/Player.h"
#include "player/hud/PopupButton.h"
#include "player/hud/PopupButtons.h"
#include "player/tree/Project.h"
#include "player/tree/Scene.h"
#include "player/actions/ActionTypes.h"
#include "tests/engine/render/RenderTestUtil.h"
#include "tests/player/BookTestSupport.h"
#include "tests/engine/render/Headless.h"

using namespace ZozuVeradi;

namespace {

// 1/64 is exact in binary floating point, so adding up many frames brings no rounding drift to the
// times checked below.
constexpr float kDt = 1.0f / 64.0f;
// Rounds to the nearest frame by adding a half before truncating, which holds for non-negative
// times. 0.2 s is 12.8 frames and becomes 13, but 0.1 s is 6.4 and becomes 6, slightly short. That
// is why waits for the end of an animation add two frames.
int Frames(float seconds) { return static_cast<int>(seconds / kDt + 0.5f); }

// Builds a HUD without a player or a renderer. The raw hud pointer does not own the object, and
// app is declared first so that it outlives the log capture.
class HUDTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The resolution is static state shared by the whole test program, so the old size is
        // saved here and put back in TearDown. Without that, later tests would depend on the order
        // of running.
        screenWidth_ = Engine::Screen::width();
        screenHeight_ = Engine::Screen::height();
        Engine::Screen::SetResolution(1024, 768);
        HUDFactory::Options options;
        hud = HUDFactory::Create(options);
    }
    void TearDown() override { Engine::Screen::SetResolution(screenWidth_, screenHeight_); }
    // Runs frames one by one instead of passing one long step, so tweens pass through their
    // intermediate values as they do in play.
    void Step(int frames) {
        for (int i = 0; i < frames; ++i) app.Step(kDt);
    }

    Engine::App app;
    Engine::LogCapture log;
    HUD* hud = nullptr;
    int screenWidth_ = 0;
    int screenHeight_ = 0;
};

// ---- the objects ----------------------------------------------------------------

TEST_F(HUDTest, FactoryFillsEveryFieldAndStartsHidden) {
    // An assertion rather than an expectation, because the lines below dereference these
    // references.
    ASSERT_TRUE(hud->canvas && hud->loadingProgressHud && hud->fadeScreen && hud->loadingProgress &&
                hud->popupButtons && hud->hint);
    EXPECT_FALSE(hud->loadingProgressHud->gameObject()->activeSelf());
    EXPECT_FALSE(hud->fadeScreen->gameObject()->activeSelf());
    EXPECT_FALSE(hud->hint->gameObject()->activeSelf());
    EXPECT_FLOAT_EQ(hud->loadingProgress->value(), 0.0f);
    EXPECT_NE(hud->hint->text, nullptr);
    EXPECT_NE(hud->hint->border, nullptr);
    EXPECT_FALSE(hud->hint->fonts.empty());
    // The button list is an optional. Without a book it is absent, which differs from a list that
    // is present but empty.
    EXPECT_FALSE(hud->popupButtons->buttons.has_value());

    // The canvas is drawn by its own camera, over every book camera, on the UI layer only.
    Engine::Camera* cam = hud->canvas->worldCamera();
    ASSERT_NE(cam, nullptr);
    EXPECT_EQ(hud->canvas->renderMode(), Engine::RenderMode::ScreenSpaceCamera);
    EXPECT_GT(cam->depth(), 8.0f);
    EXPECT_EQ(cam->cullingMask(), Constants::LayerMask(Constants::Layer::UI));
    EXPECT_EQ(cam->clearFlags(), Engine::CameraClearFlags::Depth);
    for (Engine::Transform* t : {hud->canvas->transform(), hud->hint->transform(), hud->fadeScreen->transform()})
        EXPECT_EQ(t->gameObject()->layer(), static_cast<int>(Constants::Layer::UI)) << t->name();

    // Drawing order: buttons, tooltip, fade layer, loading bar on top.
    Engine::Transform* c = hud->canvas->transform();
    // Later siblings are drawn over earlier ones, so the child index is the drawing order. The
    // count is asserted first because GetChild is then called with fixed indices.
    ASSERT_EQ(c->childCount(), 4);
    EXPECT_EQ(c->GetChild(0), hud->popupButtons->transform());
    EXPECT_EQ(c->GetChild(1), hud->hint->transform());
    EXPECT_EQ(c->GetChild(2), hud->fadeScreen->transform());
    EXPECT_EQ(c->GetChild(3), hud->loadingProgressHud->transform());
}

TEST_F(HUDTest, TooltipKeepsItsSizeOnEveryScreen) {
    // One canvas unit is one world unit of the HUD camera, so the tooltip's size (measured on
    // the canvas in world units) and its fixed positions agree at any screen size.
    for (auto [w, h] : {std::pair{1024, 768}, std::pair{1920, 1080}, std::pair{800, 1280}}) {
        Engine::Screen::SetResolution(w, h);
        // The canvas is measured after one frame at the new resolution.
        Step(1);
        auto* canvasRect = dynamic_cast<Engine::RectTransform*>(hud->canvas->transform());
        ASSERT_NE(canvasRect, nullptr);
        EXPECT_NEAR(canvasRect->rect().height, HUDFactory::kReferenceHeight, 0.01f) << w << "x" << h;
        const auto corners = canvasRect->GetWorldCorners();
        // The first check reads the rectangle in canvas units, this one in world units. Both must
        // give the same height, since the tooltip mixes the two.
        EXPECT_NEAR(corners[1].y - corners[0].y, HUDFactory::kReferenceHeight, 0.05f) << w << "x" << h;
        // Zero for width and height selects the default box: 16:9 of the canvas height wide and a
        // fifth of it high. The width follows the height and not the screen, so at 800 x 1280 the
        // canvas is 0.625 heights wide while the tooltip stays about 1.78 heights wide.
        hud->hint->SetOptions(0, 0, Engine::Color32(0, 0, 0, 255), "", 20, true);
        EXPECT_NEAR(hud->hint->width, HUDFactory::kReferenceHeight * 16.0f / 9.0f, 0.1f);
        EXPECT_NEAR(hud->hint->height, HUDFactory::kReferenceHeight * 0.2f, 0.05f);
    }
}

TEST_F(HUDTest, HideHintHidesTheTooltip) {
    int hidden = 0;
    hud->hint->Show(Hint::Position::Top, "Tip", 0.0f, [&] { ++hidden; });
    // Lets the slide and the fade-in finish first, so that the hiding below starts from a settled
    // tooltip.
    Step(Frames(0.5f) + 2);
    hud->HideHint();
    // The callback has already run when HideHint returns. The object itself stays active until its
    // 0.1 s fade-out ends, hence the extra frames before the next check.
    EXPECT_EQ(hidden, 1);
    Step(Frames(0.1f) + 2);
    EXPECT_FALSE(hud->hint->gameObject()->activeSelf());
}

// Cloning must redirect references inside the copied tree to the copied objects. If one still
// pointed at the original, a call on the copy would change the first HUD.
TEST_F(HUDTest, ACopyOfTheHudUsesItsOwnObjects) {
    Engine::GameObject* copy = Engine::Instantiate(hud->gameObject());
    auto* other = copy->GetComponent<HUD>();
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(other->hint && other->loadingProgressHud && other->fadeScreen && other->loadingProgress &&
                other->canvas);
    for (Engine::Component* c : std::vector<Engine::Component*>{other->hint.Get(), other->loadingProgressHud.Get(),
                                                               other->fadeScreen.Get(), other->loadingProgress.Get(),
                                                               other->canvas.Get()}) {
        // Climbs to the topmost ancestor, which has to be the copy's own root. A reference left on
        // the original would end at the other root.
        Engine::Transform* t = c->transform();
        while (t->parent()) t = t->parent();
        EXPECT_EQ(t, copy->transform()) << c->gameObject()->name();
    }
    EXPECT_EQ(other->hint->text->gameObject()->transform()->parent(), other->hint->transform());
    // Confirms the separation by behaviour: showing the copy's loading bar leaves the original's
    // inactive.
    other->SetLoading(true);
    EXPECT_TRUE(other->loadingProgressHud->gameObject()->activeSelf());
    EXPECT_FALSE(hud->loadingProgressHud->gameObject()->activeSelf());
}

// ---- fades ---------------------------------------------------------------------

struct FadeTarget {
    const char* name;
    std::function<void(HUD&, bool)> set;
    std::function<Engine::CanvasGroup*(HUD&)> group;
};

const FadeTarget kFadeTargets[] = {
    {"loading bar", [](HUD& h, bool v) { h.SetLoading(v); }, [](HUD& h) { return h.loadingProgressHud.Get(); }},
    {"fade screen", [](HUD& h, bool v) { h.SetFadeScreen(v); }, [](HUD& h) { return h.fadeScreen.Get(); }},
};

TEST_F(HUDTest, FadeInAndOutTakeAFifthOfASecond) {
    for (const FadeTarget& f : kFadeTargets) {
        Engine::CanvasGroup* g = f.group(*hud);
        // The tag is derived from the group's instance ID, so fades of different groups can be
        // told apart and stopped separately.
        const std::string tag = HUD::FadeTag(g);
        EXPECT_EQ(tag, "fade" + std::to_string(g->GetInstanceID()));

        // Fading in activates the object at once with alpha 0, because a group has to be active to
        // be seen while its alpha rises.
        f.set(*hud, true);
        EXPECT_TRUE(g->gameObject()->activeSelf()) << f.name;
        EXPECT_FLOAT_EQ(g->alpha(), 0.0f) << f.name;
        EXPECT_TRUE(Tween::IsRunning(Tween::TagList{tag})) << f.name;
        // Six frames are about 0.094 s, a little under half of the 0.2 s fade. The wide bounds
        // allow for that and for the shape of the easing.
        Step(Frames(0.1f));
        EXPECT_GT(g->alpha(), 0.3f) << f.name;
        EXPECT_LT(g->alpha(), 0.7f) << f.name;
        // Eight more frames make 14 in total, about 0.219 s, which is just past the end of the
        // fade.
        Step(Frames(0.1f) + 2);
        EXPECT_FLOAT_EQ(g->alpha(), 1.0f) << f.name;
        EXPECT_FALSE(Tween::IsRunning(Tween::TagList{tag})) << f.name;

        // Already fully shown: nothing happens.
        f.set(*hud, true);
        EXPECT_FALSE(Tween::IsRunning(Tween::TagList{tag})) << f.name;

        // The object has to stay active while alpha falls, or the group would vanish at once. It
        // is deactivated when the fade is over.
        f.set(*hud, false);
        EXPECT_TRUE(g->gameObject()->activeSelf()) << f.name;
        Step(Frames(0.1f));
        EXPECT_GT(g->alpha(), 0.3f) << f.name;
        EXPECT_LT(g->alpha(), 0.7f) << f.name;
        Step(Frames(0.1f) + 2);
        EXPECT_FLOAT_EQ(g->alpha(), 0.0f) << f.name;
        EXPECT_FALSE(g->gameObject()->activeSelf()) << f.name;

        // Already hidden: nothing happens.
        f.set(*hud, false);
        EXPECT_FALSE(Tween::IsRunning(Tween::TagList{tag})) << f.name;
        EXPECT_FALSE(g->gameObject()->activeSelf()) << f.name;
    }
}

TEST_F(HUDTest, FadeInAgainRestartsFromTheCurrentAlpha) {
    for (const FadeTarget& f : kFadeTargets) {
        Engine::CanvasGroup* g = f.group(*hud);
        f.set(*hud, true);
        Step(Frames(0.1f));
        const float midway = g->alpha();
        ASSERT_GT(midway, 0.0f);
        ASSERT_LT(midway, 1.0f);
        // A second request in the same direction during a fade is not ignored, unlike one on a
        // fully shown group. It must neither jump to 1 nor fall back to 0.
        f.set(*hud, true);
        EXPECT_FLOAT_EQ(g->alpha(), midway) << f.name;
        // The first fade would have ended by now; the restarted one takes another 0.2 s.
        Step(Frames(0.18f));
        EXPECT_LT(g->alpha(), 1.0f) << f.name;
        EXPECT_GT(g->alpha(), midway) << f.name;
        Step(Frames(0.02f) + 2);
        EXPECT_FLOAT_EQ(g->alpha(), 1.0f) << f.name;
        // Leaves this group hidden and without a running fade before the loop moves to the next
        // target.
        f.set(*hud, false);
        Step(Frames(0.2f) + 2);
    }
}

TEST_F(HUDTest, FadeOutDuringTheFadeInStartsFromTheCurrentAlpha) {
    for (const FadeTarget& f : kFadeTargets) {
        Engine::CanvasGroup* g = f.group(*hud);
        f.set(*hud, true);
        Step(Frames(0.1f));
        const float midway = g->alpha();
        // Reversing must pick up the present alpha. Starting the fade-out from 1 would show as a
        // flash.
        f.set(*hud, false);
        EXPECT_FLOAT_EQ(g->alpha(), midway) << f.name;
        Step(2);
        EXPECT_LT(g->alpha(), midway) << f.name;
        // With the two frames above this makes 15, about 0.23 s. The way out takes no more than
        // the usual 0.2 s even though it starts from a partial alpha.
        Step(Frames(0.2f));
        EXPECT_FLOAT_EQ(g->alpha(), 0.0f) << f.name;
        EXPECT_FALSE(g->gameObject()->activeSelf()) << f.name;
    }
}

TEST_F(HUDTest, FadeInDuringTheFadeOutKeepsTheGroupShown) {
    Engine::CanvasGroup* g = hud->loadingProgressHud.Get();
    hud->SetLoading(true);
    Step(Frames(0.2f) + 2);
    hud->SetLoading(false);
    // Stops about halfway through the fade-out, while its deactivation at the end is still
    // pending. The next call has to cancel that step together with the tween, otherwise the bar
    // would be switched off while it is meant to be shown.
    Step(Frames(0.1f));
    hud->SetLoading(true);
    // The fade-out's end (which deactivates) never comes.
    Step(Frames(0.3f));
    EXPECT_TRUE(g->gameObject()->activeSelf());
    EXPECT_FLOAT_EQ(g->alpha(), 1.0f);
}

TEST_F(HUDTest, LoadingProgressSetsTheBar) {
    // Each pair is the value given and the value shown. Values outside 0 to 1 are clamped, so 1.5
    // gives a full bar and -0.5 an empty one.
    for (auto [given, shown] : {std::pair{0.25f, 0.25f}, std::pair{1.0f, 1.0f}, std::pair{1.5f, 1.0f},
                                std::pair{-0.5f, 0.0f}}) {
        hud->SetLoadingProgress(given);
        EXPECT_FLOAT_EQ(hud->loadingProgress->value(), shown) << given;
    }
}

// The group references may be null, both through the HUD's setters and in a direct call to Fade,
// and no tween may be started for them.
TEST_F(HUDTest, FadesOfAMissingGroupDoNothing) {
    hud->loadingProgressHud = nullptr;
    hud->SetLoading(true);
    hud->SetLoading(false);
    HUD::Fade(nullptr, true);
    // Fade tags are the word fade plus an instance ID, so this looks for a tween filed under ID 0.
    EXPECT_FALSE(Tween::IsRunning(Tween::TagList{"fade0"}));
}

// ---- on screen ------------------------------------------------------------------

class HUDRenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        rs = RenderTest::Headless(Engine::RenderBackend::GL, 256, 192);
        // If this fails the test body is skipped but TearDown still runs. Resetting the empty
        // pointers there does no harm.
        ASSERT_TRUE(rs);
        app = std::make_unique<Engine::App>();
        // A page camera below the HUD that clears to white.
        RenderTest::OrthoCamera(5.0f, Engine::Color::white, 1.0f);
        hud = HUDFactory::Create(HUDFactory::Options{});
    }
    void TearDown() override {
        app.reset();
        rs.reset();
    }
    void Step(int frames) {
        for (int i = 0; i < frames; ++i) app->Step(kDt);
    }

    std::unique_ptr<Engine::RenderSystem> rs;
    std::unique_ptr<Engine::App> app;
    Engine::LogCapture log;
    HUD* hud = nullptr;
};

TEST_F(HUDRenderTest, FadeLayerAndLoadingBarAreDrawnOverThePage) {
    // Reads the page's white before anything is shown, which proves that an idle HUD covers
    // nothing.
    Step(2);
    EXPECT_EQ(RenderTest::ScreenPixel(128, 96), Engine::Color32(255, 255, 255, 255));

    hud->SetFadeScreen(true);
    Step(Frames(0.1f));
    const Engine::Color32 half = RenderTest::ScreenPixel(128, 96);
    // Black over white at a partial alpha gives a grey. The bounds are wide because the exact
    // shade depends on the frame at which it is read.
    EXPECT_GT(half.r, 40);
    EXPECT_LT(half.r, 215);
    Step(Frames(0.1f) + 2);
    EXPECT_EQ(RenderTest::ScreenPixel(128, 96), Engine::Color32(0, 0, 0, 255));
    hud->SetFadeScreen(false);
    Step(Frames(0.2f) + 2);
    EXPECT_EQ(RenderTest::ScreenPixel(128, 96), Engine::Color32(255, 255, 255, 255));

    // The bar is 1024 x 40 canvas units, 96 above the bottom: on a 192-pixel screen (1/8 of
    // the canvas) 128 x 5 pixels from row 12. Its fill runs from the left to the value.
    hud->SetLoading(true);
    hud->SetLoadingProgress(0.25f);
    // The fade-in has to be complete, since a partly transparent bar would blend with the page and
    // shift the colours checked below.
    Step(Frames(0.2f) + 2);
    // The bar is centred, so its 128 pixels span columns 64 to 192 and a quarter fill ends at
    // column 96. Column 80 is inside the fill and column 170 is over the background. Row 14 lies
    // within the bar's rows 12 to 16.
    const Engine::Color32 filled = RenderTest::ScreenPixel(80, 14);
    const Engine::Color32 empty = RenderTest::ScreenPixel(170, 14);
    EXPECT_NEAR(filled.r, 255, 3);
    EXPECT_NEAR(filled.g, 204, 3);
    EXPECT_NEAR(filled.b, 51, 3);
    EXPECT_NEAR(empty.r, 128, 3);  // the half-transparent black background over white
    // Row 40 is above the bar, so the page must show through unchanged there.
    EXPECT_EQ(RenderTest::ScreenPixel(128, 40), Engine::Color32(255, 255, 255, 255));
    hud->SetLoadingProgress(1.0f);
    Step(1);
    // At full value the fill reaches column 170. Blue tells the two apart: 51 in the fill, about
    // 128 in the background.
    EXPECT_NEAR(RenderTest::ScreenPixel(170, 14).b, 51, 3);
}

// ---- the player drives the HUD -------------------------------------------------

class PlayerHUDTest : public booktest::BookTest {
protected:
    void SetUp() override {
        BookTest::SetUp();
        player = Engine::GameObject::Create("Player")->AddComponent<Player>();
        HUDFactory::Options options;
        // The link is made in both directions: the HUD receives the player through its options,
        // and the player receives the HUD in its setup. The player therefore has to exist first.
        options.player = player;
        hud = HUDFactory::Create(options);
        player->setup.hud = hud;
    }
    void TearDown() override { BookTest::TearDown(); }

    // A book with a main menu, a HUD, two pages and a popup that names a button picture.
    std::string Book() {
        Value scenes = Value::List({booktest::SceneTable(1, "mainmenu"), booktest::SceneTable(2, "hud"),
                                    booktest::SceneTable(3, "scene2d"), booktest::SceneTable(4, "scene2d"),
                                    booktest::SceneTable(5, "popup"), booktest::SceneTable(6, "popup")});
        // Index 4 is the fifth entry, the popup with id 5. Popup 6 keeps no such key and serves as
        // the counterexample.
        scenes.AsList()->at(4).AsMap()->Set("popup-button", "button-5");
        Value root = Value::Map({"converter_version", 2, "uuid", "hud-book", "files", Value::NewList(), "groups",
                                 Value::NewMap(), "scenes", scenes});
        return WriteBook("hud", root);
    }

    Player* player = nullptr;
    HUD* hud = nullptr;
};

TEST_F(PlayerHUDTest, LoadingShowsTheBarFeedsItAndHidesIt) {
    Engine::CanvasGroup* bar = hud->loadingProgressHud.Get();
    std::vector<float> progress;
    hud->loadingProgress->onValueChanged().Add([&](float v) { progress.push_back(v); });
    bool done = false;
    player->Load("hud", Book(), [&] { done = true; });
    // The bar must be up as soon as Load returns, before any frame has run.
    EXPECT_TRUE(bar->gameObject()->activeSelf());
    ASSERT_TRUE(StepUntil([&] { return done; }, 200, kDt));
    // How many steps are reported is left open. At least one change must reach the slider, and its
    // final value must be 1.
    EXPECT_FALSE(progress.empty());
    EXPECT_FLOAT_EQ(hud->loadingProgress->value(), 1.0f);
    // The load's callback comes before the bar is gone, so the 0.2 s fade-out has to run first.
    Step(Frames(0.2f) + 2, kDt);
    EXPECT_FALSE(bar->gameObject()->activeSelf());
    EXPECT_FLOAT_EQ(bar->alpha(), 0.0f);
}

TEST_F(PlayerHUDTest, FailedLoadHidesTheBar) {
    bool failed = false;
    // The success callback is left empty. A failure must take the bar down as a success does, or
    // it would stay over the screen.
    player->Load("none", root_ + "/no-such-book", {}, [&](Player::Error) { failed = true; });
    ASSERT_TRUE(StepUntil([&] { return failed; }, 200, kDt));
    Step(Frames(0.2f) + 2, kDt);
    EXPECT_FALSE(hud->loadingProgressHud->gameObject()->activeSelf());
}

TEST_F(PlayerHUDTest, PopupButtonsLiveFromLoadToUnload) {
    bool done = false;
    player->Load("hud", Book(), [&] { done = true; });
    ASSERT_TRUE(StepUntil([&] { return done; }, 200, kDt));
    UI::PopupButtons* row = hud->popupButtons.Get();
    ASSERT_TRUE(row->buttons.has_value());
    // Only the popup that names a picture gets a button.
    EXPECT_EQ(row->buttons->size(), 1u);
    ASSERT_NE(row->Get(5), nullptr);
    EXPECT_EQ(row->Get(5)->gameObject()->transform()->parent(), row->transform());
    // A Ref tests false once its object is destroyed, so it can be examined after the unload, when
    // a raw pointer would dangle.
    Engine::Ref<Engine::GameObject> button(row->Get(5)->gameObject());

    bool unloaded = false;
    player->Unload([&] { unloaded = true; });
    ASSERT_TRUE(StepUntil([&] { return unloaded; }, 200, kDt));
    Step(1, kDt);
    // Unloading drops the list itself and not just its entries, which returns the row to its state
    // before the load.
    EXPECT_FALSE(row->buttons.has_value());
    EXPECT_FALSE(button);
}

// ---- HUD panels ------------------------------------------------------------------

// A panel that slides like the book's panels do, with the tag the scene switch waits on.
class SlidingPanel : public HUDPanel {
public:
    SlidingPanel() = default;
    SlidingPanel(const SlidingPanel& other) = default;
    ENGINE_CLONEABLE(SlidingPanel)
    void Show() override { Slide(1.0f); }
    void Hide() override {
        ++hides;
        Slide(0.0f);
    }
    void SetProgress(float p) override { progress = p; }
    void Slide(float x) {
        Tween::Move(transform(), 0.5f)->ToX(x).Tags({"hud-panel"}).Start();
    }
    int hides = 0;
    float progress = -1.0f;
};

// Builds a small project straight from values, without a book on disk: a HUD scene with nodes 21
// and 22 and a page, scene 3, with node 31.
class HUDPanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        Actions::ActionTypes::RegisterAll();
        root = Engine::GameObject::Create("root")->AddComponent<BaseBehaviour>();
        auto node = [](int id) { return Value::Map({"id", id, "name", "Panel " + std::to_string(id)}); };
        Value hudScene = Value::Map({"id", 2, "type", "hud", "nodes", Value::List({node(21), node(22)})});
        Value page = Value::Map({"id", 3, "type", "scene2d", "nodes", Value::List({node(31)})});
        project = root->CreateChild<Project>(
            Value::Map({"uuid", "panels", "scenes", Value::List({hudScene, page})}).AsMap());
        ASSERT_NE(project, nullptr);
        // The nodes are created and their scenes activated before any panel is added, since a
        // panel on an inactive object would not be enabled and so would not be listed.
        for (const auto& s : project->scenes) {
            s->InitChildren();
            s->gameObject()->SetActive(true);
        }
        hudScene_ = project->hudScene.Get();
        page_ = project->GetScene(3);
        ASSERT_TRUE(hudScene_ && page_);
    }
    void Step(int frames) {
        for (int i = 0; i < frames; ++i) app.Step(kDt);
    }
    Node* NodeOf(int id) { return project->GetNode(id); }
    // Returns 0 both for a missing list and for an empty one. Tests that need the difference look
    // at has_value themselves.
    std::size_t Listed(Scene* s) { return s->hudPanels ? s->hudPanels->size() : 0; }

    Engine::App app;
    Engine::LogCapture log;
    BaseBehaviour* root = nullptr;
    Project* project = nullptr;
    Scene* hudScene_ = nullptr;
    Scene* page_ = nullptr;
};

TEST_F(HUDPanelTest, PanelsAreListedInTheirScenesWhileEnabled) {
    ASSERT_NE(NodeOf(21), nullptr);
    // The list does not exist until the first panel registers.
    EXPECT_FALSE(hudScene_->hudPanels.has_value());
    auto* a = NodeOf(21)->gameObject()->AddComponent<SlidingPanel>();
    // Added to the node's object before its node was set: it finds its node itself.
    EXPECT_EQ(a->node.Get(), NodeOf(21));
    ASSERT_TRUE(hudScene_->hudPanels.has_value());
    EXPECT_EQ(Listed(hudScene_), 1u);
    EXPECT_EQ(a->RegisteredScene(), hudScene_);

    auto* b = NodeOf(22)->gameObject()->AddComponent<SlidingPanel>();
    EXPECT_EQ(Listed(hudScene_), 2u);

    a->SetEnabled(false);
    EXPECT_EQ(Listed(hudScene_), 1u);
    EXPECT_TRUE(hudScene_->hudPanels.has_value());
    EXPECT_EQ(hudScene_->hudPanels->front().Get(), static_cast<IHUDPanel*>(b));
    a->SetEnabled(true);
    EXPECT_EQ(Listed(hudScene_), 2u);
    // Enabling a panel that is already enabled must not list it twice, or it would be hidden
    // twice.
    a->SetEnabled(true);
    EXPECT_EQ(Listed(hudScene_), 2u);

    // Hiding the node's object takes its panel out; destroying it too.
    NodeOf(22)->gameObject()->SetActive(false);
    EXPECT_EQ(Listed(hudScene_), 1u);
    NodeOf(22)->gameObject()->SetActive(true);
    EXPECT_EQ(Listed(hudScene_), 2u);
    // Immediate destruction takes the panel out within the call, so no frame is stepped before the
    // count is read.
    Engine::DestroyImmediate(b);
    EXPECT_EQ(Listed(hudScene_), 1u);
    EXPECT_FALSE(page_->hudPanels.has_value());
}

TEST_F(HUDPanelTest, HidingThePanelsStartsTheirTaggedSlides) {
    auto* a = NodeOf(21)->gameObject()->AddComponent<SlidingPanel>();
    auto* b = NodeOf(22)->gameObject()->AddComponent<SlidingPanel>();
    a->Show();
    b->Show();
    // The opening slides must be over first. They carry the same tag, so they would otherwise be
    // mistaken for the slides that hiding starts.
    Step(Frames(0.5f) + 2);
    ASSERT_FALSE(Tween::IsRunning(Tween::TagList{"hud-panel"}));

    // A scene without a panel list leaves the panels alone.
    page_->HideHUDPanels();
    EXPECT_EQ(a->hides + b->hides, 0);

    hudScene_->HideHUDPanels();
    EXPECT_EQ(a->hides, 1);
    EXPECT_EQ(b->hides, 1);
    // What the scene switch waits on: no "hud-panel" tween runs once the slides are over.
    EXPECT_TRUE(Tween::IsRunning(Tween::TagList{"hud-panel"}));
    // 26 frames are about 0.41 s of the 0.5 s slide, so the tag is still busy. The next eight
    // bring it to about 0.53 s, past the end.
    Step(Frames(0.4f));
    EXPECT_TRUE(Tween::IsRunning(Tween::TagList{"hud-panel"}));
    Step(Frames(0.1f) + 2);
    EXPECT_FALSE(Tween::IsRunning(Tween::TagList{"hud-panel"}));
    EXPECT_FLOAT_EQ(a->transform()->localPosition().x, 0.0f);

    // A disabled panel is no longer hidden with the others.
    a->SetEnabled(false);
    hudScene_->HideHUDPanels();
    EXPECT_EQ(a->hides, 1);
    // The second panel is counted again although it already rests at x = 0: the scene calls Hide
    // on each listed panel without asking where it is.
    EXPECT_EQ(b->hides, 2);
}

TEST_F(HUDPanelTest, PanelOfAPageNodeListsInThePage) {
    auto* p = NodeOf(31)->gameObject()->AddComponent<SlidingPanel>();
    EXPECT_EQ(p->RegisteredScene(), page_);
    EXPECT_EQ(Listed(page_), 1u);
    // A panel belongs to the scene of its node, so one on a page must not appear in the HUD
    // scene's list.
    EXPECT_EQ(Listed(hudScene_), 0u);
}

TEST_F(HUDPanelTest, ACopiedPanelRegistersOnlyWhenEnabled) {
    auto* loose = Engine::GameObject::Create("loose")->AddComponent<SlidingPanel>();
    // This object carries no node, so the node is set by hand after the component was enabled.
    // Registration happens on enabling, and switching the panel off and on makes it look again.
    loose->node = NodeOf(21);
    loose->SetEnabled(false);
    loose->SetEnabled(true);
    EXPECT_EQ(Listed(hudScene_), 1u);
    Engine::GameObject* copy = Engine::Instantiate(loose->gameObject());
    auto* panel = copy->GetComponent<SlidingPanel>();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->node.Get(), NodeOf(21));
    // The copy starts enabled with its node already set, so it registers by itself and needs no
    // toggling.
    EXPECT_EQ(Listed(hudScene_), 2u);
    copy->SetActive(false);
    EXPECT_EQ(Listed(hudScene_), 1u);
    // Leaving the list also clears the remembered scene, so a later disable has nothing left to
    // remove.
    EXPECT_EQ(panel->RegisteredScene(), nullptr);
}

TEST_F(HUDPanelTest, PanelWithoutANodeStaysUnlisted) {
    auto* loose = Engine::GameObject::Create("loose")->AddComponent<HUDPanel>();
    EXPECT_EQ(loose->RegisteredScene(), nullptr);
    // Repeats the enabling step to show that it copes with a missing node and does not create a
    // list in some scene.
    loose->SetEnabled(false);
    loose->SetEnabled(true);
    EXPECT_FALSE(hudScene_->hudPanels.has_value());
    // The base panel animates nothing.
    loose->Show();
    loose->Hide();
    loose->SetProgress(0.7f);
    EXPECT_FALSE(Tween::IsRunning(Tween::TagList{"hud-panel"}));
}

}  // namespace

