/*
 * Builds a small book and a player for switch tests and logs what happens to the switch's
 * neighbours as strings in one ordered list. The fixture registers the fakes under the type names
 * that BookRoot writes into its tables, so loading the book creates them, and their callbacks
 * append to the list. A test loads with LoadBook, acts on the player or the switch, then looks up
 * positions and counts in the list. The list outlives a single test, so SetUp empties it, and
 * TearDown takes the registrations back before the base fixture closes down.
 */
#pragma once
// Shared set-up of the scene-switch and navigation tests: a small book written into the test's
// temporary folder, a player with the animated switch and a book mixer, and recording fakes
// for the neighbours the switch drives (actions, popups, the 3D book, effects).

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioMixer.h"
#include "engine/core/GameObject.h"
#include "foundation/formats/Value.h"
#include "foundation/tween/Tween.h"
#include "player/tree/ActionFactory.h"
#include "player/tree/BookData.h"
#include "player/switch/IFlipBook.h"
#include "player/switch/IScenePopup.h"
#include "player/Player.h"
#include "player/switch/PopupFactory.h"
#include "player/tree/Project.h"
#include "player/tree/Scene.h"
#include "player/switch/SceneSwitch.h"
#include "player/switch/SceneSwitchServices.h"
#include "player/switch/ScreenFadeEffect.h"
#include "player/actions/BaseAction.h"
#include "tests/player/NullFlipBook.h"
#include "tests/player/BookTestSupport.h"
#include "tests/player/PlayerTestAccess.h"

namespace switchtest {

using namespace ZozuVeradi;

// What the fakes saw, in order.
inline std::vector<std::string>& Events() {
  // A static inside an inline function is one object for the whole program, so fakes and tests in
  // different source files share the same list.
  static std::vector<std::string> events;
  return events;
}
inline void Record(const std::string& e) { Events().push_back(e); }
// Gives the place of the first match, or -1 when the event is missing. Check for -1 before
// comparing two places, since a missing event would seem to come before all others.
inline int IndexOf(const std::string& e) {
  auto& ev = Events();
  auto it = std::find(ev.begin(), ev.end(), e);
  return it == ev.end() ? -1 : static_cast<int>(it - ev.begin());
}
// Counts whole strings, so "start:3" does not count "popup-start:3".
inline int Count(const std::string& e) {
  auto& ev = Events();
  return static_cast<int>(std::count(ev.begin(), ev.end(), e));
}

inline std::string SceneIdOf(const Actions::BaseAction& a) {
  return a.scene ? std::to_string(a.scene->id) : std::string("?");
}

// A scene's life cycle as its actions see it: prepared (reset), awakened, started, stopped.
class ProbeAction : public Actions::BaseAction {
 public:
  void Awake() override {
    // The event is logged before the base method runs, so whatever the base sets off is listed
    // after it. The two methods below keep the same order.
    Record("awake:" + SceneIdOf(*this));
    BaseAction::Awake();
  }
  void AutoStart() override {
    Record("start:" + SceneIdOf(*this));
    BaseAction::AutoStart();
  }
  void ResetAction() override {
    Record("reset:" + SceneIdOf(*this));
    BaseAction::ResetAction();
  }
};

class FakeSceneAction : public Actions::BaseAction, public ISceneChangeAction {
 public:
  // Hands out its second base, so code that holds a BaseAction can reach OnSceneChange without a
  // cast.
  ISceneChangeAction* AsSceneChangeAction() override { return this; }
  void OnSceneChange(Scene* target) override {
    // A move of the HUD's action to scene 4 reads "change:2->4"; a null target is written as -1.
    Record("change:" + SceneIdOf(*this) + "->" + std::to_string(target ? target->id : -1));
  }
};

class FakePopupAction : public Actions::BaseAction, public IPopupAction {
 public:
  // The base reads its own keys first. A table without "scene" leaves -1, which is no scene of the
  // test book.
  void ReadSettings(const MapPtr& data) override {
    BaseAction::ReadSettings(data);
    sceneId = BookData::Int(data, "scene", -1);
  }
  IPopupAction* AsPopupAction() override { return this; }
  int32_t PopupSceneId() const override { return sceneId; }
  bool PopupIsActive() const override { return isActive; }
  void InvokeCloseRelations() override { Record("popup-action-close:" + std::to_string(id)); }
  // Sets the flag and leaves out the base's start, so starting this fake logs nothing. Complete
  // and Stop below both log and clear the flag.
  void Start() override { isActive = true; }
  void Complete() override {
    Record("popup-action-complete:" + std::to_string(id));
    isActive = false;
  }
  void Stop() override {
    Record("popup-action-stop:" + std::to_string(id));
    isActive = false;
  }
  int32_t sceneId = -1;
  bool isActive = false;
};

class FakePopup : public Engine::Behaviour, public IScenePopup {
 public:
  void SetScene(Scene* s) override { scene = s; }
  void Initialize() override {}
  void Reset() override {}
  void PreparePlaying() override { Record("popup-prepare:" + Id()); }
  void StartPlaying() override { Record("popup-start:" + Id()); }
  void StopPlaying() override { Record("popup-stop:" + Id()); }
  void UpdateRenderOrder(int32_t) override {}
  // Gives "?" until SetScene has been called with a scene, so a popup that is prepared too early
  // can be seen in the log.
  std::string Id() const { return scene ? std::to_string(scene->id) : "?"; }
  Engine::Ref<Scene> scene;
};

// The fade with its three steps recorded.
class RecordingFade : public SceneSwitchEffects::ScreenFadeEffect {
 public:
  void PreProcess(Callback cb) override {
    Record("pre");
    // "pre-done" is logged before the caller's callback, so anything the callback triggers follows
    // it in the list. The callback may be empty and is tested first.
    ScreenFadeEffect::PreProcess([cb] {
      Record("pre-done");
      if (cb) cb();
    });
  }
  void Process(Callback cb) override {
    Record("process");
    // The real effect does the work and calls back when it is done, so the fade keeps its real
    // timing.
    ScreenFadeEffect::Process(std::move(cb));
  }
  void PostProcess(Callback cb) override {
    Record("post");
    ScreenFadeEffect::PostProcess(std::move(cb));
  }
};

// The 3D book as the switch and its effects drive it.
class FakeBook : public booktest::NullFlipBook, public IFlipBookTransition {
 public:
  // Must be spelled out, because declaring the copy constructor takes away the implicit default
  // one.
  FakeBook() = default;
  // A copy takes over the cover's position; the other fields of this class start again from their
  // defaults.
  FakeBook(const FakeBook& other) : booktest::NullFlipBook(other), cover(other.cover) {}
  ENGINE_CLONEABLE(FakeBook)
  void SetRaycasterScene(Scene* scene) override { raycasterScene = scene ? scene->id : -1; }
  // Reports no turning page unless a test sets the flag, since OpenBook and FlipPage do not touch
  // it.
  bool processing() const override { return turning; }
  // Opening ends at once: the cover drops to 0 and the callback runs inside this call, so callers
  // must cope with a callback that comes before the call returns.
  void OpenBook(int index, std::shared_ptr<Engine::Material>, std::shared_ptr<Engine::Material>,
                std::function<void()> done) override {
    Record("book-open:" + std::to_string(index));
    cover = 0.0f;
    if (done) done();
  }
  void FlipPage(int index, FlipSide side, std::shared_ptr<Engine::Material>, std::shared_ptr<Engine::Material>,
                std::shared_ptr<Engine::Material>, std::shared_ptr<Engine::Material>,
                std::function<void()> done) override {
    // Index and direction go into one string, for example "book-flip:1:right2left", so a single
    // lookup checks both. The callback again runs within the call.
    Record(std::string("book-flip:") + std::to_string(index) +
           (side == FlipSide::right2left ? ":right2left" : ":left2right"));
    if (done) done();
  }
  void SetLeftPage(std::shared_ptr<Engine::Material>) override { ++pagesSet; }
  void SetRightPage(std::shared_ptr<Engine::Material>) override { ++pagesSet; }
  void UpdatePages() override { Record("book-update-pages"); }

  float CoverProgress() const override { return cover; }
  void SetCoverProgress(float progress) override { cover = progress; }
  void SetCameraView(CameraView view) override { Record("book-view:" + std::to_string(static_cast<int>(view))); }
  void SetAccelerometerEnabled(bool enabled) override { accelerometer = enabled; }

  float cover = 1.0f;
  bool turning = false;
  bool accelerometer = true;
  // -2 means the setter was not called, while -1 means it was called with a null scene.
  int raycasterScene = -2;
  int pagesSet = 0;
};

// The node table of a scene: ids, with a mesh when asked.
inline Value NodeTable(int id, bool mesh, Engine::Vector3 position = Engine::Vector3::zero) {
  Value n = Value::Map({"id", id, "name", "Node " + std::to_string(id), "position", position});
  // The mesh is one unit square. Without it the node has no "components" key at all.
  if (mesh) n.AsMap()->Set(Value("components"), Value::Map({"mesh", Value::Map({"width", 1.0f, "height", 1.0f})}));
  return n;
}

class SwitchTest : public booktest::BookTest {
 protected:
  void SetUp() override {
    BookTest::SetUp();
    Events().clear();
    // These names are the "type" values in BookRoot, so they must be registered before a book is
    // loaded.
    EXPECT_TRUE(ActionFactory::RegisterClass<ProbeAction>("Timer"));
    EXPECT_TRUE(ActionFactory::RegisterClass<FakeSceneAction>("SceneAction"));
    EXPECT_TRUE(ActionFactory::RegisterClass<FakePopupAction>("Popup"));
    PopupFactory::Register("custom", [](Engine::GameObject& go) -> IScenePopup* { return go.AddComponent<FakePopup>(); });
    auto* go = Engine::GameObject::Create("Player");
    player_ = go->AddComponent<Player>();
    // A player that already has a SceneSwitch keeps it. Otherwise one is added here, and the link
    // is set both ways: the switch is told its player and the player its switch.
    switch_ = dynamic_cast<SceneSwitch*>(player_->sceneSwitch());
    if (!switch_) {
      switch_ = go->AddComponent<SceneSwitch>();
      switch_->player = player_;
      ZozuVeradi::PlayerTestAccess::SetSceneSwitch(*player_, switch_);
    }
    player_->setup.audioMixer = SceneSwitch::CreateAudioMixer();
  }
  void TearDown() override {
    ActionFactory::Unregister("Timer");
    ActionFactory::Unregister("SceneAction");
    ActionFactory::Unregister("Popup");
    PopupFactory::Unregister("custom");
    BookTest::TearDown();
  }

  // Scenes: 1 main menu, 2 HUD, pages 3 to 6, popup 7, fullscreen popup 8. Every scene has a
  // probe action; the HUD has a scene-change action; page 3 has a popup action for scene 7.
  static Value BookRoot(const std::string& type = "2d", std::vector<Value> extraScenes = {}) {
    // Probe ids are 1000 plus the scene's id, so the probe of scene 3 is action 1003, clear of the
    // scene ids and of 2001 and 3001.
    auto probe = [](int id) { return Value::Map({"id", id, "type", "Timer", "autostart", true}); };
    auto scene = [&](int id, const char* kind, const char* name, Value extraActions = Value()) {
      Value actions = Value::List({probe(1000 + id)});
      // The default for the extra action is an empty Value, which is no map, so scenes without one
      // keep the probe alone.
      if (extraActions.IsMap()) actions.AsList()->push_back(extraActions);
      return Value::Map({"id", id, "type", kind, "name", name, "nodes", Value::NewList(), "actions", actions});
    };
    Value scenes = Value::List({
        scene(1, "mainmenu", "Menu"),
        scene(2, "hud", "HUD", Value::Map({"id", 2001, "type", "SceneAction"})),
        scene(3, "scene2d", "One", Value::Map({"id", 3001, "type", "Popup", "scene", 7})),
        scene(4, "scene2d", "Two"),
        scene(5, "scene2d", "Three"),
        scene(6, "scene2d", "Four"),
        scene(7, "popup", "Quiz"),
        scene(8, "popup", "Big"),
    });
    // Places count from 0, so 6 and 7 are scenes 7 and 8. Adding a scene earlier in the list would
    // shift them.
    scenes.AsList()->at(6).AsMap()->Set(Value("popup"), Value("custom"));
    scenes.AsList()->at(7).AsMap()->Set(Value("popup"), Value("custom"));
    scenes.AsList()->at(7).AsMap()->Set(Value("fullscreen"), Value(true));
    // Extra scenes go in at the end, after the lookups by place above.
    for (Value& s : extraScenes) scenes.AsList()->push_back(s);
    return Value::Map({"converter_version", 2, "uuid", "switch-book", "type", type, "files", Value::NewList(),
                       "groups", Value::NewMap(), "scenes", scenes});
  }

  // Loads a book and steps until its first switch has ended.
  bool LoadBook(const std::string& folder, MapPtr state = nullptr) {
    bool done = false;
    bool failed = false;
    player_->Load("book", folder, [&] { done = true; }, [&](Player::Error) { failed = true; }, std::move(state));
    // Stops after 600 steps if neither callback has come. The result is then false, the same as
    // for a failed load.
    StepUntil([&] { return done || failed; }, 600);
    return done;
  }

  Scene* SceneById(int id) { return player_->project() ? player_->project()->GetScene(id) : nullptr; }
  float Db(const char* name) {
    // The start value stays when GetFloat writes nothing, so 999 in a failure message points to a
    // parameter the mixer did not deliver.
    float v = 999.0f;
    player_->setup.audioMixer->GetFloat(name, v);
    return v;
  }
  // Steps for about `seconds` of game time at 60 frames a second.
  void StepSeconds(float seconds) { Step(static_cast<int>(seconds * 60.0f + 0.5f)); }

  Player* player_ = nullptr;
  SceneSwitch* switch_ = nullptr;
};

}  // namespace switchtest
