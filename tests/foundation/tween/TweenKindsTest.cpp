/*
 * Steps value, move, rotate, scale, delay and next-frame tweens through a real engine, mostly by
 * quarter seconds, and judges them by the values reported, the transform and the recorded callback
 * order. The counts rest on one timing rule: without a delay, a value or transform tween applies
 * its start value inside Start, and the first step after it adds no time, so one second takes five
 * steps of 0.25. Timers differ and count from the first step. Further tests cover which running
 * tween a new one stops, and targets that are null or destroyed.
 */
#include "TweenFixture.h"

#include <cmath>
#include <functional>
#include <stdexcept>

#include "engine/core/Object.h"
#include "engine/math/Quaternion.h"
#include "engine/ui/RectTransform.h"

namespace {

class TweenKinds : public TweenFixture {};
using E = Tween::EaseType;
using Engine::Vector3;

void ExpectNear(const Vector3& a, const Vector3& b, float tol = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// The angle of z in (-180, 180].
float Signed(float deg) {
    // fmod keeps the sign of its input, leaving d between -360 and 360, so one correction is
    // enough: 350 becomes -10 and -180 becomes 180.
    float d = std::fmod(deg, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    if (d <= -180.0f) d += 360.0f;
    return d;
}

TEST_F(TweenKinds, ValueTweenCallsBackWithLinearValues) {
    std::vector<float> values;
    auto t = Tween::Value(1.0f, 0.0f);
    t->From(10).To(20).OnUpdate([&](float v) { values.push_back(v); }).OnComplete(Rec("complete")).Start();
    Step(0.25f, 5);
    // Start reports 10, the first step reports 10 again with no time gone, and the other four add
    // a quarter of the span of 10 each.
    EXPECT_EQ(values, (std::vector<float>{10, 10, 12.5f, 15, 17.5f, 20}));
    EXPECT_EQ(Events(), "complete");
}

TEST_F(TweenKinds, EasesAreNotClamped) {
    float lowest = 0;
    auto t = Tween::Value(1.0f, 0.0f);
    // easeInBack first swings below its start value; the lowest value falls under -0.05 only if
    // the eased result is passed on without clamping.
    t->Ease(E::easeInBack).OnUpdate([&](float v) { lowest = std::min(lowest, v); }).Start();
    Step(0.1f, 12);
    EXPECT_LT(lowest, -0.05f);
}

TEST_F(TweenKinds, MoveOnOneAxisLeavesTheOthersToOtherCode) {
    Engine::GameObject* go = Object();
    go->transform()->SetLocalPosition({1, 2, 3});
    auto t = Tween::Move(go, 1.0f, 0.0f);
    t->ToY(5).OnComplete(Rec("complete")).Start();
    Step(0.25f, 2);
    // Another owner writes x halfway through while keeping the tween's current y. If the tween
    // wrote back whole vectors from its start, x would return to 1 instead of ending at 7.
    go->transform()->SetLocalPosition({7, go->transform()->localPosition().y, 3});
    Step(0.25f, 3);
    EXPECT_EQ(Events(), "complete");
    ExpectNear(go->transform()->localPosition(), {7, 5, 3});
    EXPECT_EQ(t->start.y, 2.0f) << "start read from the transform at Start";
}

TEST_F(TweenKinds, MoveInWorldSpaceAndWithSnap) {
    Engine::GameObject* parent = Object("parent");
    parent->transform()->SetLocalPosition({10, 0, 0});
    Engine::GameObject* child = Engine::GameObject::Create("child", parent->transform());
    // With no duration and no delay the move finishes inside Start, so no step is needed. The
    // world x of 20 under a parent at 10 gives a local x of 10.
    Tween::Move(child, 0.0f, 0.0f)->To(20, 5, 0).Global().Start();
    ExpectNear(child->transform()->position(), {20, 5, 0});
    ExpectNear(child->transform()->localPosition(), {10, 5, 0});

    // Without Global the target is local, and Snap rounds each axis to the nearest whole number:
    // 1.6 to 2, 2.4 to 2, -0.7 to -1.
    Tween::Move(child, 0.0f, 0.0f)->To(1.6f, 2.4f, -0.7f).Snap().Start();
    ExpectNear(child->transform()->localPosition(), {2, 2, -1});
}

TEST_F(TweenKinds, MoveReportsEachValue) {
    Engine::GameObject* go = Object();
    std::vector<Vector3> seen;
    auto t = Tween::Move(go, 0.5f, 0.0f);
    t->To(4, 0, 0).Ease(E::linear).OnUpdate([&](Vector3 v) { seen.push_back(v); }).Start();
    Step(0.25f, 3);
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[2].x, 2.0f);
    EXPECT_EQ(seen[3].x, 4.0f);
    EXPECT_EQ(t->valueVector3.x, 4.0f);
}

TEST_F(TweenKinds, AnchoredMoveUsesTheRectTransform) {
    Engine::GameObject* go = Engine::GameObject::Create<Engine::RectTransform>("rect");
    auto* rt = dynamic_cast<Engine::RectTransform*>(go->transform());
    ASSERT_NE(rt, nullptr);
    rt->SetAnchoredPosition({0, 1250});
    auto t = Tween::Move(go, 0.5f, 0.0f);
    t->ToY(-100).Anchored().Ease(E::easeOutQuart).Start();
    EXPECT_EQ(t->rectTransform.Get(), rt);
    Step(0.25f, 3);
    EXPECT_FLOAT_EQ(rt->anchoredPosition().y, -100.0f);
    EXPECT_FLOAT_EQ(rt->anchoredPosition().x, 0.0f);
    EXPECT_TRUE(t->stop);

    Engine::GameObject* plain = Object();
    auto bad = Tween::Move(plain, 0.5f, 0.0f);
    bad->ToY(1).Anchored();
    EXPECT_THROW(bad->Start(), std::invalid_argument);
    EXPECT_TRUE(bad->stop);
}

TEST_F(TweenKinds, ShortWayFixOfAngles) {
    struct Case {
        float s, e, fixedS, fixedE;
    };
    const Case cases[] = {
        {350, 10, -10, 10},
        {10, 350, 10, -10},
        {0, 270, 0, -90},
        {0, 180, 0, 180},  // tie: kept
        {90, 90, 90, 90},
        {30, 60, 30, 60},
    };
    // FixAngles changes both arguments in place. Where the gap exceeds 180 the larger angle drops
    // by 360: for 350 to 10 that is the start, giving -10 to 10, and for 0 to 270 the end, giving
    // -90.
    for (const Case& c : cases) {
        float s = c.s, e = c.e;
        Tween::TweenRotate::FixAngles(s, e);
        EXPECT_EQ(s, c.fixedS) << c.s << " -> " << c.e;
        EXPECT_EQ(e, c.fixedE) << c.s << " -> " << c.e;
    }
}

TEST_F(TweenKinds, RotationTakesTheShortWay) {
    struct Case {
        float from, to;
        bool disableFixing;
        float startZ, endZ, midway;
    };
    const Case cases[] = {
        {350, 10, false, -10, 10, 0},
        {350, 10, true, 350, 10, 180},
        {10, 350, false, 10, -10, 0},
    };
    for (const Case& c : cases) {
        Engine::GameObject* go = Object();
        go->transform()->SetLocalEulerAngles({0, 0, c.from});
        auto t = Tween::Rotate(go, 1.0f, 0.0f);
        t->ToZ(c.to).Ease(E::linear);
        if (c.disableFixing) t->DisableAngleFixing();
        std::vector<float> zs;
        t->OnUpdate([&](Vector3 v) { zs.push_back(v.z); });
        t->Start();
        EXPECT_NEAR(t->start.z, c.startZ, 1e-3f);
        EXPECT_NEAR(t->end.z, c.endZ, 1e-3f);
        Step(0.25f, 5);
        ASSERT_EQ(zs.size(), 6u);
        // Index 3 falls at 0.5 seconds: after the value from Start, the step without time and two
        // quarters. Between -10 and 10 that is 0; with fixing disabled, between 350 and 10, it is
        // 180.
        EXPECT_NEAR(zs[3], c.midway, 1e-3f);
        EXPECT_NEAR(std::fabs(zs.back() - zs.front()), c.disableFixing ? 340.0f : 20.0f, 1e-3f);
        EXPECT_NEAR(Signed(go->transform()->localEulerAngles().z), Signed(c.to), 1e-3f);
        EXPECT_NEAR(Signed(go->transform()->localEulerAngles().x), 0.0f, 1e-3f);
    }
}

TEST_F(TweenKinds, RotationPastNinetyDegreesKeepsTheFreeAxes) {
    // Read back from the rotation, x = 112.5 would come out as (67.5, 180, 180);
    // the free axes y and z must still stay 0 on the way to 150.
    Engine::GameObject* go = Object();
    auto t = Tween::Rotate(go, 1.0f, 0.0f);
    std::vector<Vector3> seen;
    t->ToX(150).Ease(E::linear).OnUpdate([&](Vector3 v) { seen.push_back(v); }).Start();
    Step(0.25f, 5);
    EXPECT_TRUE(t->stop);
    ASSERT_EQ(seen.size(), 6u);
    for (const Vector3& v : seen) {
        EXPECT_NEAR(v.y, 0.0f, 1e-3f);
        EXPECT_NEAR(v.z, 0.0f, 1e-3f);
    }
    EXPECT_TRUE(go->transform()->localRotation() == Engine::Quaternion::Euler(150, 0, 0));
}

TEST_F(TweenKinds, ScaleTakesOverTheSameAxesBeforeItsFirstApply) {
    Engine::GameObject* go = Object();
    auto older = Tween::Scale(go, 1.0f, 0.0f);
    older->To(2, 2, 2).OnFinal(Rec("older.final")).OnStop(Rec("older.stop")).Start();
    Step();
    auto newer = Tween::Scale(go, 1.0f, 0.0f);
    newer->ToX(3).OnUpdate([this](Vector3) { events.push_back("newer.apply"); }).Start();
    // All three entries come from inside newer's Start: the older tween is stopped, final before
    // stop, and only then is the new value applied. Sharing x alone is enough to stop the older
    // tween on its other axes as well.
    EXPECT_EQ(Events(), "older.final older.stop newer.apply");
    EXPECT_TRUE(older->stop);
    EXPECT_FALSE(newer->stop);
    newer->Stop();
}

TEST_F(TweenKinds, MoveTakeOverRules) {
    struct Case {
        const char* name;
        bool olderStops;
    };
    const Case cases[] = {
        {"x on the same transform", true},
        {"z alone", false},
        {"older paused", false},
        {"scale", false},
        {"rotate", false},
        {"other transform", false},
        {"start value on y", true},
    };
    for (const Case& c : cases) {
        Engine::GameObject* go = Object();
        Engine::GameObject* other = Object("other");
        auto older = Tween::Move(go, 1.0f, 0.0f);
        // The two-argument To claims x and y only, which is why a later tween on z alone leaves
        // this one running, while FromY counts as a claim on y even without an end value.
        older->To(1, 1).Start();
        const std::string n = c.name;
        if (n == "x on the same transform") Tween::Move(go, 1.0f, 0.0f)->ToX(5).Start();
        if (n == "z alone") Tween::Move(go, 1.0f, 0.0f)->ToZ(5).Start();
        if (n == "older paused") {
            older->Pause();
            Tween::Move(go, 1.0f, 0.0f)->ToX(5).Start();
        }
        if (n == "scale") Tween::Scale(go, 1.0f, 0.0f)->To(2, 2, 2).Start();
        if (n == "rotate") Tween::Rotate(go, 1.0f, 0.0f)->To(2, 2, 2).Start();
        if (n == "other transform") Tween::Move(other, 1.0f, 0.0f)->ToX(5).Start();
        if (n == "start value on y") Tween::Move(go, 1.0f, 0.0f)->FromY(3).Start();
        EXPECT_EQ(older->stop, c.olderStops) << c.name;
        Tween::StopAll();
        Step();
    }
}

TEST_F(TweenKinds, TimerCountsFromStartAndCompletesWithoutStopCallbacks) {
    auto t = Tween::Delay(1.0f, Rec("done"));
    t->Tags({"scene-3-actions"}).OnStart(Rec("start")).OnFinal(Rec("final")).OnStop(Rec("stop")).Start();
    EXPECT_EQ(Events(), "start");
    Step(0.25f, 2);
    Tween::Pause(Tween::TagList{"scene-3-actions"});
    Step(0.25f, 10);
    // Only the two steps before the pause count; the ten paused ones add nothing, so 0.5 seconds
    // remain and the second step after Unpause completes the timer.
    EXPECT_FLOAT_EQ(t->runningTime, 0.5f);
    Tween::Unpause(Tween::TagList{"scene-3-actions"});
    Step(0.25f);
    EXPECT_EQ(Events(), "start");
    Step(0.25f);
    EXPECT_EQ(Events(), "start done final");
    Step(0.25f, 4);
    EXPECT_EQ(Events(), "start done final");
    EXPECT_EQ(Listed(), 0);
}

TEST_F(TweenKinds, TimerEdgeCases) {
    Tween::Delay(0.0f, Rec("zero"))->Start();
    EXPECT_EQ(Events(), "zero") << "time 0 completes inside Start";

    events.clear();
    auto delayed = Tween::Delay(1.0f, Rec("done"));
    // The waits add up to 1.5 seconds: five steps reach 1.25 and record nothing, the sixth reaches
    // 1.5.
    delayed->OnStart(Rec("start")).Start(0.5f);
    Step(0.25f, 5);
    EXPECT_EQ(Events(), "") << "a start delay adds to the wait, and onStart does not fire";
    Step(0.25f);
    EXPECT_EQ(Events(), "done");

    events.clear();
    auto negative = Tween::Delay(-2.0f, Rec("negative"));
    EXPECT_EQ(negative->time, 0.0f);
}

TEST_F(TweenKinds, NextFrameFiresOnTheFollowingWalkSoASelfRestartingLoopTakesAFrameEach) {
    int runs = 0;
    // `again` captures itself and `runs` by reference, so its chain has to end before the test
    // body returns; the Stop by tag near the end does that. A tween started inside the callback
    // waits for the next walk, without which one frame would loop forever.
    std::function<void()> again = [&] {
        ++runs;
        Tween::NextFrame(again)->Tags({"scene-1-actions"}).Start();
    };
    Tween::NextFrame(again)->Tags({"scene-1-actions"}).Start();
    EXPECT_EQ(runs, 0) << "never inside Start";
    Step(0.0f);
    EXPECT_EQ(runs, 1) << "a frame of zero time still counts";
    Step(0.25f, 3);
    EXPECT_EQ(runs, 4);
    Tween::Pause(Tween::TagList{"scene-1-actions"});
    Step(0.25f, 3);
    EXPECT_EQ(runs, 4) << "paused with its tag";
    Tween::Unpause(Tween::TagList{"scene-1-actions"});
    Step(0.25f);
    EXPECT_EQ(runs, 5);
    Tween::Stop(Tween::TagList{"scene-1-actions"});
    Step(0.25f, 2);
    EXPECT_EQ(runs, 5);
}

TEST_F(TweenKinds, DestroyedTargetStopsItsTweenOnce) {
    struct Case {
        const char* kind;
        const char* line;
    };
    const Case cases[] = {
        {"move", "target is null on TweenMove"},
        {"rotate", "target is null on TweenRotate"},
        {"scale", "target is null on TweenScale"},
    };
    for (const Case& c : cases) {
        Engine::LogCapture log;
        events.clear();
        Engine::GameObject* go = Object();
        std::shared_ptr<Tween::Base> t;
        const std::string kind = c.kind;
        if (kind == "move") t = Tween::Move(go, 1.0f, 0.0f)->ToX(3).Start();
        if (kind == "rotate") t = Tween::Rotate(go, 1.0f, 0.0f)->ToX(3).Start();
        if (kind == "scale") t = Tween::Scale(go, 1.0f, 0.0f)->ToX(3).Start();
        // Attached after Start, so the records hold just what the lost target causes: final and
        // stop, without complete.
        t->OnFinal(Rec("final")).OnStop(Rec("stop")).OnComplete(Rec("complete"));
        Step();
        Engine::Destroy(go);
        Step();  // destroyed at the end of this frame
        Step(0.25f, 3);
        EXPECT_EQ(log.Count(c.line), 1u) << c.kind;
        EXPECT_EQ(Events(), "final stop") << c.kind;
        EXPECT_TRUE(t->stop);
        EXPECT_EQ(Listed(), 0);
    }
}

TEST_F(TweenKinds, TargetGoneBeforeTheDelayEnds) {
    Engine::LogCapture log;
    Engine::GameObject* go = Object();
    auto t = Tween::Move(go, 1.0f, 0.5f);
    t->ToX(3).OnStart(Rec("start")).OnFinal(Rec("final")).OnStop(Rec("stop")).Start();
    Engine::Destroy(go);
    // Four steps run past the 0.5 second delay. The move ends without its onStart having fired,
    // yet still runs final and stop.
    Step(0.25f, 4);
    EXPECT_EQ(log.Count("target is null on TweenMove"), 1u);
    EXPECT_EQ(Events(), "final stop");

    // A null target fails the same way at Start.
    events.clear();
    auto scale = Tween::Scale(Tween::Key(), 1.0f, 0.0f);
    EXPECT_TRUE(log.Contains("NUUULLL"));
    scale->To(2, 2, 2).OnStop(Rec("stop")).Start();
    EXPECT_TRUE(log.Contains("target is null on TweenScale"));
    EXPECT_EQ(Events(), "stop");
}

TEST_F(TweenKinds, ThreeAxisResetClearsTheAxes) {
    auto t = Tween::Rotate(Tween::Key(), 1.0f, 0.0f);
    t->From(1, 2, 3).To(4, 5, 6).Global().Anchored().DisableAngleFixing().OnUpdate([](Vector3) {});
    // Reset puts back the axis flags, the local space, the angle fixing and the callback, but not
    // the anchored flag, so a reused tween keeps that setting.
    t->Reset();
    EXPECT_FALSE(t->startx || t->starty || t->startz || t->endx || t->endy || t->endz);
    EXPECT_TRUE(t->isLocal);
    EXPECT_TRUE(t->isAnchored) << "left as it was";
    EXPECT_FALSE(t->disableFixing);
    EXPECT_FALSE(t->onUpdateVector3);
    EXPECT_FALSE(t->CheckStop(*t));
}

TEST_F(TweenKinds, ScrubbingAThreeAxisTween) {
    Engine::GameObject* go = Object();
    auto t = Tween::Move(go, 1.0f, 0.0f);
    t->From(0, 0, 0).To(10, 20, 30).Ease(E::linear);
    // SetProgress writes the transform directly at half of each axis's way, without Start, so the
    // tween doesn't enter the list.
    t->SetProgress(0.5f);
    ExpectNear(go->transform()->localPosition(), {5, 10, 15});
    EXPECT_EQ(Listed(), 0);
}

}  // namespace
