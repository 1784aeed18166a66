/*
 * Checks how a KaraokeAction drives the audio and karaoke components of its target node, and which
 * of its relations fire on start, completion and stop. A test first sets the clip lengths with
 * Clips, then has Page build and show scene 100, fetches actions by id and moves time on with
 * Step. Results show up in the state of the two components and in the probes' journal. Take
 * returns that journal and empties it, so each expectation covers only what happened since the
 * previous Take.
 */
#include "player/actions/KaraokeAction.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "player/components/AudioComponent.h"
#include "player/components/KaraokeComponent.h"
#include "tests/player/components/NarrationFixture.h"

using namespace narration;
using ZozuVeradi::Actions::KaraokeAction;
using ZozuVeradi::Components::AudioComponent;
using ZozuVeradi::Components::KaraokeComponent;
using HighlightType = KaraokeComponent::HighlightType;
using Journal = std::vector<std::string>;

namespace {

// The two timings meet at 0.25 and end at 0.5, so they span the whole of a 0.5 s clip but only the
// first half of a 1.0 s one. The voice key has to match a name passed to Clips.
Value Text(int id, const char* voice) {
    return NodeTable(id, Table({"audio", Table({"key", voice}), "karaoke",
                                Table({"timings", Value::List({Table({"from", 0.0f, "to", 0.25f}),
                                                               Table({"from", 0.25f, "to", 0.5f})})})}));
}

class KaraokeActionTest : public NarrationActionTest {
protected:
    // Scene 100: texts 10 and 11, node 12 with narration but no karaoke, probes 2 to 4.
    Scene* Page(std::initializer_list<Value> actions) {
        Value list = Value::List(actions);
        // These are the targets of WithExits: probe 2 reports the start, 3 the completion and 4
        // the stop. Other probes, such as 6, must be passed in by the test.
        for (int id : {2, 3, 4}) list.AsList()->push_back(Probe(id));
        Build({Value::Map({"id", 100, "type", "scene2d", "actions", list, "nodes",
                           Value::List({Text(10, "voice"), Text(11, "other"),
                                        NodeTable(12, Table({"audio", Table({"key", "voice"})}))})})});
        Scene* s = SceneOf(100);
        // Fatal gtest assertions need a function returning void, so a missing scene is handed back
        // as null and each test asserts on it before going on.
        if (s) Show(s);
        return s;
    }
    // The node is dereferenced unchecked, so pass only ids that Page builds: 10, 11 or 12.
    AudioComponent* AudioOf(int node) const { return NodeOf(node)->Get<ZozuVeradi::Components::AudioComponent>(); }
    KaraokeComponent* KaraokeOf(int node) const { return NodeOf(node)->Get<ZozuVeradi::Components::KaraokeComponent>(); }
};

}  // namespace

TEST_F(KaraokeActionTest, HighlightTypeFromData) {
    Clips({{"voice", 0.5f}, {"other", 0.5f}});
    Scene* s = Page({Action("Karaoke", 1, {}, {"highlight_type", "word"}), Action("Karaoke", 5, {}, {"highlight_type", "fill"}),
                     Action("Karaoke", 6), Action("Karaoke", 7, {}, {"highlight_type", "Word"})});
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(Get<KaraokeAction>(1)->highlightType, HighlightType::Word);
    // Only the exact lower-case "word" selects Word. Action 6 has no value and action 7 differs in
    // case, and both end up as Fill.
    for (int id : {5, 6, 7}) EXPECT_EQ(Get<KaraokeAction>(id)->highlightType, HighlightType::Fill) << id;
}

TEST_F(KaraokeActionTest, NarratesOnceAndCompletesWhenTheNarrationEnds) {
    Clips({{"voice", 0.5f}, {"other", 0.5f}});
    Scene* s = Page({WithExits("Karaoke", 1, {"object", 10, "highlight_type", "word"})});
    ASSERT_NE(s, nullptr);
    KaraokeAction* k = Get<KaraokeAction>(1);
    KaraokeComponent* text = KaraokeOf(10);
    k->Start();
    EXPECT_EQ(Take(), (Journal{"start 2"}));
    EXPECT_TRUE(k->playing);
    EXPECT_TRUE(AudioOf(10)->IsPlaying());
    EXPECT_FALSE(AudioOf(10)->audioSource->loop());
    EXPECT_EQ(text->highlightType, HighlightType::Word);
    ASSERT_TRUE(text->onComplete);
    Step(10);
    EXPECT_TRUE(text->currentItem);
    EXPECT_TRUE(Take().empty());
    // With the 10 steps above this makes 40, enough to run past the end of the 0.5 s clip.
    Step(30);
    EXPECT_EQ(Take(), (Journal{"start 3"}));
    EXPECT_FALSE(k->playing);
    // More time after the end must not fire the completion a second time.
    Step(30);
    EXPECT_TRUE(Take().empty());
}

TEST_F(KaraokeActionTest, StartingAnotherKaraokeStopsTheFirstWithoutExits) {
    Clips({{"voice", 1.0f}, {"other", 1.0f}});
    Scene* s = Page({WithExits("Karaoke", 1, {"object", 10}),
                     Action("Karaoke", 5, {Rel(6, "Start", "Complete")}, {"object", 11}), Probe(6)});
    ASSERT_NE(s, nullptr);
    KaraokeAction* first = Get<KaraokeAction>(1);
    KaraokeAction* second = Get<KaraokeAction>(5);
    first->Start();
    Step(10);
    Take();
    second->Start();
    EXPECT_FALSE(first->playing);
    EXPECT_FALSE(AudioOf(10)->IsPlaying());
    EXPECT_FALSE(KaraokeOf(10)->onComplete);
    EXPECT_TRUE(second->playing);
    EXPECT_TRUE(AudioOf(11)->IsPlaying());
    Step(70);
    // Neither "start 3" nor "start 4" appears: the replaced action fires no exit, at the switch or
    // later.
    EXPECT_EQ(Take(), (Journal{"start 6"}));
}

TEST_F(KaraokeActionTest, TagOffHoldsTheNarrationUntilSwitchedOn) {
    Clips({{"voice", 0.5f}, {"other", 0.5f}});
    Scene* s = Page({WithExits("Karaoke", 1, {"object", 10, "tag", "narration"})});
    ASSERT_NE(s, nullptr);
    KaraokeAction* k = Get<KaraokeAction>(1);
    audio->Set("narration", false);
    k->Start();
    // The start relation fires even though the tag holds the audio back.
    EXPECT_EQ(Take(), (Journal{"start 2"}));
    EXPECT_TRUE(AudioOf(10)->IsPaused());
    Step(60);
    EXPECT_FLOAT_EQ(AudioOf(10)->time, 0.0f);
    EXPECT_FALSE(KaraokeOf(10)->currentItem);
    EXPECT_TRUE(Take().empty());

    audio->Set("narration", true);
    EXPECT_FALSE(AudioOf(10)->IsPaused());
    Step(10);
    EXPECT_TRUE(KaraokeOf(10)->currentItem);
    audio->Set("narration", false);  // and off again mid-way
    const float clock = AudioOf(10)->time;
    Step(30);
    EXPECT_FLOAT_EQ(AudioOf(10)->time, clock);
    audio->Set("narration", true);
    Step(40);
    // Only unpaused steps count: 10 before the second hold and 40 after it. The 30 in between left
    // the clock unchanged.
    EXPECT_EQ(Take(), (Journal{"start 3"}));
}

TEST_F(KaraokeActionTest, ScenePauseHoldsItAndResumeWaitsForTheTag) {
    Clips({{"voice", 0.5f}, {"other", 0.5f}});
    Scene* s = Page({WithExits("Karaoke", 1, {"object", 10, "tag", "narration"})});
    ASSERT_NE(s, nullptr);
    KaraokeAction* k = Get<KaraokeAction>(1);
    k->Start();
    Step(6);
    s->SetIsPaused(true);
    EXPECT_TRUE(AudioOf(10)->IsPaused());
    // Two holds now overlap, the scene's pause and the tag. Lifting the scene's pause alone must
    // not resume the audio.
    audio->Set("narration", false);
    s->SetIsPaused(false);
    EXPECT_TRUE(AudioOf(10)->IsPaused());  // the tag still holds it
    Step(40);
    EXPECT_EQ(Take(), (Journal{"start 2"}));
    // The tag alone resumes, whatever the scene says.
    s->SetIsPaused(true);
    audio->Set("narration", true);
    EXPECT_FALSE(AudioOf(10)->IsPaused());
    s->SetIsPaused(false);
    Step(40);
    EXPECT_EQ(Take(), (Journal{"start 3"}));
}

TEST_F(KaraokeActionTest, StartedWhileTheSceneIsPausedWaits) {
    Clips({{"voice", 0.5f}, {"other", 0.5f}});
    Scene* s = Page({WithExits("Karaoke", 1, {"object", 10})});
    ASSERT_NE(s, nullptr);
    s->SetIsPaused(true);
    Get<KaraokeAction>(1)->Start();
    EXPECT_TRUE(AudioOf(10)->IsPaused());
    // 60 steps would outlast the clip if it were running, so the lone "start 2" shows that the
    // pause held it.
    Step(60);
    EXPECT_EQ(Take(), (Journal{"start 2"}));
    s->SetIsPaused(false);
    Step(40);
    EXPECT_EQ(Take(), (Journal{"start 3"}));
}

TEST_F(KaraokeActionTest, StopEndsTheNarrationWithStopAndNoCompletion) {
    Clips({{"voice", 0.5f}, {"other", 0.5f}});
    Scene* s = Page({WithExits("Karaoke", 1, {"object", 10})});
    ASSERT_NE(s, nullptr);
    KaraokeAction* k = Get<KaraokeAction>(1);
    k->Start();
    Step(6);
    // Unlike being replaced by another karaoke, an explicit stop fires the stop relation, and it
    // also rewinds the clock to 0.
    k->InvokeMethod("Stop");
    EXPECT_EQ(Take(), (Journal{"start 2", "start 4"}));
    EXPECT_FALSE(k->playing);
    EXPECT_FALSE(AudioOf(10)->IsPlaying());
    EXPECT_FLOAT_EQ(AudioOf(10)->time, 0.0f);
    Step(60);
    EXPECT_TRUE(Take().empty());
}

TEST_F(KaraokeActionTest, TargetWithoutBothComponentsOnlyStarts) {
    Clips({{"voice", 0.5f}, {"other", 0.5f}});
    // Node 12 has audio but no karaoke, and 999 names no node. Either way the start relation
    // fires, but nothing plays and no completion follows.
    Scene* s = Page({WithExits("Karaoke", 1, {"object", 12}), WithExits("Karaoke", 5, {"object", 999})});
    ASSERT_NE(s, nullptr);
    for (int id : {1, 5}) {
        Get<KaraokeAction>(id)->Start();
        EXPECT_EQ(Take(), (Journal{"start 2"})) << id;
        EXPECT_FALSE(Get<KaraokeAction>(id)->playing);
    }
    EXPECT_FALSE(AudioOf(12)->IsPlaying());
    Step(60);
    EXPECT_TRUE(Take().empty());
}

TEST_F(KaraokeActionTest, ResetEndsTheNarrationSilently) {
    Clips({{"voice", 0.5f}, {"other", 0.5f}});
    Scene* s = Page({WithExits("Karaoke", 1, {"object", 10})});
    ASSERT_NE(s, nullptr);
    Get<KaraokeAction>(1)->Start();
    Step(6);
    Take();
    // Stopping the scene ends the narration without the "start 4" that the action's own Stop
    // gives.
    s->StopPlaying();
    EXPECT_FALSE(AudioOf(10)->IsPlaying());
    Step(60);
    EXPECT_TRUE(Take().empty());
}
