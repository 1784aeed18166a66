#pragma once
// A small book in a player with the real scene switch, for the actions that move the player
// (change and reset scene, popups, scene-change hooks) and those that reach the store side.
// A recorder action notes every entry point it is run through, so the relations of the
// action under test show which exits it fired and in what order.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "player/PlayerStoreBinding.h"
#include "player/actions/PopupAction.h"
#include "player/actions/SceneAction.h"
#include "player/hud/HUD.h"
#include "player/hud/HUDFactory.h"
#include "player/hud/PopupButton.h"
#include "player/hud/PopupButtons.h"
#include "player/popups/PopupTypes.h"
#include "tests/player/SwitchTestSupport.h"

namespace sceneactions {

using namespace ZozuVeradi;
using namespace switchtest;

// Notes "<id>:<entry point>" for every entry point run on it.
class Recorder : public Actions::BaseAction {
public:
    void InvokeMethod(const std::string& name) override { Record(std::to_string(id) + ":" + name); }
};

// A type name whose class is not built, borrowed for the recorder.
constexpr const char* kRecorderType = "MazeOnCollision";

// Relations of `exits` to recorder `target`, each run through the entry point of its name.
inline Value Exits(int target, std::initializer_list<const char*> exits) {
    Value list = Value::NewList();
    for (const char* e : exits) list.AsList()->push_back(Value::Map({"action", target, "in", e, "out", e}));
    return list;
}

inline Value ActionTable(const char* type, int id, std::initializer_list<Value> extra = {}) {
    Value a = Value::Map({"type", type, "id", id});
    const ValueList items(extra);
    for (std::size_t i = 0; i + 1 < items.size(); i += 2) a.AsMap()->Set(items[i], items[i + 1]);
    return a;
}

class SceneActionsTest : public SwitchTest {
protected:
    void SetUp() override {
        SwitchTest::SetUp();
        // The real classes in place of the switch tests' fakes.
        ASSERT_TRUE(ActionFactory::RegisterClass<Actions::SceneAction>("SceneAction"));
        ASSERT_TRUE(ActionFactory::RegisterClass<Actions::PopupAction>("Popup"));
        ASSERT_TRUE(ActionFactory::RegisterClass<Recorder>(kRecorderType));
        PopupFactory::Unregister("custom");
        Popups::PopupTypes::RegisterAll();
        player_->onDoneSceneChange.Add([] { Record("switched"); });
    }
    void TearDown() override {
        ActionFactory::Unregister(kRecorderType);
        SwitchTest::TearDown();
    }

    // Scenes: 1 main menu, 2 HUD, pages 3 to 6, popup 7 ("custom"). Every scene has the switch
    // tests' probe action, which notes when the scene is started and reset. `page3`, `hud` and
    // `popup` are added to those scenes' actions; recorders 9001 to 9003 stand by on the HUD.
    static Value Root(std::vector<Value> page3, std::vector<Value> hud = {}, std::vector<Value> popup = {},
                      const std::string& type = "2d") {
        Value root = SwitchTest::BookRoot(type);
        ValueList& scenes = *root.AsMap()->Get("scenes").AsList();
        auto add = [](Value& scene, const std::vector<Value>& extra) {
            ValueList& actions = *scene.AsMap()->Get("actions").AsList();
            for (const Value& a : extra) actions.push_back(a);
        };
        // The switch tests' own popup and scene-change actions are left out.
        for (Value& scene : scenes) {
            ValueList& actions = *scene.AsMap()->Get("actions").AsList();
            actions.resize(1);
        }
        hud.push_back(ActionTable(kRecorderType, 9001));
        hud.push_back(ActionTable(kRecorderType, 9002));
        hud.push_back(ActionTable(kRecorderType, 9003));
        add(scenes.at(1), hud);
        add(scenes.at(2), page3);
        add(scenes.at(6), popup);
        scenes.at(6).AsMap()->Set(Value("popup-button"), Value("quiz-button"));
        return root;
    }

    bool Open(const Value& root, const std::string& name = "scene-actions") {
        if (!LoadBook(WriteBook(name, root))) return false;
        player_->SwitchToPage(0);
        Settle();
        Events().clear();
        return Current() == 3;
    }
    void Settle() {
        StepUntil([&] { return !player_->loading && !player_->busy; }, 900);
        StepSeconds(0.6f);
    }
    int Current() { return player_->GetCurrentScene() ? player_->GetCurrentScene()->id : -1; }
    std::shared_ptr<Actions::BaseAction> A(int id) { return player_->project()->GetAction(id); }
    template <class T>
    T* As(int id) {
        return dynamic_cast<T*>(A(id).get());
    }
    HUD* MakeHud() {
        HUD* hud = HUDFactory::Create({.player = player_});
        Track(hud->gameObject());
        player_->setup.hud = hud;
        return hud;
    }
    PlayerStoreBinding* MakeBinding() {
        auto* binding = Track(Engine::GameObject::Create("Store binding"))->AddComponent<PlayerStoreBinding>();
        player_->setup.playerStoreBinding = binding;
        return binding;
    }
    // The recorder notes, in order.
    static std::vector<std::string> Notes() {
        std::vector<std::string> out;
        for (const std::string& e : Events())
            if (!e.empty() && e[0] >= '0' && e[0] <= '9') out.push_back(e);
        return out;
    }
};

}  // namespace sceneactions
