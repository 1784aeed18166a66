/*
 * Checks a tap action on a mesh node: the order of its exits, the bounce, the floating text, the
 * sound and the keys it reads. There are two ways in. TapAt and Play send scripted input through
 * the event system, so listeners and the press exit take part, while a direct call of Tap skips
 * both and supplies the hit point. Probes note their starts in a journal that Take drains. SetUp
 * has to provide the pointer, the audio manager and the random seed before a page is built,
 * because building a page also starts its action.
 */
#include "player/actions/TapAction.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Transform.h"
#include "engine/input/EventSystem.h"
#include "engine/input/ScriptedInput.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Screen.h"
#include "engine/text/Font.h"
#include "engine/text/TextMesh.h"
#include "foundation/tween/Tween.h"
#include "player/audio/AudioManager.h"
#include "player/PhysicsRaycaster2D.h"
#include "tests/player/actions/ActionPageFixture.h"
#include "tests/player/PlayerTestAccess.h"

using namespace actionpage;
using Engine::Vector2;
using Engine::Vector3;
using ZozuVeradi::Actions::TapAction;

namespace {

// Tap action 1 on node 10; "MouseDown" starts probe 2, "Start" probe 3, "Complete" probe 4.
Value TapTable(std::initializer_list<Value> extra = {}) {
    // The extras are merged over these defaults, so a test can replace a key such as "objects" as
    // well as add new ones.
    return With(Value::Map({"type", "TapTween", "id", 1, "autostart", true, "objects", Value::List({10}), "relations",
                          Value::List({Rel(2, "Start", "MouseDown"), Rel(3, "Start", "Start"), Rel(4, "Start", "Complete")})}), extra);
}

class TapActionTest : public ActionPageTest {
protected:
    void SetUp() override {
        ActionPageTest::SetUp();
        // The audio system is opened first, and the manager gets its player before Initialize, so
        // the manager is complete by the time an action may ask it for a sound.
        Engine::AudioSystem::Open(Engine::AudioSystem::Backend::Memory);
        EnablePointer();
        audio = playerObject->AddComponent<ZozuVeradi::AudioManager>();
        audio->player = player;
        ZozuVeradi::PlayerTestAccess::SetAudioManager(*player, audio);
        audio->Initialize();
        // The floating text draws random numbers for its start and flight; a fixed seed makes them
        // the same in each run.
        TapAction::Seed(7);
    }


    // A page with a camera looking at a 4 x 4 quad (node 10, scale 2) and the given actions,
    // shown and started.
    Scene* Page(std::initializer_list<Value> actions, const char* type = "scene2d") {
        Value camera = NodeTable(100, Table({"camera", Table({})}), {"position", Vector3(0, 0, -20)});
        Value quad = NodeTable(10, Table({"mesh", QuadMesh(4, 4)}), {"name", "crab", "scale", Vector3(2, 2, 2)});
        Value scene = SceneTable(1, type, {camera, quad}, {"actions", Value::List(actions)});
        Build({scene});
        Scene* s = project->scenes.at(0).Get();
        Show(s);
        s->StartPlaying();
        Frame();  // sorting orders are handed out late in the frame
        // Clearing after the extra frame drops what the build and start have logged, so a test's
        // first Take holds just its own events.
        journal.clear();
        return s;
    }

    Scene* TapPage(std::initializer_list<Value> extra = {}) {
        return Page({TapTable(extra), Probe(2), Probe(3), Probe(4)});
    }

    // Gives null when the id belongs to another type of action, such as a probe.
    TapAction* Action(int id = 1) { return dynamic_cast<TapAction*>(project->GetAction(id).get()); }
    Node* N(int id) { return project->GetNode(id); }

    // Runs a script of input events to its end, plus one frame.
    void Play(Engine::ScriptedInput& script) {
        script.Start();
        // A script whose last event is in frame 1 runs three frames: 0, 1 and one more for effects
        // that follow the release.
        for (int i = 0; i <= script.lastFrame() + 1; ++i) Frame();
    }

    // Press at the screen centre (on the quad), release `offset` pixels away a frame later.
    void TapAt(Vector2 offset = {0, 0}) {
        Engine::ScriptedInput s;
        s.Press(0, centre).Release(1, centre + offset);
        Play(s);
    }

    // Children of the scene object with this name.
    std::vector<Engine::GameObject*> Made(Scene* s, const std::string& name) {
        std::vector<Engine::GameObject*> out;
        // Looks at direct children of the scene only, so the outline objects below a floating text
        // are not found here.
        for (Engine::Transform* t : s->transform()->children())
            if (t->gameObject()->name() == name) out.push_back(t->gameObject());
        return out;
    }

    const Vector2 centre{512, 384};
    ZozuVeradi::AudioManager* audio = nullptr;
};

}  // namespace

TEST_F(TapActionTest, ScriptedTapFiresInOrderAndBouncesBackExactly) {
    TapPage({"animate", true, "time", 0.25f});
    Node* crab = N(10);
    // Pointer down and click listen on the node's mesh; each needs the collider once.
    EXPECT_EQ(crab->Get<ZozuVeradi::Components::MeshComponent>()->ColliderReferenceCount(), 2);
    EXPECT_TRUE(Action()->eventAssigned);

    Engine::ScriptedInput s;
    s.Press(0, centre).Release(1, centre);
    s.Start();
    Frame();
    EXPECT_EQ(Take(), (std::vector<std::string>{"start 2"}));
    Frame();
    EXPECT_EQ(Take(), (std::vector<std::string>{"start 3"}));

    // Both extremes start at the node's resting scale of 2, so they change only if the bounce
    // really goes below or above it.
    float minX = 2, maxY = 2;
    for (int i = 0; i < 40; ++i) {
        Frame();
        const Vector3 sc = crab->transform()->localScale();
        minX = std::min(minX, sc.x);
        maxY = std::max(maxY, sc.y);
        EXPECT_EQ(sc.z, 2.0f);
    }
    // The bounce is relative to the node's own scale: the width shrinks to 2 * 0.9 = 1.8 and the
    // height grows to 2 * 1.1 = 2.2, while z is left alone.
    EXPECT_NEAR(minX, 1.8f, 1e-5f);
    EXPECT_NEAR(maxY, 2.2f, 1e-5f);
    EXPECT_EQ(Take(), (std::vector<std::string>{"start 4"}));
    const Vector3 rest = crab->transform()->localScale();
    // Compared exactly, not within a tolerance: the end of a bounce must put back the stored
    // scale, or rounding errors would add up over many taps.
    EXPECT_EQ(rest.x, 2.0f);
    EXPECT_EQ(rest.y, 2.0f);
    EXPECT_EQ(rest.z, 2.0f);
}

TEST_F(TapActionTest, SecondTapDuringTheBounceDoesNothing) {
    TapPage({"animate", true, "time", 0.5f});
    TapAt();
    EXPECT_EQ(Take(), (std::vector<std::string>{"start 2", "start 3"}));
    // Still bouncing: the press is reported, the tap is refused.
    TapAt();
    // The press exit does not depend on whether the tap is accepted, so probe 2 runs even though
    // the bounce refuses the rest.
    EXPECT_EQ(Take(), (std::vector<std::string>{"start 2"}));
    for (int i = 0; i < 60; ++i) Frame();
    EXPECT_EQ(Take(), (std::vector<std::string>{"start 4"}));
    // Once it has ended the node takes taps again.
    TapAt();
    EXPECT_EQ(Take(), (std::vector<std::string>{"start 2", "start 3"}));
}

TEST_F(TapActionTest, SceneStopMidBounceRestoresTheScaleAndReleasesTheNode) {
    Scene* s = TapPage({"animate", true, "time", 0.5f});
    Node* crab = N(10);
    TapAt();
    for (int i = 0; i < 10; ++i) Frame();
    // Makes sure the bounce is well under way; otherwise the restored scale below would prove
    // nothing.
    ASSERT_LT(crab->transform()->localScale().x, 1.99f);
    s->StopPlaying();
    const Vector3 rest = crab->transform()->localScale();
    EXPECT_EQ(rest.x, 2.0f);
    EXPECT_EQ(rest.y, 2.0f);
    EXPECT_EQ(rest.z, 2.0f);
    // Stopping gives back both uses of the collider, one for the press listener and one for the
    // click listener.
    EXPECT_EQ(crab->Get<ZozuVeradi::Components::MeshComponent>()->ColliderReferenceCount(), 0);
    EXPECT_FALSE(Action()->eventAssigned);
    for (int i = 0; i < 60; ++i) Frame();
    // A stopped bounce never completes.
    EXPECT_EQ(Take(), (std::vector<std::string>{"start 2", "start 3"}));
}

TEST_F(TapActionTest, WithoutAUsableTargetNoListenerIsAssigned) {
    // The camera node has no mesh and 999 names no node: nothing to listen on.
    Page({TapTable({"objects", Value::List({100, 999})}), Probe(2), Probe(3), Probe(4)});
    EXPECT_FALSE(Action()->eventAssigned);
    // The pointer still hits the quad of node 10, but that node is not among the objects, so not
    // even the press exit fires.
    TapAt();
    EXPECT_TRUE(Take().empty());
}

TEST_F(TapActionTest, ReleaseNearerThanTwentyFivePixelsIsATap) {
    struct Case {
        Vector2 offset;
        bool tap;
    };
    TapPage();
    // The straight distance counts and must be under 25: (17, 17) is about 24.04 and passes, (18,
    // 18) is about 25.46 and fails, and exactly 25 fails. One page serves all the cases because a
    // tap without a bounce is over at once.
    for (const Case& c : {Case{{24, 0}, true}, Case{{25, 0}, false}, Case{{0, -24}, true}, Case{{17, 17}, true},
                          Case{{18, 18}, false}}) {
        TapAt(c.offset);
        std::vector<std::string> expected{"start 2"};
        // Without "animate" both exits fire at once.
        if (c.tap) expected.insert(expected.end(), {"start 3", "start 4"});
        EXPECT_EQ(Take(), expected) << c.offset.x << ", " << c.offset.y;
    }
}

// Moving 15 pixels away turns the press into a drag, and coming back does not undo that. TapAt can
// release 24 pixels away and still tap because it sends no move in between.
TEST_F(TapActionTest, DragIsNeverATap) {
    TapPage();
    Engine::ScriptedInput s;
    // Out past the drag threshold and back: the release is 2 pixels from the press.
    s.Press(0, centre).Move(1, centre + Vector2(15, 0)).Move(2, centre + Vector2(2, 0)).Release(3, centre + Vector2(2, 0));
    Play(s);
    EXPECT_EQ(Take(), (std::vector<std::string>{"start 2"}));
}

TEST_F(TapActionTest, PausedSceneTakesNoTap) {
    Scene* s = TapPage({"animate", true, "time", 0.25f, "text", "Hi"});
    s->SetIsPaused(true);
    TapAt();
    // A pause holds back the tap with its text and bounce, but the press is still reported.
    EXPECT_EQ(Take(), (std::vector<std::string>{"start 2"}));
    EXPECT_TRUE(Made(s, "tap-text-crab").empty());
    EXPECT_EQ(N(10)->transform()->localScale().x, 2.0f);
    s->SetIsPaused(false);
    TapAt();
    // The bounce has begun by now, so "Complete" is still to come and probe 4 is missing from the
    // list.
    EXPECT_EQ(Take(), (std::vector<std::string>{"start 2", "start 3"}));
}

TEST_F(TapActionTest, StopDisarmsWithoutEndingTheTexts) {
    Scene* s = TapPage({"text", "Hi"});
    TapAt();
    ASSERT_EQ(Made(s, "tap-text-crab").size(), 1u);
    Take();
    // Stop is called by name, the way a relation would do it. It removes the listeners but leaves
    // a text that is already in flight.
    Action()->InvokeMethod("Stop");
    EXPECT_EQ(N(10)->Get<ZozuVeradi::Components::MeshComponent>()->ColliderReferenceCount(), 0);
    EXPECT_EQ(Made(s, "tap-text-crab").size(), 1u);
    TapAt();
    EXPECT_TRUE(Take().empty());
    // Armed again; a second start does not need the collider twice over.
    Action()->Start();
    Action()->Start();
    // Still 2 after two starts, not 4. A doubled count would leave the collider in use after a
    // single stop.
    EXPECT_EQ(N(10)->Get<ZozuVeradi::Components::MeshComponent>()->ColliderReferenceCount(), 2);
    // StopPlaying ends the floating texts too.
    Action()->StopPlaying();
    // A frame runs before the check, so the text need not vanish within the StopPlaying call
    // itself.
    Frame();
    EXPECT_TRUE(Made(s, "tap-text-crab").empty());
    EXPECT_TRUE(Action()->tempObjects.empty());
}

TEST_F(TapActionTest, FloatingTextSizeFollowsTheSceneType) {
    auto tap = [](int id, int node) {
        // These actions have no autostart and no page is shown; the test calls Tap directly, which
        // works without listeners.
        return Value::Map({"type", "TapTween", "id", id, "objects", Value::List({node}), "text", "Yay", "text_size", 10.0f});
    };
    Build({SceneTable(1, "scene2d", {NodeTable(10, Table({"mesh", QuadMesh(1, 1)}), {"name", "crab"})},
                      {"actions", Value::List({tap(1, 10)})}),
           SceneTable(2, "scene3d", {NodeTable(20, Table({"mesh", QuadMesh(1, 1)}), {"name", "gull"})},
                      {"actions", Value::List({tap(5, 20)})})});
    struct Case {
        int action, node, scene;
        const char* text;
        int fontSize;
    };
    // A text size of 10 becomes font size 15 in the 2D scene and 30 in the 3D scene, factors of
    // 1.5 and 3. The texts are looked up in the scene that owns the node, and their names end in
    // the node's name.
    for (const Case& c : {Case{1, 10, 0, "tap-text-crab", 15}, Case{5, 20, 1, "tap-text-gull", 30}}) {
        SCOPED_TRACE(c.text);
        Action(c.action)->Tap(N(c.node), Vector3(1, 2, 0));
        const auto texts = Made(project->scenes.at(static_cast<std::size_t>(c.scene)).Get(), c.text);
        ASSERT_EQ(texts.size(), 1u);
        auto* mesh = texts[0]->GetComponent<Engine::TextMesh>();
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->fontSize(), c.fontSize);
        EXPECT_EQ(mesh->text(), "Yay");
    }
}

TEST_F(TapActionTest, FloatingTextOutlinesFlightAndFade) {
    // The colours are given with alpha 0 and 9, and the font name matches nothing, so the forced
    // opacity and the fallback font below are really put to the test.
    Scene* s = TapPage({"text", "Yay", "stroke_size", 5.0f, "text_color", Engine::Color32(200, 10, 10, 0),
                        "stroke_color", Engine::Color32(0, 0, 0, 9), "font", "NoSuchFont"});
    const Vector3 hit(0, 0, 0);
    Action()->Tap(N(10), hit);
    auto texts = Made(s, "tap-text-crab");
    ASSERT_EQ(texts.size(), 1u);
    Engine::GameObject* go = texts[0];
    EXPECT_EQ(go->layer(), N(10)->gameObject()->layer());
    const Vector3 start = go->transform()->position();
    // The start is scattered by up to 1 unit sideways around the hit point, while the height is
    // always half a unit above it.
    EXPECT_GE(start.x, hit.x - 1.0f);
    EXPECT_LE(start.x, hit.x + 1.0f);
    EXPECT_FLOAT_EQ(start.y, hit.y + 0.5f);

    auto* mesh = go->GetComponent<Engine::TextMesh>();
    ASSERT_NE(mesh, nullptr);
    EXPECT_FLOAT_EQ(mesh->characterSize(), 0.125f);
    EXPECT_EQ(mesh->anchor(), Engine::TextAnchor::MiddleCenter);
    EXPECT_EQ(mesh->alignment(), Engine::TextAlignment::Center);
    // No player font by that name: the built-in font draws it.
    EXPECT_EQ(Action()->font, nullptr);
    EXPECT_EQ(mesh->font(), Engine::Font::Default());
    // Colours are always opaque.
    EXPECT_EQ(Engine::Color32(mesh->color()), Engine::Color32(200, 10, 10, 255));
    // This is the top of the signed 16-bit range, and the outlines use one less, so the text is
    // drawn over its own outline as well as over the page.
    EXPECT_EQ(go->GetComponent<Engine::MeshRenderer>()->sortingOrder(), 32767);

    ASSERT_EQ(go->transform()->childCount(), 8);
    for (int k = 0; k < 8; ++k) {
        Engine::Transform* t = go->transform()->GetChild(k);
        EXPECT_EQ(t->gameObject()->name(), "Outline");
        // The outlines are plain copies without outlines of their own; the nesting ends here.
        EXPECT_EQ(t->childCount(), 0);
        EXPECT_NEAR(t->localPosition().magnitude(), 0.2f, 1e-5f);
        EXPECT_EQ(t->GetComponent<Engine::MeshRenderer>()->sortingOrder(), 32766);
        EXPECT_EQ(Engine::Color32(t->GetComponent<Engine::TextMesh>()->color()), Engine::Color32(0, 0, 0, 255));
    }
    // Child 2 lies straight up, with its whole offset of 0.2 in y. That fits a ring of eight in
    // steps of 45 degrees, where the third one stands at 2 * 45 = 90.
    EXPECT_NEAR(go->transform()->GetChild(2)->localPosition().y, 0.2f, 1e-5f);

    // The flight: grown to 2 and moved away within the drift range.
    for (int i = 0; i < 46; ++i) Frame();
    EXPECT_FLOAT_EQ(go->transform()->localScale().x, 2.0f);
    EXPECT_FLOAT_EQ(go->transform()->localScale().y, 2.0f);
    const Vector3 end = go->transform()->position();
    // The camera looks at the centre: the hit is mid-screen, so the text rises by 2.25..4.25
    // and drifts by at most 3.5 either way.
    EXPECT_GE(end.y - start.y, 2.25f - 1e-4f);
    EXPECT_LE(end.y - start.y, 4.25f + 1e-4f);
    EXPECT_LE(std::fabs(end.x - start.x), 3.5f + 1e-4f);

    // Half way through the fade the outline is gone, the text half transparent.
    for (int i = 0; i < 38; ++i) Frame();
    // Counted from the tap this is frame 46 + 38 = 84. The outline fades twice as fast as the
    // text, so it has reached zero while the text is at one half.
    EXPECT_NEAR(mesh->color().a, 0.5f, 0.03f);
    EXPECT_NEAR(go->transform()->GetChild(0)->GetComponent<Engine::TextMesh>()->color().a, 0.0f, 0.06f);
    // These frames outlast the rest of the fade, after which both the object and the action's own
    // record of it must be gone.
    for (int i = 0; i < 40; ++i) Frame();
    EXPECT_TRUE(Made(s, "tap-text-crab").empty());
    EXPECT_TRUE(Action()->tempObjects.empty());
}

TEST_F(TapActionTest, FlightIsRepeatableFromTheSeed) {
    Scene* s = TapPage({"text", "Yay"});
    std::vector<Vector3> ends;
    for (int round = 0; round < 2; ++round) {
        // Seeding again in each round restarts the random sequence, so both texts get the same
        // start and drift, and the end points can be compared exactly.
        TapAction::Seed(42);
        Action()->Tap(N(10), Vector3(1, 1, 0));
        for (int i = 0; i < 46; ++i) Frame();
        auto texts = Made(s, "tap-text-crab");
        ASSERT_EQ(texts.size(), 1u);
        ends.push_back(texts[0]->transform()->position());
        // The first text has to be removed before the next round, or Made would return two and the
        // size check would fail.
        Action()->StopPlaying();
        Frame();
    }
    EXPECT_EQ(ends[0], ends[1]);
}

TEST_F(TapActionTest, CloneWithoutAClipKeyPlaysNoSound) {
    Scene* s = TapPage({"animate", true, "time", 0.25f, "text", "Hi", "tag", "SoundFX", "volume", 0.5f});
    TapAction* original = Action();
    original->audioClip = Engine::AudioClip::Create("pop", 44100, 1, 44100, false);
    ASSERT_TRUE(original->audioClip);

    original->Tap(N(10), Vector3(0, 0, 0));
    ASSERT_EQ(Made(s, "audio").size(), 1u);
    Engine::AudioSource* source = original->audioSource.Get();
    ASSERT_NE(source, nullptr);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_FLOAT_EQ(source->volume(), 0.5f);
    EXPECT_TRUE(original->audioIsPlaying);
    // The category switch mutes the sound while it plays.
    audio->Set("SoundFX", false);
    // Switching the category acts on a source that is already playing: it is muted, not stopped,
    // and can be heard again when the switch goes back.
    EXPECT_TRUE(source->mute());
    audio->Set("SoundFX", true);
    EXPECT_FALSE(source->mute());
    // Ends the sound and also the bounce begun by this tap. The node has to be free again, since a
    // node that is still bouncing would refuse the clone's tap below.
    original->StopPlaying();
    Frame();
    EXPECT_TRUE(Made(s, "audio").empty());

    auto clone = std::static_pointer_cast<TapAction>(original->Clone());
    ASSERT_NE(clone, nullptr);
    clone->id = 77;
    clone->Prepare();
    EXPECT_TRUE(clone->animate);
    EXPECT_EQ(clone->text, "Hi");
    EXPECT_FLOAT_EQ(clone->volume, 0.5f);
    // A clip put in by hand is no setting: the clone subscribes to its (empty) key only.
    EXPECT_EQ(clone->audioClip, nullptr);

    Node* crab = N(10);
    // The clone was never started, so it has no listeners, but a direct Tap still gives the text
    // and the bounce. Only the sound is missing.
    clone->Tap(crab, Vector3(0, 0, 0));
    EXPECT_TRUE(Made(s, "audio").empty());
    EXPECT_EQ(Made(s, "tap-text-crab").size(), 1u);
    Frame();
    Frame();
    // Two frames are enough to see the width fall below its resting value of 2, which shows that
    // the animate setting works in the clone.
    EXPECT_LT(crab->transform()->localScale().x, 2.0f);
}

TEST_F(TapActionTest, SwitchedOffCategorySuppressesTheSound) {
    Scene* s = TapPage({"tag", "tips"});
    Action()->audioClip = Engine::AudioClip::Create("pop", 4410, 1, 44100, false);
    // The category is off before the tap, so no audio object is made at all, unlike a sound that
    // is muted while it plays.
    audio->Set("tips", false);
    Action()->Tap(N(10), Vector3(0, 0, 0));
    EXPECT_TRUE(Made(s, "audio").empty());
    EXPECT_FALSE(Action()->audioIsPlaying);
    // A suppressed sound must not hold back the exits. Probe 2 is absent because Tap was called
    // directly, without a press.
    EXPECT_EQ(Take(), (std::vector<std::string>{"start 3", "start 4"}));
}

TEST_F(TapActionTest, ReadsItsKeys) {
    // The locale has to be set before the page is built, since the German text is chosen when the
    // keys are read.
    ZozuVeradi::PlayerTestAccess::SetLocale(*player, "de");
    TapPage({"volume", 3, "text", "Hello", "locales", Table({"de", Table({"text", "Hallo"})}), "text_size", 12,
             "scale", Vector2(0.5f, 1.5f)});
    TapAction* a = Action();
    EXPECT_FLOAT_EQ(a->volume, 1.0f);  // an integer is not a volume
    EXPECT_EQ(a->text, "Hallo");
    // Here an integer is accepted and becomes 12.0, whereas the integer 3 given as the volume was
    // ignored and left the default of 1.
    EXPECT_FLOAT_EQ(a->textSize, 12.0f);
    EXPECT_EQ(a->scale, Vector2(0.5f, 1.5f));
    // From here on the keys were not given, so these are the defaults: opaque white text, no
    // outline and no bounce.
    EXPECT_EQ(a->textColor, Engine::Color32(255, 255, 255, 255));
    EXPECT_FLOAT_EQ(a->strokeSize, 0.0f);
    EXPECT_FALSE(a->animate);
}
