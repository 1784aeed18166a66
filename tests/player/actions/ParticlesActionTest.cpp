/*
 * Runs a particle action against an emitter on a node and checks when particles flow and which
 * exits fire. Make builds and wakes the scene, Emitter finds the component again through the
 * project, and the probes count the exits. Frames moves time on by 0.1 s a frame, so the tests
 * look shortly before a due moment and shortly after it, not exactly on it, where rounding could
 * decide the result.
 */
#include "player/actions/ParticlesAction.h"

#include "engine/particles/ParticleSystem.h"
#include "player/components/ParticlesComponent.h"
#include "tests/player/actions/FlowTestSupport.h"

using namespace flowtest;
using ZozuVeradi::Actions::ParticlesAction;
using ZozuVeradi::Components::ParticlesComponent;

namespace {

constexpr int kEmitterNode = 50;

class ParticlesActionTest : public FlowTest {
protected:
    // Particle action 1 on node 50, its "Start", "Complete" and "Stop" counted by probes 2 to 4.
    ParticlesAction* Make(float time, const Value& particles, bool autostart = false) {
        Value node = Value::Map({"id", kEmitterNode, "components", Value::Map({"particles", particles})});
        scene = Build1({Table("Particle", 1, {Rel(2, "Start", "Start"), Rel(3, "Start", "Complete"), Rel(4, "Start", "Stop")},
                              {"time", time, "object", kEmitterNode, "autostart", autostart}),
                        ProbeTable(2), ProbeTable(3), ProbeTable(4)},
                       {node});
        if (!scene) return nullptr;
        // Activated, prepared and awakened before the action is handed out, so whatever autostart
        // does to the emitter has happened when Make returns, without a Start or a frame.
        scene->gameObject()->SetActive(true);
        scene->PreparePlaying();
        scene->AwakeActions();
        return Get<ParticlesAction>(1);
    }
    // Null when there is no project, node or emitter on it. The lookup goes through the current
    // project, so ask again after another Make.
    ParticlesComponent* Emitter() const {
        ZozuVeradi::Node* n = project ? project->GetNode(kEmitterNode) : nullptr;
        return n ? n->Get<ParticlesComponent>() : nullptr;
    }
    static Value Continuous() { return Value::Map({"rate", 20, "count", 100, "life_time", Value(Engine::Vector2(0.5f, 0.5f))}); }

    Scene* scene = nullptr;
};

}  // namespace

TEST_F(ParticlesActionTest, PlaysForItsTimeThenCompletes) {
    ParticlesAction* a = Make(2.0f, Continuous());
    ASSERT_NE(a, nullptr);
    ParticlesComponent* p = Emitter();
    ASSERT_NE(p, nullptr);
    a->Start();
    EXPECT_EQ(P(2)->starts, 1);
    Frames(5);
    EXPECT_TRUE(p->particleSystem->isEmitting());
    EXPECT_GT(p->particleSystem->particleCount(), 0);
    Frames(14);  // 1.9 s
    EXPECT_EQ(P(3)->starts, 0);
    // 21 frames in all, 2.1 s, which is just past the 2 s of "time".
    Frames(2);
    EXPECT_EQ(P(3)->starts, 1);
    EXPECT_FALSE(p->particleSystem->isEmitting());
    EXPECT_FALSE(p->playing);
    // Another 3 s show that the completion fires once, and that running out of time does not count
    // as a "Stop".
    Frames(30);
    EXPECT_EQ(P(3)->starts, 1);
    EXPECT_EQ(P(4)->starts, 0);
}

TEST_F(ParticlesActionTest, TimeZeroPlaysUntilThePauseEntryPoint) {
    ParticlesAction* a = Make(0.0f, Continuous());
    ASSERT_NE(a, nullptr);
    ParticlesComponent* p = Emitter();
    a->Start();
    Frames(100);  // 10 s
    EXPECT_TRUE(p->particleSystem->isEmitting());
    EXPECT_EQ(P(3)->starts, 0);
    // "Pause" ends the action here: it fires "Complete" and stops the emitter.
    a->InvokeMethod("Pause");
    EXPECT_EQ(P(3)->starts, 1);
    EXPECT_FALSE(p->particleSystem->isEmitting());
    EXPECT_FALSE(p->playing);
}

TEST_F(ParticlesActionTest, ScenePauseFreezesTheCompletionDelay) {
    ParticlesAction* a = Make(2.0f, Continuous());
    ASSERT_NE(a, nullptr);
    ParticlesComponent* p = Emitter();
    a->Start();
    Frames(10);  // 1 s
    scene->SetIsPaused(true);
    Frames(50);  // 5 s paused
    EXPECT_EQ(P(3)->starts, 0);
    EXPECT_TRUE(p->particleSystem->isEmitting()) << "the particles themselves keep flowing";
    scene->SetIsPaused(false);
    // 10 frames before the pause and 9 after it make 1.9 s; the 50 paused ones do not count
    // towards the delay.
    Frames(9);  // 1.9 s running in all
    EXPECT_EQ(P(3)->starts, 0);
    Frames(2);
    EXPECT_EQ(P(3)->starts, 1);
    EXPECT_FALSE(p->particleSystem->isEmitting());
}

TEST_F(ParticlesActionTest, StopPlayingStopsTheEmitterWithoutExits) {
    ParticlesAction* a = Make(3.0f, Continuous());
    ParticlesComponent* p = Emitter();
    a->Start();
    Frames(5);
    a->StopPlaying();
    EXPECT_FALSE(p->particleSystem->isEmitting());
    // 4 s more, well past the 2.5 s that were left of the delay.
    Frames(40);
    EXPECT_EQ(P(3)->starts, 0) << "the completion delay went with it";
    EXPECT_EQ(P(4)->starts, 0);
}

TEST_F(ParticlesActionTest, BurstsCompleteAfterTheLastShot) {
    // With "shots" a time of 0 still completes, unlike the continuous emitter above, which plays
    // on until "Pause".
    Value shots = Value::Map({"shots", true, "rate", 2, "count", 5, "life_time", Value(Engine::Vector2(1, 1))});
    ParticlesAction* a = Make(0.0f, shots);
    ASSERT_NE(a, nullptr);
    a->Start();
    // Bursts at 0 and 1 s, completion 1 s after the second.
    Frames(19);
    EXPECT_EQ(P(3)->starts, 0);
    Frames(3);
    EXPECT_EQ(P(3)->starts, 1);
}

TEST_F(ParticlesActionTest, AutostartedActionPrewarmsTheEmitter) {
    Value warm = Value::Map({"rate", 10, "count", 100, "life_time", Value(Engine::Vector2(1, 2)), "prewarm", true});
    ParticlesAction* a = Make(0.0f, warm, true);
    ASSERT_NE(a, nullptr);
    ParticlesComponent* p = Emitter();
    EXPECT_GT(p->particleSystem->particleCount(), 10) << "already filled when the page shows";

    // The same emitter without autostart stays empty, so the prewarming hangs on both settings.
    Make(0.0f, warm, false);
    EXPECT_EQ(Emitter()->particleSystem->particleCount(), 0);
}

TEST_F(ParticlesActionTest, TargetWithoutEmitterOnlyFiresStart) {
    // No "object" is given. "Start" still fires, but neither "Pause" nor the passing of the 0.5 s
    // leads to "Complete".
    scene = Build1({Table("Particle", 1, {Rel(2, "Start", "Start"), Rel(3, "Start", "Complete")}, {"time", 0.5f}),
                    ProbeTable(2), ProbeTable(3)});
    auto* a = Get<ParticlesAction>(1);
    ASSERT_NE(a, nullptr);
    a->Start();
    a->InvokeMethod("Pause");
    Frames(10);
    EXPECT_EQ(P(2)->starts, 1);
    EXPECT_EQ(P(3)->starts, 0);
}
