/*
 * Checks when accelerometer readings become visible to behaviours. Readings are queued on the
 * App's Accelerometer, and a Step turns the queue into that frame's events, which stay readable
 * after the Step until the next one replaces them. The tests therefore queue first, step, and then
 * compare the counts with what a behaviour saw in its Update.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Core.h"
#include "engine/input/Accelerometer.h"

using namespace Engine;

namespace {

// Records what a behaviour sees of the accelerometer in its Update.
class Reader : public Behaviour {
public:
    std::vector<std::vector<Vector3>> seen;
    void Update() override {
        std::vector<Vector3> frame;
        if (Accelerometer* a = Accelerometer::current())
            for (const AccelerationEvent& e : a->events()) frame.push_back(e.acceleration);
        seen.push_back(frame);
    }
};

}  // namespace

TEST(Accelerometer, ReadingsReachTheNextFrameOnlyInOrder) {
    App app;
    auto* reader = GameObject::Create("reader")->AddComponent<Reader>();
    Accelerometer& acc = app.Get<Accelerometer>();
    EXPECT_EQ(Accelerometer::current(), &acc);

    // The empty frames after filled ones prove that old readings are dropped instead of being
    // repeated.
    const std::vector<std::vector<Vector3>> fed = {
        {{0.1f, 0.2f, -1.0f}, {0.3f, -0.4f, -0.9f}},
        {},
        {{-1.0f, 0.0f, 0.0f}},
        {},
    };
    for (const auto& frame : fed) {
        for (const Vector3& a : frame) acc.Queue(a);
        app.Step(1.0f / 60.0f);
        EXPECT_EQ(acc.eventCount(), static_cast<int>(frame.size()));
    }
    ASSERT_EQ(reader->seen.size(), fed.size());
    for (std::size_t i = 0; i < fed.size(); ++i) {
        ASSERT_EQ(reader->seen[i].size(), fed[i].size()) << "frame " << i;
        for (std::size_t k = 0; k < fed[i].size(); ++k) EXPECT_EQ(reader->seen[i][k], fed[i][k]) << "frame " << i;
    }
}

TEST(Accelerometer, ReadingsHandedInDuringAFrameWaitForTheNext) {
    App app;
    Accelerometer& acc = app.Get<Accelerometer>();
    struct Feeder : Behaviour {
        Accelerometer* acc = nullptr;
        int frame = 0;
        void Update() override {
            // By the time Update runs, this frame's events are already fixed, so the reading made
            // in the first Step shows a count of 0 there, 1 in the second Step and 0 again in the
            // third.
            if (frame++ == 0) acc->Queue(Vector3{0.0f, 1.0f, 0.0f});
        }
    };
    auto* feeder = GameObject::Create("feeder")->AddComponent<Feeder>();
    feeder->acc = &acc;
    app.Step(0.02f);
    EXPECT_EQ(acc.eventCount(), 0);
    app.Step(0.02f);
    ASSERT_EQ(acc.eventCount(), 1);
    EXPECT_EQ(acc.events()[0].acceleration, Vector3(0.0f, 1.0f, 0.0f));
    app.Step(0.02f);
    EXPECT_EQ(acc.eventCount(), 0);
}

TEST(Accelerometer, NothingHandedInMeansNoReadings) {
    App app;
    Accelerometer& acc = app.Get<Accelerometer>();
    for (int i = 0; i < 3; ++i) {
        app.Step(0.02f);
        EXPECT_EQ(acc.eventCount(), 0);
    }
}

TEST(Accelerometer, EachAppHasItsOwn) {
    {
        App first;
        // This App ends without a Step, so the reading is still pending when it goes. The second
        // App must not receive it.
        first.Get<Accelerometer>().Queue(Vector3{1.0f, 0.0f, 0.0f});
    }
    App second;
    Accelerometer& acc = second.Get<Accelerometer>();
    second.Step(0.02f);
    EXPECT_EQ(acc.eventCount(), 0);
    EXPECT_EQ(Accelerometer::current(), &acc);
}
