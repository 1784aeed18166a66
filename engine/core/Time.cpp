/*
 * Advances the one static frame clock; totals are kept as doubles so that small steps still add up
 * after a long run.
 */
#include "engine/core/Time.h"

namespace Engine {

Time::State Time::s_;

void Time::SetTimeScale(float scale) { s_.timeScale = scale < 0.0f ? 0.0 : scale; }

void Time::SetMaximumDeltaTime(float seconds) { s_.maximumDeltaTime = seconds > 0.0f ? seconds : 1.0 / 3.0; }

void Time::Reset() { s_ = State{}; }

void Time::BeginFrame(double unscaledDt, double realtimeNow) {
    if (unscaledDt < 0.0) unscaledDt = 0.0;
    s_.unscaledDeltaTime = unscaledDt;
    // With a scale of 0.5, a step of 0.02 s adds 0.01 to time and 0.02 to unscaledTime.
    s_.deltaTime = unscaledDt * s_.timeScale;
    s_.unscaledTime += unscaledDt;
    s_.time += s_.deltaTime;
    s_.realtime = realtimeNow;
    ++s_.frameCount;
}

}  // namespace Engine
