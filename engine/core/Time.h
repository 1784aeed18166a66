#pragma once

#include <cstdint>

namespace Engine {

// Frame clock. The App advances it once per frame: App::Step(dt) with the manual clock, or
// the real-time loop from the wall clock. Nothing else reads the wall clock.
class Time {
public:
    // Scaled seconds of this frame (unscaledDeltaTime * timeScale).
    static float deltaTime() { return static_cast<float>(s_.deltaTime); }
    static float unscaledDeltaTime() { return static_cast<float>(s_.unscaledDeltaTime); }
    static float timeScale() { return static_cast<float>(s_.timeScale); }
    // Negative values are taken as 0.
    static void SetTimeScale(float scale);
    // Scaled seconds since start-up, at the beginning of this frame.
    static float time() { return static_cast<float>(s_.time); }
    static double timeAsDouble() { return s_.time; }
    static float unscaledTime() { return static_cast<float>(s_.unscaledTime); }
    static double unscaledTimeAsDouble() { return s_.unscaledTime; }
    // Seconds since start-up; with the manual clock the sum of all steps.
    static float realtimeSinceStartup() { return static_cast<float>(s_.realtime); }
    static double realtimeSinceStartupAsDouble() { return s_.realtime; }
    // Frames begun so far; 1 during the first frame.
    static std::uint64_t frameCount() { return s_.frameCount; }
    // The real-time loop never steps by more than this (default 1/3 s).
    static float maximumDeltaTime() { return static_cast<float>(s_.maximumDeltaTime); }
    static void SetMaximumDeltaTime(float seconds);

    // Used by the App.
    static void Reset();
    static void BeginFrame(double unscaledDt, double realtimeNow);

private:
    struct State {
        double deltaTime = 0.0;
        double unscaledDeltaTime = 0.0;
        double timeScale = 1.0;
        double time = 0.0;
        double unscaledTime = 0.0;
        double realtime = 0.0;
        double maximumDeltaTime = 1.0 / 3.0;
        std::uint64_t frameCount = 0;
    };
    static State s_;
};

}  // namespace Engine
