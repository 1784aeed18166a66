// The mini-game popup base: which scenes get a popup behaviour, the sound keys it reads from
// scene data, and the popup canvases the player is made with.

#include <gtest/gtest.h>

#include <string>

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "player/Player.h"
#include "player/PlayerFactory.h"
#include "player/popups/BasePopup.h"
#include "player/popups/CustomPopup.h"
#include "player/switch/PopupCanvas.h"
#include "player/switch/PopupCanvasFactory.h"
#include "player/switch/PopupFactory.h"
#include "player/tree/Constants.h"
#include "tests/player/BookTreeFixture.h"
#include "tests/player/PlayerTestAccess.h"

using namespace booktree;
using ZozuVeradi::Popups::BasePopup;
using ZozuVeradi::Popups::CustomPopup;

namespace {

// The TreeTest base supplies Build, Book and the log that the tests here read. Each scene goes
// through the ordinary build from a value tree, so the popup key is tested where the build reads
// it.
class BasePopupTest : public TreeTest {
protected:
    // Builds a book holding just this scene and returns it, or null when the build fails or yields
    // no scenes; callers assert on the result before using it. A null popup leaves the key out of
    // the map altogether, which differs from passing an empty string.
    Scene* SceneWith(int id, const char* type, Value popup) {
        Value scene = Value::Map({"id", id, "type", type});
        if (!popup.IsNull()) scene.AsMap()->Set(Value("popup"), popup);
        Project* p = Build(Book({scene}));
        return p && !p->scenes.empty() ? p->scenes.at(0).Get() : nullptr;
    }
};

TEST_F(BasePopupTest, TheCustomKindGivesEveryTypeOfSceneACustomPopup) {
    for (const char* type : {"popup", "scene2d", "hud", "mainmenu"}) {
        SCOPED_TRACE(type);
        Scene* s = SceneWith(1, type, Value("custom"));
        ASSERT_TRUE(s);
        auto* popup = dynamic_cast<CustomPopup*>(s->popup.Get());
        ASSERT_TRUE(popup);
        // The behaviour has to point back at its scene and sit on the scene's own game object, not
        // on a child or a separate object.
        EXPECT_EQ(popup->scene.Get(), s);
        EXPECT_EQ(popup->gameObject(), s->gameObject());
    }
    // Names match exactly; anything else leaves a plain scene, without a word.
    for (Value other : {Value("Custom"), Value("custom "), Value(""), Value(3), Value::Map({"custom", true})}) {
        // A rejected value must not cost the scene itself: the build still returns it, with
        // neither the popup reference nor a component of the base type on its object.
        Scene* s = SceneWith(2, "popup", other);
        ASSERT_TRUE(s);
        EXPECT_FALSE(s->popup);
        EXPECT_FALSE(s->gameObject()->GetComponent<BasePopup>());
    }
    // Checked once after both loops, so it covers the accepted kinds as well as the rejected
    // values.
    EXPECT_EQ(log.Count(Engine::LogLevel::Error), 0u);
    EXPECT_EQ(BasePopup::POPUP_RENDER_ORDER, 6);
}

TEST_F(BasePopupTest, AMakerRegisteredBeforeIsKept) {
    int made = 0;
    ZozuVeradi::PopupFactory::Register("custom", [&made](Engine::GameObject& go) -> ZozuVeradi::IScenePopup* {
        ++made;
        return go.AddComponent<CustomPopup>();
    });
    // Registering the built-in types must leave a name that is already taken alone. The count of 1
    // below shows that the scene was built through the maker above, and that it ran once.
    ZozuVeradi::Actions::ActionTypes::RegisterAll();
    ASSERT_TRUE(SceneWith(1, "popup", Value("custom")));
    EXPECT_EQ(made, 1);
    // The maker holds a reference to the local counter, so it has to be gone before this test
    // returns. With the name free again, RegisterAll fills it with the built-in maker.
    ZozuVeradi::PopupFactory::Unregister("custom");
    ZozuVeradi::Actions::ActionTypes::RegisterAll();
    EXPECT_TRUE(ZozuVeradi::PopupFactory::IsRegistered("custom"));
}

TEST_F(BasePopupTest, SoundKeysForTheBooksLanguage) {
    auto* player = Engine::GameObject::Create("player")->AddComponent<ZozuVeradi::Player>();
    // The language is "de", so in the table below a "de" entry wins and an "en" entry counts for
    // nothing.
    ZozuVeradi::PlayerTestAccess::SetLocale(*player, "de");
    Scene* s = SceneWith(1, "popup", Value("custom"));
    ASSERT_TRUE(s);
    // The scene gets the player carrying the locale before the first key is read.
    s->player = player;
    auto* popup = dynamic_cast<BasePopup*>(s->popup.Get());
    ASSERT_TRUE(popup);
    struct Case {
        Value value;
        std::string key;
    };
    // A plain string is the key itself. In a map, only a non-empty string counts: {"de": 5,
    // "default": "win"} skips the number and gives "win", while {"de": "", "default": 7} fails at
    // both steps and gives an empty key.
    const Case cases[] = {
        {Value(), ""},
        {Value("win"), "win"},
        {Value(""), ""},
        {Value::Map({"de", "win-de", "default", "win"}), "win-de"},
        // An empty entry for the language falls back to "default".
        {Value::Map({"de", "", "default", "win"}), "win"},
        {Value::Map({"de", 5, "default", "win"}), "win"},
        {Value::Map({"en", "win-en", "default", "win"}), "win"},
        // Neither the language nor "default": no key.
        {Value::Map({"en", "win-en"}), ""},
        {Value::Map({"de", "", "default", 7}), ""},
        {Value(12), ""},
        {Value(true), ""},
        {Value::List({"win"}), ""},
    };
    for (const Case& c : cases) EXPECT_EQ(popup->GetAudioKey(c.value), c.key) << c.value.ToString();
}

TEST_F(BasePopupTest, ThePlayerIsMadeWithItsPopupCanvases) {
    ZozuVeradi::Player* player = ZozuVeradi::PlayerFactory::Create();
    ASSERT_TRUE(player);
    ZozuVeradi::PopupCanvas* holder = player->setup.popupCanvas.Get();
    ASSERT_TRUE(holder);
    auto* canvas = dynamic_cast<Engine::Canvas*>(holder->canvas.Get());
    auto* fadeCanvas = dynamic_cast<Engine::Canvas*>(holder->fadeCanvas.Get());
    auto* fade = dynamic_cast<Engine::CanvasGroup*>(holder->fade.Get());
    ASSERT_TRUE(canvas);
    ASSERT_TRUE(fadeCanvas);
    ASSERT_TRUE(fade);
    ASSERT_TRUE(holder->window);
    // The two canvases must be separate objects, since each has its own sorting order and is
    // switched on and off by itself.
    EXPECT_NE(canvas, fadeCanvas);
    // Off, and dimming nothing, until a popup's camera takes them.
    EXPECT_FALSE(holder->gameObject()->activeSelf());
    EXPECT_FALSE(fadeCanvas->gameObject()->activeSelf());
    EXPECT_EQ(fade->alpha(), 0.0f);
    EXPECT_FALSE(canvas->worldCamera());
    EXPECT_EQ(canvas->renderMode(), Engine::RenderMode::ScreenSpaceCamera);
    EXPECT_EQ(fadeCanvas->renderMode(), Engine::RenderMode::ScreenSpaceCamera);
    // The dimming lies under the popup scene's nodes.
    EXPECT_LT(fadeCanvas->sortingOrder(), 0);
    const int popupLayer = static_cast<int>(ZozuVeradi::Constants::Layer::Popup);
    EXPECT_EQ(canvas->gameObject()->layer(), popupLayer);
    EXPECT_EQ(fadeCanvas->gameObject()->layer(), popupLayer);
    // The window hangs directly under the popup canvas, not under the dimming one.
    EXPECT_EQ(holder->window->parent(), canvas->transform());
    // The slots for these two start empty on a newly made player.
    EXPECT_FALSE(holder->jigsaw);
    EXPECT_FALSE(holder->maze);
}

}  // namespace
