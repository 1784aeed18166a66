/*
 * Ends on its first unpaused step, marked stopped before the callbacks run.
 */
#include "foundation/tween/Tween.h"

void Tween::TweenNextFrame::Update() {
    if (paused) return;
    Cancel();
    stop = true;
    if (onComplete) onComplete();
    if (onFinal) onFinal();
}
