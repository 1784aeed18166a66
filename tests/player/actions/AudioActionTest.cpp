/*
 * Exercises an audio action along its three routes: a source of its own under the scene, the audio
 * component of a target node, and a global track that outlives the scene. A test registers its
 * clips, builds and shows scene 100, then calls the action and steps frames. Probes 2, 3 and 4
 * turn the Start, Complete and Stop exits into journal lines, and reading the journal with Take
 * also empties it, so a check sees only what was fired since the last read. The clips have to be
 * registered before the page is built, because showing the page loads its sounds.
 */
#include "player/actions/AudioAction.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Transform.h"
#include "player/audio/GlobalAudio.h"
#include "player/components/AudioComponent.h"
#include "tests/player/components/NarrationFixture.h"
#include "tests/player/PlayerTestAccess.h"

using namespace narration;
using ZozuVeradi::GlobalAudio;
using ZozuVeradi::Actions::AudioAction;
using Journal = std::vector<std::string>;

namespace {

// Ids 2 to 4 are taken by the probes that Page appends, so a test gives its own actions 1 or 5 and
// up.
class AudioActionTest : public NarrationActionTest {
protected:
    // Scene 100 with the given actions, probes 2 to 4, node 10 (with an audio component of
    // `nodeAudio` when given) and node 11 without one; shown with its sounds loaded.
    Scene* Page(std::initializer_list<Value> actions, const Value& nodeAudio = Value(),
                const std::string& type = "scene2d") {
        Value list = Value::List(actions);
        for (int id : {2, 3, 4}) list.AsList()->push_back(Probe(id));
        // Without audio data the node's table has no "audio" key at all, rather than a key holding
        // null.
        Value node = nodeAudio.IsNull() ? NodeTable(10, Table({})) : NodeTable(10, Table({"audio", nodeAudio}));
        Value scene = Value::Map({"id", 100, "type", type, "nodes", Value::List({node, NodeTable(11, Table({}))}),
                                  "actions", list});
        Build({scene});
        Scene* s = SceneOf(100);
        // A fatal ASSERT can only leave a void function, so a missing scene is recorded as a
        // failure and returned as null; callers stop on that null themselves.
        if (!s) {
            ADD_FAILURE() << "no scene";
            return nullptr;
        }
        Show(s);
        return s;
    }

    static Value Sound(const char* key) { return Table({"key", key}); }

    // Null means that no source object of the action's own hangs under the scene, which tests use
    // to prove both that it was never made and that it has gone.
    Engine::Transform* OwnObject(Scene* s) const { return s->transform()->Find("audio"); }
};

}  // namespace

TEST_F(AudioActionTest, OwnSourcePlaysTheClipAndCompletesAtItsEnd) {
    Clips({{"chime", 0.5f}});
    Scene* s = Page({WithExits("Audio", 1, {"audio", Sound("chime"), "tag", "SoundFX"})});
    ASSERT_NE(s, nullptr);
    AudioAction* a = Get<AudioAction>(1);
    ASSERT_NE(a, nullptr);
    ASSERT_TRUE(a->audioClip);
    // The action sets no volume, so the source should get 1 x 0.5 = 0.5 from the volume of its
    // tag.
    audio->SetSoundFXVolume(0.5f);
    a->Start();
    EXPECT_EQ(Take(), (Journal{"start 2"}));
    EXPECT_TRUE(a->playing);
    Engine::Transform* own = OwnObject(s);
    ASSERT_NE(own, nullptr);
    Engine::AudioSource* source = a->audioSource.Get();
    ASSERT_EQ(source, own->gameObject()->GetComponent<Engine::AudioSource>());
    EXPECT_EQ(source->outputAudioMixerGroup(), player->setup.sceneAudioGroup);
    EXPECT_FLOAT_EQ(source->volume(), 0.5f);
    EXPECT_TRUE(source->isPlaying());

    // 20 steps stay inside the 0.5 second clip and 40 go past it; the other tests with this clip
    // count on the same margin.
    Step(20);
    EXPECT_TRUE(a->hwPlaying);
    EXPECT_TRUE(Take().empty());
    Step(20);
    EXPECT_EQ(Take(), (Journal{"start 3"}));
    EXPECT_FALSE(a->playing);
    Step(1);
    EXPECT_EQ(OwnObject(s), nullptr);  // destroyed with the end of the sound
    // Further frames after the end prove that Complete is not fired a second time.
    Step(30);
    EXPECT_TRUE(Take().empty());
}

TEST_F(AudioActionTest, PopupScenesPlayTheOwnSourceThroughThePopupGroup) {
    Clips({{"chime", 0.5f}});
    // Only the scene type differs from the case before: the same route has to pick the mixer group
    // by the kind of scene it plays in.
    Scene* s = Page({WithExits("Audio", 1, {"audio", Sound("chime")})}, Value(), "popup");
    ASSERT_NE(s, nullptr);
    Get<AudioAction>(1)->Start();
    ASSERT_TRUE(Get<AudioAction>(1)->audioSource);
    EXPECT_EQ(Get<AudioAction>(1)->audioSource->outputAudioMixerGroup(), player->setup.popupAudioGroup);
}

TEST_F(AudioActionTest, TargetWithAnAudioComponentPlaysThroughIt) {
    Clips({{"voice", 0.5f}, {"chime", 2.0f}});
    // The action's own clip lasts 2 seconds and the node's 0.5. Completion within 45 steps
    // therefore shows that the node's clip is the one heard.
    Scene* s = Page({WithExits("Audio", 1, {"audio", Sound("chime"), "object", 10, "loop", false})},
                    Table({"key", "voice", "volume", 0.8f}));
    ASSERT_NE(s, nullptr);
    AudioAction* a = Get<AudioAction>(1);
    auto* component = NodeOf(10)->Get<ZozuVeradi::Components::AudioComponent>();
    ASSERT_TRUE(a && component);
    // The action has no volume of its own in the data; after the reset it reports the 0.8 of the
    // node's component.
    a->ResetAction();
    EXPECT_FLOAT_EQ(a->Volume(), 0.8f);
    a->Start();
    EXPECT_EQ(Take(), (Journal{"start 2"}));
    EXPECT_EQ(a->audioNode.Get(), NodeOf(10));
    EXPECT_TRUE(component->IsPlaying());
    EXPECT_EQ(OwnObject(s), nullptr);
    EXPECT_FLOAT_EQ(component->audioSource->volume(), 0.8f);
    Step(45);
    EXPECT_EQ(Take(), (Journal{"start 3"}));
    EXPECT_FALSE(component->IsPlaying());
}

TEST_F(AudioActionTest, NothingToPlayStartsAndCompletesAtOnce) {
    Clips({{"chime", 0.5f}});
    // Two ways of having no clip: a key that no clip answers to, and no audio data at all. Both
    // must still fire Complete inside Start, or whatever waits for the sound would hang.
    Scene* s = Page({WithExits("Audio", 1, {"audio", Sound("not-in-the-book")}), WithExits("Audio", 5)});
    ASSERT_NE(s, nullptr);
    Get<AudioAction>(1)->Start();
    EXPECT_EQ(Take(), (Journal{"start 2", "start 3"}));
    Get<AudioAction>(5)->Start();
    EXPECT_EQ(Take(), (Journal{"start 2", "start 3"}));
}

TEST_F(AudioActionTest, TagSwitchedOffStartsPausedAndPlaysFromTheStartWhenSwitchedOn) {
    Clips({{"chime", 0.5f}});
    Scene* s = Page({WithExits("Audio", 1, {"audio", Sound("chime"), "tag", "narration"})});
    ASSERT_NE(s, nullptr);
    AudioAction* a = Get<AudioAction>(1);
    // Switched off before the start: Start still fires its exit and creates the source, but holds
    // it at position 0.
    audio->Set("narration", false);
    a->Start();
    EXPECT_EQ(Take(), (Journal{"start 2"}));
    EXPECT_TRUE(a->paused);
    EXPECT_FALSE(a->audioSource->isPlaying());
    // Longer than the clip, so a sound that ran on silently would have completed by now.
    Step(60);
    EXPECT_TRUE(Take().empty());
    EXPECT_NEAR(a->audioSource->time(), 0.0f, 1e-3f);

    audio->Set("music", true);  // another tag changes nothing
    EXPECT_TRUE(a->paused);
    audio->Set("narration", true);
    EXPECT_FALSE(a->paused);
    EXPECT_TRUE(a->audioSource->isPlaying());
    // The count begins anew here: had the 60 held steps been counted, the first 20 would already
    // bring the Complete.
    Step(20);
    EXPECT_TRUE(Take().empty());
    Step(20);
    EXPECT_EQ(Take(), (Journal{"start 3"}));
}

// Two holds apply at once, the tag and the scene, and the sound may run only when both are lifted.
TEST_F(AudioActionTest, TagSwitchedOnWhileTheSceneIsPausedWaitsForTheScene) {
    Clips({{"chime", 0.5f}});
    Scene* s = Page({WithExits("Audio", 1, {"audio", Sound("chime"), "tag", "narration"})});
    ASSERT_NE(s, nullptr);
    AudioAction* a = Get<AudioAction>(1);
    audio->Set("narration", false);
    a->Start();
    s->SetIsPaused(true);
    // Switching the tag on lifts one hold only; the sound must not slip through while the scene is
    // still paused.
    audio->Set("narration", true);
    EXPECT_TRUE(a->paused);
    EXPECT_FALSE(a->audioSource->isPlaying());
    Step(40);
    EXPECT_EQ(Take(), (Journal{"start 2"}));
    s->SetIsPaused(false);
    EXPECT_FALSE(a->paused);
    EXPECT_TRUE(a->audioSource->isPlaying());
    Step(40);
    EXPECT_EQ(Take(), (Journal{"start 3"}));
}

TEST_F(AudioActionTest, ScenePauseHoldsTheSound) {
    Clips({{"chime", 0.5f}});
    Scene* s = Page({WithExits("Audio", 1, {"audio", Sound("chime")})});
    ASSERT_NE(s, nullptr);
    AudioAction* a = Get<AudioAction>(1);
    s->SetIsPaused(true);
    a->Start();  // started while paused: waits
    EXPECT_TRUE(a->paused);
    Step(60);
    EXPECT_EQ(Take(), (Journal{"start 2"}));
    s->SetIsPaused(false);
    // 10 steps now and 30 after the second pause make the 40 that pass the end of the clip, so the
    // sound must resume from its held position.
    Step(10);
    s->SetIsPaused(true);
    const float position = a->audioSource->time();
    Step(60);
    EXPECT_FLOAT_EQ(a->audioSource->time(), position);
    EXPECT_TRUE(Take().empty());
    s->SetIsPaused(false);
    Step(30);
    EXPECT_EQ(Take(), (Journal{"start 3"}));
}

TEST_F(AudioActionTest, StartingASingletonStopsTheOtherSingletons) {
    Clips({{"chime", 2.0f}});
    // Action 5 reports its start to probe 6 instead of probe 2, which keeps it apart from the
    // exits of action 1 in the journal.
    Scene* s = Page({WithExits("Audio", 1, {"audio", Sound("chime"), "singleton", true}),
                     Action("Audio", 5, {Rel(6, "Start", "Start")}, {"audio", Sound("chime"), "singleton", true}),
                     Action("Audio", 7, {}, {"audio", Sound("chime")}), Probe(6)});
    ASSERT_NE(s, nullptr);
    AudioAction* first = Get<AudioAction>(1);
    AudioAction* plain = Get<AudioAction>(7);
    first->Start();
    plain->Start();
    Step(5);
    // Drops the line from the first start, so that the next read holds only what the second
    // singleton causes.
    Take();
    Get<AudioAction>(5)->Start();
    // The order matters: the running singleton fires its Stop before the new one fires its Start.
    EXPECT_EQ(Take(), (Journal{"start 4", "start 6"}));
    EXPECT_FALSE(first->playing);
    EXPECT_FALSE(first->audioSource);
    EXPECT_TRUE(plain->playing);  // not a singleton
    EXPECT_TRUE(Get<AudioAction>(5)->playing);
}

TEST_F(AudioActionTest, StopFiresStopOnlyWhileASoundPlays) {
    Clips({{"chime", 2.0f}});
    Scene* s = Page({WithExits("Audio", 1, {"audio", Sound("chime")})});
    ASSERT_NE(s, nullptr);
    AudioAction* a = Get<AudioAction>(1);
    // Nothing has been started, so this call must leave the journal empty.
    a->Stop();
    EXPECT_TRUE(Take().empty());
    a->Start();
    Step(3);
    // "Off" is another name for the Stop entry point, so it goes the same way as a direct call.
    a->InvokeMethod("Off");
    EXPECT_EQ(Take(), (Journal{"start 2", "start 4"}));
    EXPECT_FALSE(a->playing);
    // A long wait shows that no late Complete follows a Stop.
    Step(150);
    EXPECT_TRUE(Take().empty());
}

TEST_F(AudioActionTest, LoopingSoundCompletesOnlyWhenStopped) {
    Clips({{"chime", 0.25f}});
    Scene* s = Page({WithExits("Audio", 1, {"audio", Sound("chime"), "loop", true})});
    ASSERT_NE(s, nullptr);
    AudioAction* a = Get<AudioAction>(1);
    a->Start();
    // Several lengths of the 0.25 second clip pass without a Complete. The end then comes out at
    // the Stop exit, and probe 3 stays silent.
    Step(90);
    EXPECT_EQ(Take(), (Journal{"start 2"}));
    EXPECT_TRUE(a->audioSource->isPlaying());
    a->Stop();
    EXPECT_EQ(Take(), (Journal{"start 4"}));
}

TEST_F(AudioActionTest, VolumeSetterReachesThePlayingSourcesAtTheTagVolume) {
    Clips({{"chime", 2.0f}, {"voice", 2.0f}});
    // Action 1 plays its own clip under the music volume. Action 5 has neither clip nor tag: it
    // plays through node 10 and takes the sound effect volume.
    Scene* s = Page({Action("Audio", 1, {}, {"audio", Sound("chime"), "tag", "music"}),
                     Action("Audio", 5, {}, {"object", 10})},
                    Table({"key", "voice"}));
    ASSERT_NE(s, nullptr);
    audio->SetMusicVolume(0.5f);
    audio->SetSoundFXVolume(0.25f);
    AudioAction* own = Get<AudioAction>(1);
    AudioAction* viaNode = Get<AudioAction>(5);
    own->SetVolume(0.8f);  // not playing: stored only
    EXPECT_FLOAT_EQ(own->Volume(), 0.8f);
    own->Start();
    // The source gets the action's volume times that of the tag: 0.8 x 0.5 = 0.4 here, 0.5 x 0.5 =
    // 0.25 after the change, and 0.4 x 0.25 = 0.1 through the node.
    EXPECT_FLOAT_EQ(own->audioSource->volume(), 0.4f);
    own->SetVolume(0.5f);
    EXPECT_FLOAT_EQ(own->audioSource->volume(), 0.25f);
    viaNode->Start();
    viaNode->SetVolume(0.4f);
    EXPECT_FLOAT_EQ(NodeOf(10)->Get<ZozuVeradi::Components::AudioComponent>()->audioSource->volume(), 0.1f);
}

TEST_F(AudioActionTest, LocaleKeyReplacesTheClipKey) {
    Clips({{"hello-en", 0.5f}, {"hello-de", 1.5f}});
    // Set before the page is built, since the key is already settled when the action is looked up.
    // The lengths differ, so the clip itself proves the choice and not just the key.
    ZozuVeradi::PlayerTestAccess::SetLocale(*player, "de");
    Scene* s = Page({Action("Audio", 1, {},
                            {"audio", Table({"key", "hello-en", "locales",
                                             Table({"de", Table({"key", "hello-de"}), "fr", Table({})})})})});
    ASSERT_NE(s, nullptr);
    AudioAction* a = Get<AudioAction>(1);
    EXPECT_EQ(a->audioKey, "hello-de");
    ASSERT_TRUE(a->audioClip);
    EXPECT_NEAR(a->audioClip->length(), 1.5f, 1e-3f);
}

TEST_F(AudioActionTest, GlobalTrackOutlivesTheSceneAndKeepsRunningForTheSameKey) {
    Clips({{"song", 3.0f}});
    // Both actions name the same key, which is what lets the second one take over the running
    // track.
    Scene* s = Page({WithExits("Audio", 1, {"audio", Sound("song"), "global", true, "tag", "music", "loop", true}),
                     Action("Audio", 5, {}, {"audio", Sound("song"), "global", true, "tag", "music"})});
    ASSERT_NE(s, nullptr);
    AudioAction* a = Get<AudioAction>(1);
    a->Start();
    EXPECT_EQ(Take(), (Journal{"start 2"}));
    // A global start leaves this flag false; the running sound is followed through globalSubAudio
    // instead.
    EXPECT_FALSE(a->playing);
    GlobalAudio* holder = a->globalAudio();
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->gameObject()->name(), "GlobalAudio");
    EXPECT_EQ(holder->transform()->parent(), project->transform());
    GlobalAudio::SubAudio* track = a->globalSubAudio.Get();
    ASSERT_NE(track, nullptr);
    // The track need not be audible in the frame of the start, so the test waits up to 60 steps
    // for it.
    ASSERT_TRUE(StepUntil([track] { return track->isPlaying; }, 60));

    s->StopPlaying();  // the page goes away
    Step(40);
    ASSERT_TRUE(a->globalSubAudio);
    EXPECT_TRUE(track->audioSource->isPlaying());

    Get<AudioAction>(5)->Start();
    EXPECT_EQ(Get<AudioAction>(5)->globalSubAudio.Get(), track);
    EXPECT_EQ(a->globalAudio(), holder);  // one holder per project

    // The raw pointer cannot tell whether its track still exists; the reference turns false once
    // the track is destroyed.
    Engine::Ref<GlobalAudio::SubAudio> ref(track);
    a->Stop();  // fades out, fires no "Stop"
    EXPECT_TRUE(Take().empty());
    Step(40);
    EXPECT_FALSE(ref);
}

TEST_F(AudioActionTest, GlobalTrackCompletesTheActionAfterItsClip) {
    Clips({{"song", 0.5f}});
    Scene* s = Page({WithExits("Audio", 1, {"audio", Sound("song"), "global", true})});
    ASSERT_NE(s, nullptr);
    Get<AudioAction>(1)->Start();
    // The first 20 steps stay short of the end and the next 40 pass it: a global track that does
    // not loop still reports Complete to its action.
    Step(20);
    EXPECT_EQ(Take(), (Journal{"start 2"}));
    Step(40);
    EXPECT_EQ(Take(), (Journal{"start 3"}));
}

TEST_F(AudioActionTest, ZeroLengthClipEndsAtTheFirstFrameCheck) {
    Clips({{"chime", 0.5f}});
    Scene* s = Page({WithExits("Audio", 1)});
    ASSERT_NE(s, nullptr);
    AudioAction* a = Get<AudioAction>(1);
    // The clip exists but holds 0 samples. Unlike a missing clip, which completes inside Start, it
    // counts as playing until the first frame looks at it.
    a->audioClip = Engine::AudioClip::Create("empty", 0, 1, kRate, false);
    ASSERT_TRUE(a->audioClip);
    a->Start();
    EXPECT_EQ(Take(), (Journal{"start 2"}));
    EXPECT_TRUE(a->playing);
    Step(1);
    EXPECT_EQ(Take(), (Journal{"start 3"}));
}

TEST_F(AudioActionTest, GlobalStopWithoutATrackMakesNoHolder) {
    Clips({{"song", 0.5f}});
    Scene* s = Page({WithExits("Audio", 1, {"audio", Sound("song"), "global", true})});
    ASSERT_NE(s, nullptr);
    // Stop comes without any Start before it, and must not create the holder object merely by
    // looking for a track.
    Get<AudioAction>(1)->Stop();
    EXPECT_EQ(project->transform()->Find("GlobalAudio"), nullptr);
    EXPECT_TRUE(Take().empty());
}
