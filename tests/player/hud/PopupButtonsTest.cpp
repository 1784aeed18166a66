/*
 * Exercises the row of HUD buttons that open popup scenes. Initialize makes hidden buttons from
 * the project's scenes, a texture brings one into view, and calls by scene id then make it dim,
 * enabled or passed. The picture holds four looks in a two by two grid: the right half is the
 * pressed look and the lower half the passed one, while dimming only lowers alpha to 0.5. Most
 * tests call the pointer handlers directly, and one sends a scripted finger through the event
 * system. A button starts on its first frame in view and clears its passed mark then, so the order
 * of steps and calls matters.
 */
#include "player/hud/PopupButtons.h"

#include <gtest/gtest.h>

#include "engine/core/Transform.h"
#include "engine/input/EventSystem.h"
#include "engine/input/PointerEventData.h"
#include "engine/input/ScriptedInput.h"
#include "engine/render/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/RectTransform.h"
#include "player/switch/IScenePopup.h"
#include "player/hud/PopupButton.h"
#include "tests/player/ManagersFixture.h"

using namespace ZozuVeradi;
using UI::PopupButton;
using UI::PopupButtons;

namespace {

// The popup behaviour a popup scene needs before the player opens it.
class FakePopup : public Engine::Behaviour, public IScenePopup {
public:
    // All hooks are empty. The opening test only waits until the player names the scene as its
    // current popup, so it needs nothing from the popup itself.
    void SetScene(Scene*) override {}
    void Initialize() override {}
    void Reset() override {}
    void PreparePlaying() override {}
    void StartPlaying() override {}
    void StopPlaying() override {}
    void UpdateRenderOrder(int32_t) override {}
};

// The four scenes cover both conditions for a button, being a popup and naming a picture. Only 30
// and 33 meet both.
class PopupButtonsTest : public managers::ManagersTest {
protected:
    void SetUp() override {
        ManagersTest::SetUp();
        project_ = MakeProject(1);
        AddScene(30, Scene::Type::Popup, true);   // a mini-game with a button picture
        AddScene(31, Scene::Type::Popup, false);  // a popup without one
        AddScene(32, Scene::Type::Scene2D, true); // not a popup: the key means nothing there
        AddScene(33, Scene::Type::Popup, true);
        auto* hud = Track(Engine::GameObject::Create<Engine::RectTransform>("PopupButtons"));
        row_ = hud->AddComponent<PopupButtons>();
        // The row must know its player before Initialize, which finds the project's scenes through
        // it and hands the player on to the buttons.
        row_->player = player_;
        picture_ = Engine::Texture2D::Create(4, 4);
    }

    // Scenes are appended in call order, so ids 30 to 33 are at indices 0 to 3 of the project's
    // list. Tests rely on this when they compare a button's popup with scenes[0] or scenes[3].
    void AddScene(int id, Scene::Type type, bool withButton) {
        Scene* s = MakeScene(id);
        s->type = type;
        s->data = Value::NewMap().AsMap();
        if (withButton) s->data->Set(Value("popup-button"), Value("button-" + std::to_string(id)));
        project_->scenes.emplace_back(s);
    }

    // Checks the part of the picture in use and the alpha. Red must stay 1, so a dim button is
    // more transparent and not darker.
    static void ExpectLook(PopupButton* b, Engine::Rect uv, float alpha) {
        EXPECT_FLOAT_EQ(b->uvRect().x, uv.x);
        EXPECT_FLOAT_EQ(b->uvRect().y, uv.y);
        EXPECT_FLOAT_EQ(b->uvRect().width, uv.width);
        EXPECT_FLOAT_EQ(b->uvRect().height, uv.height);
        EXPECT_FLOAT_EQ(b->color().a, alpha);
        EXPECT_FLOAT_EQ(b->color().r, 1.0f);
    }

    Project* project_ = nullptr;
    PopupButtons* row_ = nullptr;
    std::shared_ptr<Engine::Texture2D> picture_;
    // Left at its defaults, since the direct handler calls do not depend on a finger position.
    Engine::PointerEventData pointer_;
};

TEST_F(PopupButtonsTest, OneHiddenButtonPerPopupThatNamesAPicture) {
    // Before Initialize there is no button list at all, which is different from an empty one.
    EXPECT_FALSE(row_->buttons);
    row_->Initialize();
    ASSERT_TRUE(row_->buttons);
    EXPECT_EQ(row_->buttons->size(), 2u);
    PopupButton* b = row_->Get(30);
    ASSERT_TRUE(b);
    EXPECT_TRUE(row_->Get(33));
    EXPECT_FALSE(row_->Get(31));
    EXPECT_FALSE(row_->Get(32));

    Engine::GameObject* go = b->gameObject();
    EXPECT_EQ(go->name(), "popup-30");
    EXPECT_EQ(go->transform()->parent(), row_->transform());
    EXPECT_FALSE(go->activeSelf());
    auto* layout = go->GetComponent<Engine::LayoutElement>();
    ASSERT_TRUE(layout);
    EXPECT_FLOAT_EQ(layout->minWidth(), 128.0f);
    EXPECT_FLOAT_EQ(layout->minHeight(), 128.0f);
    EXPECT_EQ(b->popup.Get(), project_->scenes[0].Get());
    EXPECT_EQ(row_->Get(33)->popup.Get(), project_->scenes[3].Get());
    EXPECT_EQ(b->player.Get(), player_);
}

TEST_F(PopupButtonsTest, PictureShowsAndHidesTheButton) {
    row_->Initialize();
    PopupButton* b = row_->Get(30);
    // The picture alone controls whether the object is active: setting one shows the button, and
    // null hides it and lets go of the texture.
    row_->SetTexture(30, picture_);
    EXPECT_TRUE(b->gameObject()->activeSelf());
    EXPECT_EQ(b->texture(), picture_);
    ExpectLook(b, {0.0f, 0.5f, 0.5f, 0.5f}, 1.0f);
    row_->SetTexture(30, nullptr);
    EXPECT_FALSE(b->gameObject()->activeSelf());
    EXPECT_FALSE(b->texture());
    // Ids without a button change nothing.
    row_->SetTexture(31, picture_);
    row_->SetEnabled(31);
    row_->SetPassed(99);
    EXPECT_EQ(row_->buttons->size(), 2u);
}

TEST_F(PopupButtonsTest, DimButtonShowsTheNormalLookAndIgnoresTaps) {
    row_->Initialize();
    PopupButton* b = row_->Get(30);
    row_->SetTexture(30, picture_);
    // Lets the button start before ResetAll, so the look checked below is the one ResetAll leaves
    // and not one set by the start.
    Step();
    row_->ResetAll();
    EXPECT_TRUE(b->Disabled());
    ExpectLook(b, {0.0f, 0.5f, 0.5f, 0.5f}, 0.5f);
    b->OnPointerDown(pointer_);
    ExpectLook(b, {0.0f, 0.5f, 0.5f, 0.5f}, 0.5f);  // pressed, but dim
    // A full tap on a dim button must not begin to load anything, neither at once nor a frame
    // later.
    b->OnPointerClick(pointer_);
    b->OnPointerUp(pointer_);
    EXPECT_FALSE(player_->loading);
    Step();
    EXPECT_FALSE(player_->GetCurrentPopup());
}

TEST_F(PopupButtonsTest, TapOnAnEnabledButtonOpensItsPopup) {
    Scene* popup = project_->scenes[0].Get();
    popup->popup = popup->gameObject()->AddComponent<FakePopup>();
    row_->Initialize();
    PopupButton* b = row_->Get(30);
    row_->SetTexture(30, picture_);
    row_->ResetAll();
    b->OnPointerClick(pointer_);
    // Thirty steps give a wrongly accepted tap time to show itself before the button is enabled.
    // The second tap is the same call, so enabling is the only difference.
    Step(30);
    EXPECT_FALSE(player_->GetCurrentPopup());
    row_->SetEnabled(30);
    b->OnPointerClick(pointer_);
    // Opening takes several frames. The limit of 120 steps makes the test fail rather than wait
    // forever.
    ASSERT_TRUE(StepUntil([&] { return player_->GetCurrentPopup() == popup; }, 120));
    EXPECT_FALSE(player_->loading);
}

TEST_F(PopupButtonsTest, PressedLookFollowsTheFinger) {
    row_->Initialize();
    PopupButton* b = row_->Get(30);
    row_->SetTexture(30, picture_);
    row_->ResetAll();
    row_->SetEnabled(30);
    ExpectLook(b, {0.0f, 0.5f, 0.5f, 0.5f}, 1.0f);
    b->OnPointerDown(pointer_);
    ExpectLook(b, {0.5f, 0.5f, 0.5f, 0.5f}, 1.0f);
    Step();
    b->OnPointerExit(pointer_);  // slid off
    ExpectLook(b, {0.0f, 0.5f, 0.5f, 0.5f}, 1.0f);
    Step();
    b->OnPointerEnter(pointer_);  // and back on
    ExpectLook(b, {0.5f, 0.5f, 0.5f, 0.5f}, 1.0f);
    // The finger leaves first and is released outside. The release must still end the press, or
    // the next finger passing over the button would give it the pressed look.
    b->OnPointerExit(pointer_);
    b->OnPointerUp(pointer_);  // released elsewhere
    EXPECT_FALSE(b->pressed());
    b->OnPointerEnter(pointer_);  // passing over it without a press
    ExpectLook(b, {0.0f, 0.5f, 0.5f, 0.5f}, 1.0f);

    // Passed moves the look to the lower half, y from 0.5 to 0, and pressing still moves x from 0
    // to 0.5. The two are independent, so a passed button reacts to a finger like any other.
    row_->SetPassed(30);
    ExpectLook(b, {0.0f, 0.0f, 0.5f, 0.5f}, 1.0f);
    b->OnPointerDown(pointer_);
    ExpectLook(b, {0.5f, 0.0f, 0.5f, 0.5f}, 1.0f);
}

TEST_F(PopupButtonsTest, ResetAllTakesEveryButtonBackToDim) {
    row_->Initialize();
    for (int id : {30, 33}) {
        row_->SetTexture(id, picture_);
        row_->SetEnabled(id);
        row_->SetPassed(id);
    }
    Step();
    row_->ResetAll();
    for (int id : {30, 33}) {
        PopupButton* b = row_->Get(id);
        EXPECT_FALSE(b->Passed());
        EXPECT_TRUE(b->Disabled());
        ExpectLook(b, {0.0f, 0.5f, 0.5f, 0.5f}, 0.5f);
    }
}

// A passed mark set before the button's first frame in view does not last. Code that wants to keep
// it has to call SetPassed after that frame.
TEST_F(PopupButtonsTest, FirstShowingClearsPassed) {
    row_->Initialize();
    PopupButton* b = row_->Get(30);
    b->SetPassed(true);  // written without a redraw
    EXPECT_FLOAT_EQ(b->uvRect().y, 0.0f);
    row_->SetTexture(30, picture_);
    EXPECT_TRUE(b->Passed());
    Step();  // the button starts
    EXPECT_FALSE(b->Passed());
}

// The same, with a finger on a real canvas: the event system delivers press, leave, enter
// and release to the button.
TEST_F(PopupButtonsTest, FingerSlidingOffAndBackOnThroughTheEventSystem) {
    Engine::Screen::SetResolution(800, 600);
    Track(Engine::GameObject::Create("EventSystem"))->AddComponent<Engine::EventSystem>();
    auto* canvasObject = Track(Engine::GameObject::Create<Engine::RectTransform>("HUD"));
    canvasObject->AddComponent<Engine::Canvas>();
    canvasObject->AddComponent<Engine::GraphicRaycaster>();
    // The raycaster on the canvas only finds graphics below it, so the row is moved there. The
    // false keeps its local placement rather than its old world position.
    row_->transform()->SetParent(canvasObject->transform(), false);
    row_->Initialize();
    PopupButton* b = row_->Get(30);
    // Gives the button an area for the finger to hit. The off point is 300 pixels across and 200
    // up from the on point, more than the button's 128 in both directions.
    dynamic_cast<Engine::RectTransform*>(b->transform())->SetSizeDelta(Engine::Vector2(128, 128));
    row_->SetTexture(30, picture_);
    row_->ResetAll();
    row_->SetEnabled(30);
    Step();

    const Engine::Vector2 on(400, 300), off(700, 500);
    Engine::ScriptedInput s;
    // The first number is the frame. The steps below run frames 0 to 1 (press), 2 to 3 (slid off),
    // 4 to 5 (back on) and 6 to 8 (off again, then released), so each check comes right after the
    // event it is about. Moving an event means changing the step counts too.
    s.Move(0, on).Press(1, on).Move(3, off).Move(5, on).Move(7, off).Release(8, off);
    s.Start();
    Step(2);
    EXPECT_TRUE(b->pressed());
    ExpectLook(b, {0.5f, 0.5f, 0.5f, 0.5f}, 1.0f);
    Step(2);
    ExpectLook(b, {0.0f, 0.5f, 0.5f, 0.5f}, 1.0f);
    Step(2);
    ExpectLook(b, {0.5f, 0.5f, 0.5f, 0.5f}, 1.0f);
    Step(3);
    EXPECT_FALSE(b->pressed());
    ExpectLook(b, {0.0f, 0.5f, 0.5f, 0.5f}, 1.0f);
}

TEST_F(PopupButtonsTest, UnloadDestroysTheButtons) {
    row_->Initialize();
    // The reference turns empty once its object is destroyed, so it can be tested after Unload,
    // where a plain pointer would dangle.
    Engine::Ref<PopupButton> b(row_->Get(30));
    row_->Unload();
    EXPECT_FALSE(row_->buttons);
    // The list is gone at once, but the button objects are only checked after a frame has passed.
    Step();
    EXPECT_FALSE(b);
    EXPECT_EQ(row_->transform()->childCount(), 0);
    // With no list left, these calls must do nothing and must not create a button again.
    row_->SetTexture(30, picture_);
    row_->ResetAll();
    row_->SetPassed(30);
    EXPECT_FALSE(row_->Get(30));

    row_->Initialize();  // the next book
    EXPECT_EQ(row_->buttons->size(), 2u);
}

}  // namespace
