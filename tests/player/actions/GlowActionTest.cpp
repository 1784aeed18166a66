#include "player/actions/GlowAction.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/Material.h"
#include "foundation/tween/Tween.h"
#include "player/components/GlowMeshComponent.h"
#include "tests/player/actions/ActionPageFixture.h"

using namespace actionpage;
using Engine::Vector2;
using ZozuVeradi::Actions::GlowAction;
using ZozuVeradi::Components::GlowMeshComponent;

namespace {

// Glow action 1 on node 10; its "Start" starts probe 2, its "Complete" probe 3.
Value GlowTable(std::initializer_list<Value> extra, int object = 10) {
    return With(Value::Map({"type", "Glow", "id", 1, "object", object, "relations",
                          Value::List({Rel(2, "Start", "Start"), Rel(3, "Start", "Complete")})}), extra);
}

std::string Words(float a, float b, float c, float d) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%.2f %.2f %.2f %.2f", a, b, c, d);
    return buf;
}

class GlowActionTest : public ActionPageTest {
protected:
    // Node 10 holds a glow mesh, node 11 a plain mesh.
    Scene* Page(std::initializer_list<Value> glowKeys, int object = 10) {
        Value glow = NodeTable(10, Table({"glow_mesh", QuadMesh(2, 2)}));
        Value plain = NodeTable(11, Table({"mesh", QuadMesh(2, 2)}));
        Value actions = Value::List({GlowTable(glowKeys, object), Value::Map({"type", kProbeType, "id", 2}),
                                     Value::Map({"type", kProbeType, "id", 3})});
        Build({SceneTable(1, "scene2d", {glow, plain}, {"actions", actions})});
        Scene* s = project->scenes.at(0).Get();
        Show(s);
        s->StartPlaying();
        Frame();
        journal.clear();
        return s;
    }

    GlowAction* Action() { return dynamic_cast<GlowAction*>(project->GetAction(1).get()); }
    GlowMeshComponent* Glow() { return dynamic_cast<GlowMeshComponent*>(MeshOf(10)); }
    int Completes() { return dynamic_cast<ProbeAction*>(project->GetAction(3).get())->starts; }
    int Starts() { return dynamic_cast<ProbeAction*>(project->GetAction(2).get())->starts; }

    // "_Size _Center _Pow _Opacity" of the glow's first material copy.
    std::string Shown() {
        GlowMeshComponent* g = Glow();
        if (!g || !g->HasMaterialsClone()) return "no copies";
        const auto& m = g->MaterialsClone()[0];
        return Words(m->GetFloat("_Size"), m->GetFloat("_Center"), m->GetFloat("_Pow"), m->GetFloat("_Opacity"));
    }
    bool Parked() {
        GlowMeshComponent* g = Glow();
        if (!g || !g->HasMaterialsClone()) return false;
        const auto& m = g->MaterialsClone()[0];
        return m->GetFloat("_Size") == 100.0f && m->GetFloat("_Center") == 2.0f && m->GetFloat("_Pow") == 0.0001f;
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame(0.1f);
    }

};

}  // namespace

// size 0..4, center 1..0, power 1..3, opacity 0..1: a pass at progress f writes
// (4f, 1 - f, 1 + 2f, f).
#define GLOW_VALUES "ease_type", "easeNone", "ease_function", "Power0", "size", Vector2(0, 4), "center", Vector2(1, 0), "power", Vector2(1, 3), "opacity", Vector2(0, 1)

TEST_F(GlowActionTest, OnePassRampsTheFourValuesOnTheCopiesThenCompletes) {
    Page({GLOW_VALUES, "time", 1.0f});
    Action()->Start();
    EXPECT_EQ(Starts(), 1);
    // The first step of the pass is the start values; each frame then writes the value it
    // reached in the one before.
    EXPECT_EQ(Shown(), Words(0, 1, 1, 0));
    Frames(6);
    EXPECT_EQ(Shown(), Words(2, 0.5f, 2, 0.5f));
    // The shared material is left alone.
    EXPECT_EQ(Glow()->materials[0]->GetFloat("_Size"), 100.0f);
    Frames(4);
    EXPECT_EQ(Shown(), Words(3.6f, 0.1f, 2.8f, 0.9f));
    EXPECT_EQ(Completes(), 0);
    // The end of the pass completes the action, which parks the glow.
    Frames(1);
    EXPECT_EQ(Completes(), 1);
    EXPECT_TRUE(Parked());
    EXPECT_EQ(Action()->tween, nullptr);
    Frames(20);
    EXPECT_EQ(Completes(), 1);
}

TEST_F(GlowActionTest, LoopWithIntervalPausesBetweenPassesAndNeverCompletes) {
    Page({GLOW_VALUES, "time", 1.0f, "loop", true, "interval", 0.5f});
    Action()->Start();
    Frames(11);  // 1.1 s: the first pass is over, the pause runs
    EXPECT_EQ(Shown(), Words(4, 0, 3, 1));
    ASSERT_NE(Action()->tween, nullptr);
    EXPECT_NE(dynamic_cast<Tween::TweenDelay*>(Action()->tween.get()), nullptr);
    Frames(4);  // 1.5 s: still pausing
    EXPECT_EQ(Shown(), Words(4, 0, 3, 1));
    EXPECT_NE(dynamic_cast<Tween::TweenDelay*>(Action()->tween.get()), nullptr);
    Frames(1);  // 1.6 s: the second pass starts from the start values
    EXPECT_NE(dynamic_cast<Tween::TweenValue*>(Action()->tween.get()), nullptr);
    EXPECT_EQ(Shown(), Words(0, 1, 1, 0));
    Frames(7);
    EXPECT_EQ(Shown(), Words(2.4f, 0.4f, 2.2f, 0.6f));
    Frames(100);
    EXPECT_EQ(Completes(), 0);
    EXPECT_EQ(Starts(), 1);
    Action()->StopPlaying();
    EXPECT_TRUE(Parked());
    EXPECT_EQ(Action()->tween, nullptr);
    Frames(30);
    EXPECT_TRUE(Parked());
}

TEST_F(GlowActionTest, PingPongGoesToTheEndAndBackThenCompletes) {
    Page({GLOW_VALUES, "time", 1.0f, "ping_pong", true});
    Action()->Start();
    Frames(11);
    EXPECT_EQ(Shown(), Words(4, 0, 3, 1));
    Frames(6);
    EXPECT_EQ(Shown(), Words(2, 0.5f, 2, 0.5f));
    Frames(4);
    EXPECT_EQ(Shown(), Words(0.4f, 0.9f, 1.2f, 0.1f));
    EXPECT_EQ(Completes(), 0);
    Frames(1);
    EXPECT_EQ(Completes(), 1);
    EXPECT_TRUE(Parked());
}

TEST_F(GlowActionTest, EaseFunctionOutsideTheVocabularyLeavesEveryValueAtZero) {
    Page({GLOW_VALUES, "time", 0.5f, "ease_type", "easeIn", "ease_function", "Elastic"});
    GlowAction* a = Action();
    EXPECT_EQ(a->size, Vector2(0, 0));
    EXPECT_EQ(a->opacity, Vector2(0, 0));
    EXPECT_EQ(a->power, Vector2(0, 0));
    a->Start();
    Frames(3);
    EXPECT_EQ(Shown(), Words(0, 0, 0, 0));
    Frames(5);
    EXPECT_EQ(Completes(), 1);
}

TEST_F(GlowActionTest, DefaultsAndPowerClamping) {
    Page({"ease_type", "easeNone", "ease_function", "Power0", "power", Vector2(0, 5000)});
    GlowAction* a = Action();
    EXPECT_EQ(a->opacity, Vector2(1, 1));
    EXPECT_EQ(a->size, Vector2(0, 0));
    EXPECT_EQ(a->center, Vector2(0, 0));
    EXPECT_FLOAT_EQ(a->power.x, 0.0001f);
    EXPECT_FLOAT_EQ(a->power.y, 1000.0f);
    EXPECT_FALSE(a->loop);
    EXPECT_FALSE(a->pingPong);
    EXPECT_EQ(a->interval, 0.0f);
}

TEST_F(GlowActionTest, ZeroTimePassesEndCleanlyAndNeverRecurse) {
    struct Case {
        const char* name;
        bool loop;
        bool pingPong;
        float interval;
    } cases[] = {
        {"once", false, false, 0.0f},
        {"loop", true, false, 0.0f},
        {"loop ping-pong", true, true, 0.0f},
        {"loop with interval", true, false, 0.3f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Page({GLOW_VALUES, "time", 0.0f, "loop", c.loop, "ping_pong", c.pingPong, "interval", c.interval});
        GlowAction* a = Action();
        a->Start();  // returns: no pass restarts itself inside its own start
        if (!c.loop) {
            EXPECT_EQ(Completes(), 1);
            EXPECT_TRUE(Parked());
            EXPECT_EQ(a->tween, nullptr);
        } else {
            // The next pass waits for a frame (or the interval); passes go on frame after frame.
            ASSERT_NE(a->tween, nullptr);
            std::vector<const Tween::Base*> seen;
            for (int i = 0; i < 12; ++i) {
                Frames(1);
                ASSERT_NE(a->tween, nullptr);
                seen.push_back(a->tween.get());
            }
            EXPECT_EQ(Completes(), 0);
            // Stopping ends the loop for good.
            a->StopPlaying();
            EXPECT_EQ(a->tween, nullptr);
            EXPECT_TRUE(Parked());
            Frames(10);
            EXPECT_EQ(a->tween, nullptr);
            EXPECT_TRUE(Parked());
        }
        EXPECT_EQ(Starts(), 1);
        project->scenes[0]->gameObject()->SetActive(false);
    }
}

TEST_F(GlowActionTest, TargetWithoutGlowMeshOnlyFiresStart) {
    for (int object : {11, 99}) {
        SCOPED_TRACE(object);
        Page({GLOW_VALUES, "time", 0.2f}, object);
        Action()->Start();
        EXPECT_EQ(Starts(), 1);
        EXPECT_EQ(Action()->tween, nullptr);
        Frames(10);
        EXPECT_EQ(Completes(), 0);
        EXPECT_FALSE(MeshOf(11)->HasMaterialsClone());
        Action()->StopPlaying();
        project->scenes[0]->gameObject()->SetActive(false);
    }
}

TEST_F(GlowActionTest, PausedSceneHoldsThePassAndARestartParksTheRunningOne) {
    Scene* s = Page({GLOW_VALUES, "time", 1.0f});
    Action()->Start();
    Frames(3);
    const std::string before = Shown();
    s->SetIsPaused(true);
    Frames(20);
    EXPECT_EQ(Shown(), before);
    EXPECT_EQ(Completes(), 0);
    s->SetIsPaused(false);
    Frames(3);
    EXPECT_NE(Shown(), before);

    // Started again mid-pass: the running pass is stopped and the glow parked before the new one.
    Action()->Start();
    EXPECT_EQ(Shown(), Words(0, 1, 1, 0));
    Frames(11);
    EXPECT_EQ(Completes(), 1);

    // Started while the scene is paused: held from the first frame.
    s->SetIsPaused(true);
    Action()->Start();
    ASSERT_NE(Action()->tween, nullptr);
    EXPECT_TRUE(Action()->tween->paused);
}
