/*
 * Drives the scene switch through simulated time and checks the order of its steps, how long they
 * take and what is left on screen and in the mixer. The book tests load a written book, start a
 * change through the switch or the player, step until a callback or the player's loading flag
 * tells that it ended, and compare the shared event log, so they clear that log just before the
 * change they measure. A test that watches or spoils the fade must put its own one in the switch's
 * effect cache before the book is loaded. Other tests call the audio fades and the screen fade
 * directly and need no book.
 */
#include "tests/player/switch/SceneSwitchFixture.h"

using namespace sceneswitchtest;

namespace {

TEST_F(SceneSwitchTest, PageSwitchRunsItsStepsInOrderWhileTheSceneAudioFades) {
  RecordingFade* fade = InstallRecordingFade();
  ASSERT_TRUE(LoadBook(WriteBook("pipeline", BookRoot())));
  Scene* menu = SceneById(1);
  Scene* page = SceneById(3);
  ASSERT_EQ(player_->GetCurrentScene(), menu);
  // One second outlasts whatever audio fade the opening of the book began. From a level of exactly
  // 0 dB, any later drop belongs to the switch under test.
  StepSeconds(1.0f);
  EXPECT_FLOAT_EQ(Db(SceneSwitch::kSceneVolume), 0.0f);
  Events().clear();

  bool done = false;
  // The level has to be read inside the callback, because by the time the test regains control the
  // switch has completed and the audio may be rising again.
  switch_->Switch(menu, page, ISceneSwitch::Direction::Forward, [this] { Record("middle"); middleDb_ = Db(SceneSwitch::kSceneVolume); },
                  [&done] {
                    Record("complete");
                    done = true;
                  });
  // The HUD wait: nothing of the old scene stops during the first 0.2 s.
  StepSeconds(0.15f);
  // At 0.15 s the wait is still on, yet the level is already below 0 dB: the audio fade starts
  // together with the switch, not after the wait.
  EXPECT_EQ(IndexOf("reset:1"), -1);
  EXPECT_LT(Db(SceneSwitch::kSceneVolume), 0.0f);
  ASSERT_TRUE(StepUntil([&] { return done; }, 600));

  // Only rising positions are checked, so other events may lie between the listed ones. The new
  // scene is reset and awake before the middle, and it starts only after the effect's last step.
  ExpectOrder({"reset:1", "pre", "pre-done", "reset:3", "awake:3", "middle", "change:2->3", "process", "post",
               "start:3", "complete"});
  EXPECT_EQ(Count("middle"), 1);
  EXPECT_EQ(Count("complete"), 1);
  EXPECT_EQ(Count("pre-done"), 1);
  EXPECT_FALSE(menu->gameObject()->activeSelf());
  EXPECT_TRUE(page->gameObject()->activeSelf());

  // Under black the audio is on its way down (1 s to -40 dB); at the end it rises in 0.5 s.
  EXPECT_LT(middleDb_, -10.0f);
  // The 0.2 s wait and the 0.5 s fade to black put the middle near 0.7 s. At 40 dB a second that
  // is about -28 dB, well inside both limits; -40 would mean that the audio had run out first.
  EXPECT_GT(middleDb_, -40.0f);
  ASSERT_TRUE(fade->go);
  // Completion is reported at the start of the fade back, so the overlay is still almost opaque.
  // One frame of a half-second fade takes off about 0.033, which the tolerance of 0.05 allows.
  EXPECT_NEAR(fade->image->color().a, 1.0f, 0.05f);
  StepSeconds(0.6f);
  EXPECT_NEAR(Db(SceneSwitch::kSceneVolume), 0.0f, 1e-3f);
  EXPECT_FALSE(fade->go);  // the overlay is gone once the fade back ends
  EXPECT_EQ(Count("complete"), 1);
}

TEST_F(SceneSwitchTest, TheSwitchWaitsForTheHudPanelsToHide) {
  ASSERT_TRUE(LoadBook(WriteBook("hudwait", BookRoot())));
  StepSeconds(1.0f);
  Events().clear();
  // A HUD panel sliding away for one second.
  Tween::Value(1.0f)->Tags({"hud-panel"}).Start();
  bool done = false;
  // The middle callback is left empty here, so the switch has to cope with a caller that does not
  // want it.
  switch_->Switch(SceneById(1), SceneById(3), ISceneSwitch::Direction::Forward, {}, [&] { done = true; });
  // At 0.9 s the ordinary 0.2 s wait is long over, so only the running tween with the HUD tag can
  // be holding the old scene. At 1.1 s that tween has ended and the reset must have happened.
  StepSeconds(0.9f);
  EXPECT_EQ(IndexOf("reset:1"), -1);
  StepSeconds(0.2f);
  EXPECT_GE(IndexOf("reset:1"), 0);
  EXPECT_TRUE(StepUntil([&] { return done; }));
}

TEST_F(SceneSwitchTest, AnInactiveSwitchObjectStillCompletesTheSwitch) {
  ASSERT_TRUE(LoadBook(WriteBook("inactive", BookRoot())));
  // A switch of its own on an object that is not active.
  auto* holder = Track(Engine::GameObject::Create("Switch holder"));
  // The player keeps its own active switch; only this second one is disabled, and it needs the
  // player set by hand.
  auto* other = holder->AddComponent<SceneSwitch>();
  other->player = player_;
  holder->SetActive(false);
  int middles = 0, completes = 0;
  other->Switch(SceneById(1), SceneById(3), ISceneSwitch::Direction::Forward, [&] { ++middles; },
                [&] { ++completes; });
  EXPECT_TRUE(StepUntil([&] { return completes > 0; }));
  // The wait above stops at the first completion. A further second would bring out a late second
  // call of either callback, which the exact counts then catch.
  StepSeconds(1.0f);
  EXPECT_EQ(middles, 1);
  EXPECT_EQ(completes, 1);
  EXPECT_TRUE(log_->Contains("Scene switch object is inactive"));
}

TEST_F(SceneSwitchTest, OldPagePicturesAreReleasedOnlyAfterPostProcess) {
  // The recorded steps of this fade are the marks between which the picture events are placed
  // below.
  RecordingFade* fade = InstallRecordingFade();
  (void)fade;
  // The book has to list the two pictures among its files. Their copies can be made only after
  // this call, which returns the directory, and must be there before the book is loaded.
  const std::string dir = WriteBook("pictures", [] {
    Value root = BookRoot();
    root.AsMap()->Set(Value("files"), Value::List({"shared.png", "photo.jpg"}));
    return root;
  }());
  std::filesystem::copy_file(booktest::FixtureDir("assets") + "/shared.png", dir + "/shared.png");
  std::filesystem::copy_file(booktest::FixtureDir("assets") + "/photo.jpg", dir + "/photo.jpg");
  ASSERT_TRUE(LoadBook(dir));
  Scene* page = SceneById(3);
  Scene* next = SceneById(4);
  // The direct switches below bypass the player, so its own opening change must be over before
  // they start.
  ASSERT_TRUE(StepUntil([&] { return player_->GetCurrentScene() == SceneById(1) && !player_->loading; }));

  // Page 3 holds a page picture and a plain picture; the next page holds neither.
  using Texture = std::shared_ptr<Engine::Texture2D>;
  AssetsManager* assets = player_->assetsManager();
  // The same callback serves both ways: it gets a texture when the picture arrives and null when
  // it is taken away, and the recorded name tells which.
  assets->Register<Texture>(page, "shared", [](Texture t) { Record(t ? "page-picture-in" : "page-picture-out"); });
  assets->Register<Texture>(page, "photo", [](Texture t) { Record(t ? "photo-in" : "photo-out"); });
  // Only this picture gets the page tag. The other one has none from this test, and that is the
  // difference behind their separate release times.
  assets->SetResourceTag("shared", "page");
  // This switch brings both pictures in. Without the two checks after it, a picture that never
  // loaded would look like a fault in the release order.
  RunSwitch(SceneById(1), page);
  ASSERT_GE(IndexOf("page-picture-in"), 0);
  ASSERT_GE(IndexOf("photo-in"), 0);

  Events().clear();
  RunSwitch(page, next);
  // The plain picture goes once the screen is covered, before the next scene is reset. The tagged
  // one is held through process and post and is let go just before completion.
  ExpectOrder({"pre-done", "photo-out", "reset:4", "process", "post", "page-picture-out", "complete"});
}

TEST_F(SceneSwitchTest, TheTargetScenesTransitionChoosesTheEffect) {
  ASSERT_TRUE(LoadBook(WriteBook("choice", BookRoot())));
  Scene* menu = SceneById(1);
  Scene* one = SceneById(3);
  Scene* two = SceneById(4);
  // The expected class is kept as a type index so that the comparison is exact. A cast to the base
  // class would accept a fade or a flip where the plain effect is wanted.
  struct Case {
    Scene* from;
    Scene* to;
    Scene::Transition transition;
    std::type_index expected;
  };
  const std::vector<Case> cases = {
      {menu, one, Scene::Transition::Default, typeid(ScreenFadeEffect)},
      {one, two, Scene::Transition::Default, typeid(ScreenFadeEffect)},
      {one, two, Scene::Transition::Fade, typeid(ScreenFadeEffect)},
      {one, two, Scene::Transition::ScreenFlip, typeid(ScreenFlipEffect)},
      {menu, one, Scene::Transition::ScreenFlip, typeid(ScreenFlipEffect)},  // the scene's own wins
      {one, two, Scene::Transition::None, typeid(BaseEffect)},
      {two, menu, Scene::Transition::Default, typeid(ScreenFadeEffect)},
      // A book's first scene has nothing on screen to fade out from: it comes in as it is.
      {nullptr, menu, Scene::Transition::Default, typeid(BaseEffect)},
      {nullptr, one, Scene::Transition::Fade, typeid(BaseEffect)},
      {nullptr, one, Scene::Transition::ScreenFlip, typeid(ScreenFlipEffect)},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(StepUntil([&] { return !player_->loading; }));
    // The transition must be set before the switch is called, because the effect is chosen within
    // that call: it is looked up right after it, with no frame in between.
    c.to->transition = c.transition;
    bool done = false;
    switch_->Switch(c.from, c.to, ISceneSwitch::Direction::Forward, {}, [&] { done = true; });
    BaseEffect* chosen = EffectHolding(c.to);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(std::type_index(typeid(*chosen)), c.expected) << static_cast<int>(c.transition);
    EXPECT_TRUE(StepUntil([&] { return done; }));
    // A scene that was a target can be the source of a later case. Scene two, for example, is
    // entered with None and then left for the menu; without this line it would still carry None on
    // the way out.
    c.to->transition = Scene::Transition::Default;
  }
  // One instance per effect class.
  EXPECT_EQ(switch_->GetEffect<ScreenFadeEffect>(), switch_->GetEffect<ScreenFadeEffect>());
  // The three are the fade, the flip and the plain effect. Ten switches and two direct requests
  // have added no second instance of a class.
  EXPECT_EQ(switch_->effectsCache.size(), 3u);
}

// The fade with one step that never reports back or throws.
class FaultyFade : public ScreenFadeEffect {
 public:
  // None matches no override, since each of them passes its own step to Spoilt.
  enum class Step { None, Pre, Process, Post };
  enum class Fault { Hang, Throw };

  // Spoilt runs while the argument is built, before the base class is entered. A throwing fault
  // therefore stops the step from starting at all, while a hanging one lets the real fade run and
  // loses only its report.
  void PreProcess(Callback cb) override { ScreenFadeEffect::PreProcess(Spoilt(Step::Pre, std::move(cb))); }
  void Process(Callback cb) override { ScreenFadeEffect::Process(Spoilt(Step::Process, std::move(cb))); }
  void PostProcess(Callback cb) override { ScreenFadeEffect::PostProcess(Spoilt(Step::Post, std::move(cb))); }

  Step step = Step::None;
  Fault fault = Fault::Hang;

 private:
  // Hands the callback through for a step that is not the chosen one. For the chosen step it
  // either throws or returns an empty function in its place, so the original callback is dropped
  // and the switch is never told that the step ended.
  Callback Spoilt(Step at, Callback cb) const {
    if (step != at) return cb;
    if (fault == Fault::Throw) throw std::runtime_error("effect fault");
    return [] {};
  }
};

TEST_F(SceneSwitchTest, AFaultyEffectStepEndsTheSwitchWithOneSceneShown) {
  // The effect is put in the cache by hand, so its player and its switch must be set here too. It
  // is filed under the type of the plain fade, which is the key the switch looks for.
  auto* fade = player_->gameObject()->AddComponent<FaultyFade>();
  fade->player = player_;
  fade->sceneSwitch = switch_;
  switch_->effectsCache[std::type_index(typeid(ScreenFadeEffect))] = fade;
  ASSERT_TRUE(LoadBook(WriteBook("faults", BookRoot())));
  Scene* menu = SceneById(1);
  Scene* page = SceneById(3);
  ASSERT_EQ(player_->GetCurrentScene(), menu);
  int changesDone = 0;
  // Counts the player's own signal apart from the caller's callback, since a change that ends by a
  // fault has to deliver each of them once.
  player_->onDoneSceneChange.Add([&changesDone] { ++changesDone; });
  // The limit is in frames: the step timeout and one second to spare, at 60 frames a second.
  const int bound = static_cast<int>((SceneSwitch::kEffectStepTimeout + 1.0f) * 60.0f);

  using Step = FaultyFade::Step;
  using Fault = FaultyFade::Fault;
  struct Case {
    const char* what;
    Step step;
    Fault fault;
    bool newSceneShown;  // the old scene stays when the fault comes before the assets switch
  } cases[] = {
      {"PreProcess never calls back", Step::Pre, Fault::Hang, false},
      {"PreProcess throws", Step::Pre, Fault::Throw, false},
      {"Process never calls back", Step::Process, Fault::Hang, true},
      {"Process throws", Step::Process, Fault::Throw, true},
      {"PostProcess never calls back", Step::Post, Fault::Hang, true},
      {"PostProcess throws", Step::Post, Fault::Throw, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each round relies on starting from the menu. Rounds that end on the page go back at the
    // bottom of the loop.
    ASSERT_EQ(player_->GetCurrentScene(), menu);
    Events().clear();
    log_->Clear();
    changesDone = 0;
    fade->step = c.step;
    fade->fault = c.fault;
    int completions = 0;
    // The change goes through the player, not straight to the switch, so that its loading flag,
    // phase and completion are tested as well.
    player_->SwitchToScene(page, [&completions] { ++completions; });
    EXPECT_TRUE(player_->loading);
    if (c.fault == Fault::Hang) {
      // Held up by the step, not ended by anything else.
      StepSeconds(SceneSwitch::kEffectStepTimeout / 2.0f);
      EXPECT_TRUE(player_->loading);
      EXPECT_EQ(completions, 0);
    }
    ASSERT_TRUE(StepUntil([&] { return !player_->loading; }, bound));
    // Gives the fade back and the rising audio time to end, and a second completion time to show
    // itself.
    StepSeconds(1.0f);

    EXPECT_EQ(completions, 1);
    EXPECT_EQ(changesDone, 1);
    EXPECT_EQ(player_->phase(), Player::Phase::Ready);
    Scene* shown = c.newSceneShown ? page : menu;
    Scene* hidden = c.newSceneShown ? menu : page;
    EXPECT_EQ(player_->GetCurrentScene(), shown);
    EXPECT_TRUE(shown->gameObject()->activeSelf());
    EXPECT_FALSE(hidden->gameObject()->activeSelf());
    EXPECT_EQ(Count("start:" + std::to_string(shown->id)), 1);  // it plays (again)
    EXPECT_EQ(Count("middle"), 0);
    EXPECT_FALSE(fade->go);  // no black screen left over the shown scene
    EXPECT_NEAR(Db(SceneSwitch::kSceneVolume), 0.0f, 1e-3f);
    // Both faults must be logged as exceptions: a hang with the text of the timeout, a throw with
    // the message of the thrown error.
    EXPECT_TRUE(log_->Contains(c.fault == Fault::Hang ? "did not finish" : "effect fault", Engine::LogLevel::Exception));

    // The next change is an ordinary one.
    fade->step = Step::None;
    if (c.newSceneShown) {
      bool back = false;
      player_->SwitchToScene(menu, [&back] { back = true; });
      ASSERT_TRUE(StepUntil([&back] { return back; }));
      StepSeconds(1.0f);
      EXPECT_FALSE(fade->go);
    }
  }
}

TEST_F(SceneSwitchTest, ASwitchWhoseObjectGoesHalfwayStillEndsForThePlayer) {
  ASSERT_TRUE(LoadBook(WriteBook("gone", BookRoot())));
  Scene* menu = SceneById(1);
  int completions = 0;
  player_->SwitchToScene(SceneById(3), [&completions] { ++completions; });
  ASSERT_TRUE(player_->loading);
  // The switch can no longer report anything itself, so the player has to notice the loss and end
  // the change. No scene has been exchanged yet, which is why the menu stays current.
  Engine::Destroy(switch_);  // during the HUD wait
  ASSERT_TRUE(StepUntil([this] { return !player_->loading; }, 60));
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(player_->phase(), Player::Phase::Ready);
  EXPECT_EQ(player_->GetCurrentScene(), menu);
}

TEST_F(SceneSwitchTest, ANoneTransitionStillWaitsAndFadesTheAudio) {
  ASSERT_TRUE(LoadBook(WriteBook("none", BookRoot())));
  StepSeconds(1.0f);
  Scene* one = SceneById(3);
  one->transition = Scene::Transition::None;
  Events().clear();
  bool done = false;
  int frames = 0;
  switch_->Switch(SceneById(1), one, ISceneSwitch::Direction::Forward, {}, [&] { done = true; });
  // Frames are counted by hand because the length is what matters. The wait is 12 frames at 60 a
  // second and a fade to black would add 30, so fewer than 20 leaves no room for one.
  while (!done && frames < 600) {
    Step(1);
    ++frames;
  }
  ASSERT_TRUE(done);
  EXPECT_GE(frames, 12);  // the 0.2 s wait
  EXPECT_LT(frames, 20);  // and no fade
  EXPECT_LT(Db(SceneSwitch::kSceneVolume), 0.0f);
  StepSeconds(0.6f);
  EXPECT_NEAR(Db(SceneSwitch::kSceneVolume), 0.0f, 1e-3f);
}

TEST_F(SceneSwitchTest, AudioFadesTakeHalfASecondUpAndOneSecondOtherwise) {
  auto mixer = SceneSwitch::CreateAudioMixer();
  // The value starts at 999, outside the range of levels, so a read that fills in nothing cannot
  // pass for a real level.
  auto db = [&](const char* name) {
    float v = 999.0f;
    mixer->GetFloat(name, v);
    return v;
  };
  SceneSwitch::FadeAudio(mixer, SceneSwitch::kSceneVolume, 0.0f);
  StepSeconds(0.5f);
  // Half of a one-second fade from 0 to -40 dB is -20 dB. One frame is about 0.67 dB, so the
  // tolerance covers a single frame of difference.
  EXPECT_NEAR(db(SceneSwitch::kSceneVolume), -20.0f, 1.0f);
  StepSeconds(0.55f);
  EXPECT_FLOAT_EQ(db(SceneSwitch::kSceneVolume), -40.0f);

  SceneSwitch::FadeAudio(mixer, SceneSwitch::kSceneVolume, 1.0f);
  // After 0.55 s a one-second fade would only be at -18 dB, so reaching exactly 0 proves the
  // shorter time.
  StepSeconds(0.55f);
  EXPECT_FLOAT_EQ(db(SceneSwitch::kSceneVolume), 0.0f);

  // Half volume is -20 dB, reached in 1 s; values outside 0..1 are clamped.
  SceneSwitch::FadeAudio(mixer, SceneSwitch::kPopupVolume, 0.5f);
  StepSeconds(1.05f);
  EXPECT_FLOAT_EQ(db(SceneSwitch::kPopupVolume), -20.0f);
  // The levels follow -40 + 40 times the volume. Unclamped, 3.0 would give +80 dB; clamped to 1 it
  // gives 0.
  SceneSwitch::FadeAudio(mixer, SceneSwitch::kPopupVolume, 3.0f);
  StepSeconds(1.05f);
  EXPECT_FLOAT_EQ(db(SceneSwitch::kPopupVolume), 0.0f);
}

TEST_F(SceneSwitchTest, ANewFadeOfAParameterReplacesTheRunningOne) {
  auto mixer = SceneSwitch::CreateAudioMixer();
  SceneSwitch::FadeAudio(mixer, SceneSwitch::kSceneVolume, 0.0f);
  SceneSwitch::FadeAudio(mixer, SceneSwitch::kPopupVolume, 0.0f);
  StepSeconds(0.25f);
  // The first fade has come down to about -10 dB here and has 0.75 s left to run.
  SceneSwitch::FadeAudio(mixer, SceneSwitch::kSceneVolume, 1.0f);
  int running = 0;
  // Both parameters' tweens share the mixer as their key, so the tag with the parameter's name is
  // needed to tell them apart.
  Tween::Iterate(Tween::Key(mixer.get()), [&](const Tween::TweenPtr& t) {
    if (t->HasTag(SceneSwitch::kSceneVolume)) ++running;
  });
  EXPECT_EQ(running, 1);
  float lowest = 0.0f;
  // These 90 frames are 1.5 s, longer than the rest of the replaced fade, so a tween that went on
  // writing would show up in the lowest level.
  for (int i = 0; i < 90; ++i) {
    Step(1);
    float v = 0.0f;
    mixer->GetFloat(SceneSwitch::kSceneVolume, v);
    lowest = std::min(lowest, v);
  }
  // Both start at values other than the expected ones, so a failed read cannot pass.
  float scene = -1.0f, popup = 0.0f;
  mixer->GetFloat(SceneSwitch::kSceneVolume, scene);
  mixer->GetFloat(SceneSwitch::kPopupVolume, popup);
  EXPECT_FLOAT_EQ(scene, 0.0f);
  EXPECT_GT(lowest, -15.0f);           // it never went on down after the new fade
  EXPECT_FLOAT_EQ(popup, -40.0f);      // the other parameter's fade ran on
}

TEST_F(SceneSwitchTest, AMixerWithoutTheParameterIsLeftAlone) {
  auto mixer = Engine::AudioMixer::Create("bare");
  SceneSwitch::FadeAudio(mixer, SceneSwitch::kSceneVolume, 0.0f);
  // A null mixer must be accepted as well: the call has nothing to fade and simply returns.
  SceneSwitch::FadeAudio(nullptr, SceneSwitch::kSceneVolume, 0.0f);
  int running = 0;
  Tween::Iterate(Tween::Key(mixer.get()), [&](const Tween::TweenPtr&) { ++running; });
  EXPECT_EQ(running, 0);
  EXPECT_FALSE(mixer->HasParameter(SceneSwitch::kSceneVolume));
}

// ---- popups ---------------------------------------------------------------------------

TEST_F(SceneSwitchTest, APopupOpensAndClosesWithItsAudioGroup) {
  ASSERT_TRUE(LoadBook(WriteBook("popup", BookRoot())));
  Scene* popup = SceneById(7);
  ASSERT_TRUE(popup->popup);
  // The page is opened first so that the popup has a scene beneath it.
  RunSwitch(SceneById(1), SceneById(3));
  StepSeconds(1.0f);
  // The popup group starts silent, as after a popup closed.
  SceneSwitch::FadeAudio(player_->setup.audioMixer, SceneSwitch::kPopupVolume, 0.0f);
  StepSeconds(1.1f);
  Events().clear();

  bool shown = false;
  switch_->ShowPopup(popup, [] { Record("middle"); }, [&] {
    Record("complete");
    shown = true;
  });
  ASSERT_TRUE(StepUntil([&] { return shown; }));
  ExpectOrder({"reset:7", "popup-prepare:7", "awake:7", "middle", "start:7", "popup-start:7", "complete"});
  EXPECT_TRUE(popup->gameObject()->activeSelf());
  EXPECT_TRUE(SceneById(3)->gameObject()->activeSelf());  // the page stays beneath
  StepSeconds(1.1f);
  EXPECT_FLOAT_EQ(Db(SceneSwitch::kPopupVolume), 0.0f);
  // Opening a popup swaps the two groups: its own rises to full while the scene's goes silent.
  // Closing it swaps them back.
  EXPECT_FLOAT_EQ(Db(SceneSwitch::kSceneVolume), -40.0f);

  Events().clear();
  bool hidden = false;
  switch_->HidePopup(popup, [] { Record("middle"); }, [&] {
    Record("complete");
    hidden = true;
  });
  ASSERT_TRUE(StepUntil([&] { return hidden; }));
  // Without a fade the middle comes before the popup stops; a fullscreen popup has these two the
  // other way round.
  ExpectOrder({"middle", "popup-stop:7", "complete"});
  EXPECT_FALSE(popup->gameObject()->activeSelf());
  StepSeconds(1.1f);
  EXPECT_FLOAT_EQ(Db(SceneSwitch::kPopupVolume), -40.0f);
  EXPECT_FLOAT_EQ(Db(SceneSwitch::kSceneVolume), 0.0f);
  EXPECT_EQ(Count("complete"), 1);
}

TEST_F(SceneSwitchTest, AFullscreenPopupFadesThroughBlack) {
  InstallRecordingFade();
  ASSERT_TRUE(LoadBook(WriteBook("fullscreen", BookRoot())));
  Scene* popup = SceneById(8);
  ASSERT_TRUE(popup->fullscreen);
  RunSwitch(SceneById(1), SceneById(3));
  Events().clear();

  bool shown = false;
  switch_->ShowPopup(popup, [] { Record("middle"); }, [&] {
    Record("complete");
    shown = true;
  });
  ASSERT_TRUE(StepUntil([&] { return shown; }));
  // The popup is prepared only once the screen is black, so its arrival is not seen.
  ExpectOrder({"pre", "pre-done", "popup-prepare:8", "awake:8", "middle", "process", "post", "popup-start:8",
               "complete"});

  Events().clear();
  bool hidden = false;
  switch_->HidePopup(popup, [] { Record("middle"); }, [&] {
    Record("complete");
    hidden = true;
  });
  ASSERT_TRUE(StepUntil([&] { return hidden; }));
  // Closing also waits for black: the popup stops under the overlay, and only then does the fade
  // back begin.
  ExpectOrder({"pre", "pre-done", "popup-stop:8", "middle", "process", "post", "complete"});
  EXPECT_FALSE(popup->gameObject()->activeSelf());
}

TEST_F(SceneSwitchTest, ASceneWithoutAPopupBehaviourIsNotShown) {
  ASSERT_TRUE(LoadBook(WriteBook("nopopup", BookRoot())));
  Events().clear();
  // One counter serves both callbacks, as neither may be called. A caller gets no completion for a
  // scene that cannot be shown as a popup.
  int calls = 0;
  switch_->ShowPopup(SceneById(4), [&] { ++calls; }, [&] { ++calls; });
  StepSeconds(1.0f);
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(Events().empty());
  EXPECT_FALSE(SceneById(4)->gameObject()->activeSelf());
}

// ---- the fade ---------------------------------------------------------------------------

TEST_F(SceneSwitchTest, TheFadeGoesToBlackInHalfASecondAndBackWhileTheCallerGoesOn) {
  auto* fade = switch_->GetEffect<ScreenFadeEffect>();
  bool covered = false;
  fade->PreProcess([&] { covered = true; });
  ASSERT_TRUE(fade->go);
  EXPECT_FLOAT_EQ(fade->image->color().a, 0.0f);
  EXPECT_EQ(fade->go->name(), "ScreenFade");
  // The checks at 0.45 s and 0.55 s enclose the half second that the fade to black takes.
  StepSeconds(0.45f);
  EXPECT_FALSE(covered);
  StepSeconds(0.1f);
  EXPECT_TRUE(covered);
  EXPECT_FLOAT_EQ(fade->image->color().a, 1.0f);

  bool uncovered = false;
  fade->PostProcess([&] { uncovered = true; });
  EXPECT_TRUE(uncovered);  // at the start of the fade back
  ASSERT_TRUE(fade->go);
  StepSeconds(0.25f);
  EXPECT_NEAR(fade->image->color().a, 0.5f, 0.05f);
  StepSeconds(0.3f);
  EXPECT_FALSE(fade->go);
  EXPECT_FALSE(fade->image);
}

TEST_F(SceneSwitchTest, ASecondFadeDuringTheFadeBackStartsFromAFreshOverlay) {
  auto* fade = switch_->GetEffect<ScreenFadeEffect>();
  fade->PreProcess({});
  StepSeconds(0.55f);
  fade->PostProcess({});
  StepSeconds(0.2f);
  // A reference, not a bare pointer, so that it can still be asked after the object is destroyed.
  Engine::Ref<Engine::GameObject> first = fade->go;
  int covered = 0;
  fade->PreProcess([&] { ++covered; });
  ASSERT_TRUE(fade->go);
  // The new fade must not take over the half-clear overlay, which stands near 0.6 after 0.2 s of
  // fading back; it starts again from fully clear.
  EXPECT_NE(fade->go.Get(), first.Get());
  EXPECT_FLOAT_EQ(fade->image->color().a, 0.0f);
  Step(1);
  EXPECT_FALSE(first);  // the old overlay was destroyed
  StepSeconds(0.6f);
  EXPECT_EQ(covered, 1);
  ASSERT_TRUE(fade->image);
  EXPECT_FLOAT_EQ(fade->image->color().a, 1.0f);  // the stopped fade back no longer writes
}

}  // namespace
