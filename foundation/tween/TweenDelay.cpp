/*
 * Adds up frame time until it reaches `time`, then marks itself stopped before running its end
 * callbacks.
 */
#include "foundation/tween/Tween.h"

void Tween::TweenDelay::Update() {
    if (paused) return;
    runningTime += FrameTime();
    if (runningTime < time) return;
    // Ends without the stop callbacks.
    Cancel();
    stop = true;
    if (onComplete) onComplete();
    if (onFinal) onFinal();
}
