// Popups and the immediate switch with a step that never calls back or throws: each ends by
// its bound or at once, leaves one consistent picture on screen and the player free to move.

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <typeindex>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "player/components/CameraComponent.h"
#include "player/switch/Flip3DBookEffect.h"
#include "player/switch/ScreenFadeEffect.h"
#include "tests/player/SwitchTestSupport.h"
#include "tests/player/PlayerTestAccess.h"

using namespace ZozuVeradi;
using namespace switchtest;
using SceneSwitchEffects::BaseEffect;
using SceneSwitchEffects::Flip3DBookEffect;
using SceneSwitchEffects::ScreenFadeEffect;

namespace {

enum class Fault { None, Hang, Throw };

// Hands back a callback spoilt by the fault: one that is dropped, or a throw.
BaseEffect::Callback Spoil(Fault fault, BaseEffect::Callback cb, const char* what) {
  // The throw comes before the wrapped step has begun, and the callback is dropped with it. The
  // message ends in "fault", which the tests look for in the log.
  if (fault == Fault::Throw) throw std::runtime_error(std::string(what) + " fault");
  // The replacement is callable but does nothing. The step believes it has reported its end, while
  // the switch waiting for the real callback hears nothing until its bound runs out.
  if (fault == Fault::Hang) return [] {};
  return cb;
}

// A popup camera whose slide in or out never ends or throws.
class FaultyCamera : public Components::CameraComponent {
 public:
  // Without a fault the slide takes no time: the callback runs inside the call. The base class is
  // not called, so no real camera motion plays a part in these tests.
  void OpenPopup(std::function<void()> cb) override {
    if (auto done = Spoil(open, std::move(cb), "camera")) done();
  }
  void HidePopup(std::function<void()> cb) override {
    if (auto done = Spoil(close, std::move(cb), "camera")) done();
  }
  Fault open = Fault::None;
  Fault close = Fault::None;
};

// The fade with one faulty step.
class FaultyFade : public ScreenFadeEffect {
 public:
  // Spoil is evaluated as an argument, before the fade's own step is entered. A throw therefore
  // means the step never started, while a hang lets the fade do its real work, such as going
  // black, and loses only the report. The other two steps behave alike.
  void PreProcess(Callback cb) override { ScreenFadeEffect::PreProcess(Spoil(pre, std::move(cb), "fade")); }
  void Process(Callback cb) override { ScreenFadeEffect::Process(Spoil(process, std::move(cb), "fade")); }
  void PostProcess(Callback cb) override { ScreenFadeEffect::PostProcess(Spoil(post, std::move(cb), "fade")); }
  void Clear() { pre = process = post = Fault::None; }
  Fault pre = Fault::None;
  Fault process = Fault::None;
  Fault post = Fault::None;
};

// The 3D book's effect with a faulty PreProcess.
class FaultyFlip : public Flip3DBookEffect {
 public:
  // Only this step can be made faulty; the other steps stay those of the real effect.
  void PreProcess(Callback cb) override { Flip3DBookEffect::PreProcess(Spoil(pre, std::move(cb), "flip")); }
  Fault pre = Fault::None;
};

// The probe action, throwing when its scene wakes while asked to.
int& ThrowOnAwakeScene() {
  // The value outlives a single test, so SetUp resets it. -1 stands for no scene.
  static int id = -1;
  return id;
}
class FaultyProbe : public ProbeAction {
 public:
  void Awake() override {
    // Throws before the probe's own Awake runs, and only for the chosen scene, so other scenes in
    // the same switch wake normally.
    if (scene && scene->id == ThrowOnAwakeScene()) throw std::runtime_error("awake fault");
    ProbeAction::Awake();
  }
};

class SwitchFaultTest : public SwitchTest {
 protected:
  void SetUp() override {
    SwitchTest::SetUp();
    ThrowOnAwakeScene() = -1;
    // The faulty probe takes the "Timer" name before a test loads its book, so actions of that
    // kind in the book are made from this class.
    EXPECT_TRUE(ActionFactory::RegisterClass<FaultyProbe>("Timer"));
  }
  void TearDown() override {
    // The time scale is global. A failed assertion can leave a test while time is frozen, and the
    // next test would then stand still.
    Engine::Time::SetTimeScale(1.0f);
    SwitchTest::TearDown();
  }

  FaultyFade* InstallFade() {
    auto* fade = player_->gameObject()->AddComponent<FaultyFade>();
    fade->player = player_;
    fade->sceneSwitch = switch_;
    // The cache is keyed by the type the switch asks for, so the entry uses the real effect's type
    // and not FaultyFade's. With any other key the switch would not find this object. The player
    // and switch references are set by hand because the object does not come from the switch.
    switch_->effectsCache[std::type_index(typeid(ScreenFadeEffect))] = fade;
    return fade;
  }
  FaultyCamera* InstallCamera(Scene* scene) {
    auto* camera = scene->gameObject()->AddComponent<FaultyCamera>();
    // Replaces the scene's camera reference. The component lives on the scene's object, so this
    // has to follow the load that creates the scene.
    scene->sceneCamera = camera;
    return camera;
  }
  // A failed ASSERT in here leaves only this helper, not the calling test, which goes on with its
  // own checks.
  void GoTo(Scene* scene) {
    bool done = false;
    player_->SwitchToScene(scene, [&done] { done = true; });
    ASSERT_TRUE(StepUntil([&done] { return done; }));
    ASSERT_EQ(player_->GetCurrentScene(), scene);
  }
  // Brings a popup up with no fault set, as the starting point for a hide.
  void ShowNormally(Scene* popup) {
    player_->ShowPopup(popup);
    ASSERT_TRUE(StepUntil([this] { return !player_->loading; }));
    ASSERT_EQ(player_->GetCurrentPopup(), popup);
  }
  // Frames within which a hung step of that bound has ended the job.
  static int Bound(float seconds) { return static_cast<int>((seconds + 1.0f) * 60.0f); }
};

// ---- popups -------------------------------------------------------------------------------

struct PopupCase {
  const char* what;
  int popupId;  // 7 sits in the HUD popup, 8 is fullscreen
  Fault cameraFault;
  // A pointer to the member that holds the fault for one fade step, so a table row can choose the
  // step. Null in rows where the camera is at fault.
  Fault FaultyFade::*fadeStep;
  Fault fadeFault;
  bool shown;  // an aborted show: the popup counts as shown once the caller's middle ran
};

TEST_F(SwitchFaultTest, AFaultyStepEndsAPopupShowWithThePopupWhollyInOrWhollyOut) {
  FaultyFade* fade = InstallFade();
  ASSERT_TRUE(LoadBook(WriteBook("popup-show", BookRoot())));
  Scene* page = SceneById(3);
  GoTo(page);
  FaultyCamera* quizCamera = InstallCamera(SceneById(7));
  FaultyCamera* bigCamera = InstallCamera(SceneById(8));

  // The split lies at the caller's middle. A fault in the camera or in the fade to black comes
  // before it and the popup stays out; a fault in Process or in the fade back comes after it and
  // the popup stays in.
  const PopupCase cases[] = {
      {"the camera never slides in", 7, Fault::Hang, nullptr, Fault::None, false},
      {"the camera throws as it opens", 7, Fault::Throw, nullptr, Fault::None, false},
      {"the fullscreen camera never opens", 8, Fault::Hang, nullptr, Fault::None, false},
      {"the fade to black never ends", 8, Fault::None, &FaultyFade::pre, Fault::Hang, false},
      {"the fade to black throws", 8, Fault::None, &FaultyFade::pre, Fault::Throw, false},
      {"the fade's Process never ends", 8, Fault::None, &FaultyFade::process, Fault::Hang, true},
      {"the fade back throws", 8, Fault::None, &FaultyFade::post, Fault::Throw, true},
  };
  for (const PopupCase& c : cases) {
    SCOPED_TRACE(c.what);
    Scene* popup = SceneById(c.popupId);
    FaultyCamera* camera = c.popupId == 7 ? quizCamera : bigCamera;
    camera->open = c.cameraFault;
    if (c.fadeStep) fade->*c.fadeStep = c.fadeFault;
    Events().clear();
    log_->Clear();

    player_->ShowPopup(popup);
    const bool hangs = c.cameraFault == Fault::Hang || c.fadeFault == Fault::Hang;
    // The bound depends on which step hangs. In the throwing cases it only limits how long the
    // test waits.
    const float bound = c.cameraFault == Fault::Hang ? SceneSwitch::kPopupCameraTimeout : SceneSwitch::kEffectStepTimeout;
    if (hangs) {
      EXPECT_TRUE(player_->loading);
      // Half the bound must pass with the player still busy, which shows that the later release
      // comes from the bound.
      StepSeconds(bound / 2.0f);
      EXPECT_TRUE(player_->loading);  // held by the step, not ended by anything else
    }
    ASSERT_TRUE(StepUntil([this] { return !player_->loading; }, Bound(bound)));
    // Gives late callbacks and volume changes time to take effect before the final state is read.
    StepSeconds(1.1f);

    EXPECT_EQ(player_->phase(), Player::Phase::Ready);
    // A hang is logged as a step that did not finish, a throw with its own message, and both at
    // exception level.
    EXPECT_TRUE(log_->Contains(hangs ? "did not finish" : "fault", Engine::LogLevel::Exception));
    EXPECT_FALSE(fade->go);  // no black left over anything
    EXPECT_TRUE(page->gameObject()->activeSelf());
    const std::string id = std::to_string(c.popupId);
    if (c.shown) {
      EXPECT_EQ(player_->GetCurrentPopup(), popup);
      EXPECT_TRUE(popup->gameObject()->activeSelf());
      // The popup's actions start exactly once, although the show ended by a fault and not by its
      // usual callback.
      EXPECT_EQ(Count("popup-start:" + id), 1);
      EXPECT_TRUE(page->IsPaused());
      EXPECT_NEAR(Db(SceneSwitch::kPopupVolume), 0.0f, 1e-3f);
    } else {
      EXPECT_EQ(player_->GetCurrentPopup(), nullptr);
      EXPECT_FALSE(popup->gameObject()->activeSelf());
      EXPECT_EQ(Count("popup-start:" + id), 0);
      // An aborted show must undo the pause and the volume change as well, or the page would stay
      // visible but silent and still.
      EXPECT_FALSE(page->IsPaused());
      EXPECT_NEAR(Db(SceneSwitch::kSceneVolume), 0.0f, 1e-3f);
      EXPECT_NEAR(Db(SceneSwitch::kPopupVolume), SceneSwitch::kSilentDb, 1e-3f);
    }

    // Then the player moves as ever.
    camera->open = Fault::None;
    fade->Clear();
    if (c.shown) {
      player_->HidePopup();
      ASSERT_TRUE(StepUntil([this] { return !player_->loading; }));
      EXPECT_FALSE(popup->gameObject()->activeSelf());
    }
    // A round trip proves the player is free, and leaves the page current for the next row.
    GoTo(SceneById(4));
    GoTo(page);
    EXPECT_FALSE(page->IsPaused());
  }
}

TEST_F(SwitchFaultTest, AFaultyStepEndsAPopupHideWithThePopupWhollyOut) {
  FaultyFade* fade = InstallFade();
  ASSERT_TRUE(LoadBook(WriteBook("popup-hide", BookRoot())));
  Scene* page = SceneById(3);
  GoTo(page);
  FaultyCamera* quizCamera = InstallCamera(SceneById(7));
  FaultyCamera* bigCamera = InstallCamera(SceneById(8));

  // The rows differ in how far the hide gets before it fails, yet they share one outcome: the
  // popup is gone and the page plays on. A hide is carried through, where a show can be called
  // off.
  const PopupCase cases[] = {
      {"the camera never slides out", 7, Fault::Hang, nullptr, Fault::None, false},
      {"the camera throws as it closes", 7, Fault::Throw, nullptr, Fault::None, false},
      {"the fullscreen camera never closes", 8, Fault::Hang, nullptr, Fault::None, false},
      {"the fade to black never ends", 8, Fault::None, &FaultyFade::pre, Fault::Hang, false},
      {"the fade's Process throws", 8, Fault::None, &FaultyFade::process, Fault::Throw, false},
      {"the fade back never calls back", 8, Fault::None, &FaultyFade::post, Fault::Hang, false},
  };
  for (const PopupCase& c : cases) {
    SCOPED_TRACE(c.what);
    Scene* popup = SceneById(c.popupId);
    FaultyCamera* camera = c.popupId == 7 ? quizCamera : bigCamera;
    // The faults go in only after the popup is up, since the show passes through the same fade and
    // would fail first.
    ShowNormally(popup);
    ASSERT_TRUE(page->IsPaused());
    camera->close = c.cameraFault;
    if (c.fadeStep) fade->*c.fadeStep = c.fadeFault;
    Events().clear();
    log_->Clear();

    player_->HidePopup();
    const bool hangs = c.cameraFault == Fault::Hang || c.fadeFault == Fault::Hang;
    const float bound = c.cameraFault == Fault::Hang ? SceneSwitch::kPopupCameraTimeout : SceneSwitch::kEffectStepTimeout;
    if (hangs) {
      EXPECT_TRUE(player_->loading);
      StepSeconds(bound / 2.0f);
      EXPECT_TRUE(player_->loading);
    }
    ASSERT_TRUE(StepUntil([this] { return !player_->loading; }, Bound(bound)));
    StepSeconds(1.1f);

    EXPECT_EQ(player_->phase(), Player::Phase::Ready);
    EXPECT_TRUE(log_->Contains(hangs ? "did not finish" : "fault", Engine::LogLevel::Exception));
    EXPECT_EQ(player_->GetCurrentPopup(), nullptr);
    EXPECT_FALSE(popup->gameObject()->activeSelf());
    // Counted since the events were cleared, so the stop belongs to this hide and is not repeated
    // by the clean-up after the fault.
    EXPECT_EQ(Count("popup-stop:" + std::to_string(c.popupId)), 1);
    EXPECT_FALSE(fade->go);
    EXPECT_TRUE(page->gameObject()->activeSelf());
    EXPECT_FALSE(page->IsPaused());  // the scene beneath plays on
    EXPECT_NEAR(Db(SceneSwitch::kSceneVolume), 0.0f, 1e-3f);
    EXPECT_NEAR(Db(SceneSwitch::kPopupVolume), SceneSwitch::kSilentDb, 1e-3f);

    camera->close = Fault::None;
    fade->Clear();
    GoTo(SceneById(4));
    GoTo(page);
  }
}

// ---- the immediate switch -------------------------------------------------------------------

class ImmediateFaultTest : public SwitchFaultTest {
 protected:
  // The template and the cached effect both go in before a test loads its book. The effect is
  // stored under the real flip effect's type, as with the fade, so the load picks it as the
  // default for the 3D book.
  void SetUp() override {
    SwitchFaultTest::SetUp();
    auto* templ = Track(Engine::GameObject::Create("Book template"));
    templ->AddComponent<FakeBook>();
    templ->SetActive(false);
    player_->setup.flipBookTemplate = templ;
    flip_ = player_->gameObject()->AddComponent<FaultyFlip>();
    flip_->player = player_;
    flip_->sceneSwitch = switch_;
    switch_->effectsCache[std::type_index(typeid(Flip3DBookEffect))] = flip_;
  }
  FakeBook* Book() { return dynamic_cast<FakeBook*>(player_->flipBook()); }

  // Page 3 is a read page, page 4 a 3D scene with one object to reveal.
  static Value Root() {
    Value root = BookRoot("3d");
    auto scenes = root.AsMap()->Get("scenes").AsList();
    scenes->at(2).AsMap()->Set(Value("type"), Value("read_page"));
    scenes->at(3).AsMap()->Set(Value("type"), Value("scene3d"));
    // The frozen case relies on this node: its turn cannot end while game time stands still, so
    // the reveal is what hangs.
    scenes->at(3).AsMap()->Set(Value("nodes"), Value::List({NodeTable(400, true)}));
    return root;
  }

  FaultyFlip* flip_ = nullptr;
};

TEST_F(ImmediateFaultTest, AFaultyStepEndsTheImmediateSwitchWithOneSceneShown) {
  ASSERT_TRUE(LoadBook(WriteBook("immediate-faults", Root())));
  // If the real effect had been chosen instead, the faults set on flip_ would never take effect.
  ASSERT_TRUE(dynamic_cast<FaultyFlip*>(switch_->defaultEffect.Get()));
  Scene* from = SceneById(3);
  Scene* to = SceneById(4);
  GoTo(from);

  // PreProcess runs before the assets switch, so its faults keep the old scene. Waking and
  // revealing come after it, so their faults end on the new one.
  struct Case {
    const char* what;
    Fault pre;
    bool throwOnAwake;  // the new scene's action throws as the scene wakes
    bool frozen;        // game time stands still: the reveal of the new scene never ends
    bool newShown;      // the old scene stays when the fault comes before the assets switch
    const char* logged;
  } cases[] = {
      {"PreProcess never calls back", Fault::Hang, false, false, false, "did not finish"},
      {"PreProcess throws", Fault::Throw, false, false, false, "flip fault"},
      {"the new scene throws as it wakes", Fault::None, true, false, true, "awake fault"},
      {"the reveal never ends", Fault::None, false, true, true, "did not finish"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(player_->GetCurrentScene(), from);
    flip_->pre = c.pre;
    ThrowOnAwakeScene() = c.throwOnAwake ? to->id : -1;
    // The bound still has to run out with the scale at 0, so it cannot be measured in scaled game
    // time.
    if (c.frozen) Engine::Time::SetTimeScale(0.0f);
    Events().clear();
    log_->Clear();

    // As the book calls it after a finger turn: the player's phase held until onComplete.
    int middles = 0;
    int completions = 0;
    // loading stays true until EndSwitching runs in the completion callback, so the wait below
    // ends only if the switch really calls back.
    ZozuVeradi::PlayerTestAccess::SetPhase(*player_, Player::Phase::Switching);
    Engine::Ref<Scene> target(to);
    switch_->ImmediateSwitch(
        from, to,
        [&middles, this, target] {
          ++middles;
          // The current scene changes only here. When a fault comes before the middle, the player
          // still names the old scene without any undoing.
          player_->SetCurrentScene(target.Get());
        },
        [&completions, this] {
          ++completions;
          player_->EndSwitching();
        });
    const bool hangs = c.pre == Fault::Hang || c.frozen;
    // The frozen case waits in the reveal, which has its own bound; the PreProcess hang falls
    // under the bound for effect steps.
    const float bound = c.frozen ? SceneSwitch::kRevealTimeout : SceneSwitch::kEffectStepTimeout;
    if (hangs) {
      StepSeconds(bound / 2.0f);
      EXPECT_TRUE(player_->loading);
      EXPECT_EQ(completions, 0);
    }
    ASSERT_TRUE(StepUntil([this] { return !player_->loading; }, Bound(bound)));
    // Time must run again before the settling second and the ordinary switches that follow, since
    // they depend on it.
    Engine::Time::SetTimeScale(1.0f);
    ThrowOnAwakeScene() = -1;
    StepSeconds(1.0f);

    // Exactly one completion: neither the bound nor a late callback may report the end a second
    // time. The middle runs once if the new scene was reached, and otherwise not at all.
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(middles, c.newShown ? 1 : 0);
    EXPECT_EQ(player_->phase(), Player::Phase::Ready);
    EXPECT_TRUE(log_->Contains(c.logged, Engine::LogLevel::Exception));
    Scene* shown = c.newShown ? to : from;
    Scene* hidden = c.newShown ? from : to;
    EXPECT_EQ(player_->GetCurrentScene(), shown);
    EXPECT_TRUE(shown->gameObject()->activeSelf());
    EXPECT_FALSE(hidden->gameObject()->activeSelf());
    // When the switch falls back, the old scene is started again, so the count is 1 for whichever
    // scene ends up shown and 0 for the other.
    EXPECT_EQ(Count("start:" + std::to_string(shown->id)), 1);
    EXPECT_EQ(Count("start:" + std::to_string(hidden->id)), 0);
    // The book's raycaster has to follow the scene that stayed, or touches would go to the hidden
    // one.
    EXPECT_EQ(Book()->raycasterScene, shown->id);
    EXPECT_NEAR(Db(SceneSwitch::kSceneVolume), 0.0f, 1e-3f);

    // The next change is an ordinary one, back to the page the next case starts from.
    flip_->pre = Fault::None;
    // When the new scene stayed, this first trip leads back to the starting page. The visit to
    // scene 5 and back then takes place in every row.
    if (c.newShown) GoTo(from);
    GoTo(SceneById(5));
    GoTo(from);
  }
}

}  // namespace
