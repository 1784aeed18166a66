/*
 * Fades the volume of a playing audio action and checks both the action's own value and the audio
 * source it drives. Pages carry one sound node and three probes, which log the fade's Start,
 * Complete and Stop exits as "start 2", "start 3" and "start 4". Time moves only through Step, so
 * a fade can be examined part way.
 */
#include "player/actions/VolumeAction.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "player/actions/AudioAction.h"
#include "player/components/AudioComponent.h"
#include "tests/player/components/NarrationFixture.h"

using namespace narration;
using ZozuVeradi::Actions::AudioAction;
using ZozuVeradi::Actions::VolumeAction;
using Journal = std::vector<std::string>;

namespace {

class VolumeActionTest : public NarrationActionTest {
protected:
    // Adds the probes to the given actions and puts the sound at volume 0.7 on node 10, the value
    // that the fades start from.
    Scene* Page(std::initializer_list<Value> actions) {
        Value list = Value::List(actions);
        for (int id : {2, 3, 4}) list.AsList()->push_back(Probe(id));
        Build({Value::Map({"id", 100, "type", "scene2d", "actions", list, "nodes",
                           Value::List({NodeTable(10, Table({"audio", Table({"key", "voice", "volume", 0.7f})}))})})});
        Scene* s = SceneOf(100);
        if (s) Show(s);
        return s;
    }
};

}  // namespace

TEST_F(VolumeActionTest, FadesThePlayingSoundToSilenceThenCompletes) {
    Clips({{"voice", 3.0f}});
    Scene* s = Page({Action("Audio", 1, {}, {"object", 10}), WithExits("Volume", 5, {"action", 1, "volume", 0, "time", 1})});
    ASSERT_NE(s, nullptr);
    AudioAction* sound = Get<AudioAction>(1);
    VolumeAction* fade = Get<VolumeAction>(5);
    ASSERT_TRUE(sound && fade);
    sound->ResetAction();
    sound->Start();
    Engine::AudioSource* source = NodeOf(10)->Get<ZozuVeradi::Components::AudioComponent>()->audioSource.Get();
    EXPECT_FLOAT_EQ(source->volume(), 0.7f);

    fade->Start();
    EXPECT_EQ(Take(), (Journal{"start 2"}));
    Step(31);  // a little past half way
    // A straight fade would stand near 0.7 * 29 / 60 = 0.34 after 31 of about 60 steps, inside
    // this window.
    EXPECT_GT(sound->Volume(), 0.2f);
    EXPECT_LT(sound->Volume(), 0.4f);
    EXPECT_FLOAT_EQ(source->volume(), sound->Volume());
    EXPECT_TRUE(Take().empty());
    Step(31);
    EXPECT_EQ(Take(), (Journal{"start 3"}));
    EXPECT_FLOAT_EQ(sound->Volume(), 0.0f);
    EXPECT_FLOAT_EQ(source->volume(), 0.0f);
    EXPECT_EQ(fade->tween, nullptr);

    // Further steps must not bring the volume back once the fade is done.
    Step(10);
    EXPECT_FLOAT_EQ(sound->Volume(), 0.0f);
    sound->ResetAction();  // back to its target's volume
    EXPECT_FLOAT_EQ(sound->Volume(), 0.7f);
}

TEST_F(VolumeActionTest, WithoutAnAudioActionItOnlyStarts) {
    Clips({{"voice", 1.0f}});
    // Three ways to have no sound: no action key, which leaves the id at -1, an id that names a
    // probe, and an id that names nothing.
    Scene* s = Page({WithExits("Volume", 5, {"volume", 0.5f}), WithExits("Volume", 6, {"action", 3}),
                     WithExits("Volume", 7, {"action", 99})});
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(Get<VolumeAction>(5)->soundActionId, -1);
    for (int id : {5, 6, 7}) {
        Get<VolumeAction>(id)->Start();
        EXPECT_EQ(Take(), (Journal{"start 2"})) << id;
        EXPECT_EQ(Get<VolumeAction>(id)->tween, nullptr);
    }
    Step(60);
    EXPECT_TRUE(Take().empty());
}

TEST_F(VolumeActionTest, PausedSceneHoldsTheFadeAndStopEndsIt) {
    Clips({{"voice", 3.0f}});
    Scene* s = Page({Action("Audio", 1, {}, {"object", 10}), WithExits("Volume", 5, {"action", 1, "volume", 0.0f, "time", 0.5f})});
    ASSERT_NE(s, nullptr);
    AudioAction* sound = Get<AudioAction>(1);
    VolumeAction* fade = Get<VolumeAction>(5);
    sound->Start();
    s->SetIsPaused(true);
    fade->Start();
    Step(60);
    EXPECT_FLOAT_EQ(sound->Volume(), 0.7f);  // the target's volume, taken when the page was reset
    s->SetIsPaused(false);
    // Time spent paused does not count, so this is about half of the 0.5 s fade.
    Step(15);
    const float midway = sound->Volume();
    EXPECT_LT(midway, 0.7f);
    EXPECT_GT(midway, 0.0f);
    fade->Stop();
    // Start fired even though the scene was paused, and Stop replaces Complete.
    EXPECT_EQ(Take(), (Journal{"start 2", "start 4"}));
    // Longer than the rest of the fade, so a tween still alive would change the volume.
    Step(30);
    EXPECT_FLOAT_EQ(sound->Volume(), midway);
    EXPECT_TRUE(Take().empty());
}
