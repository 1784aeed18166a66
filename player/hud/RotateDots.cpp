/*
 * Turns all dots together with one looping linear tween from 0 to 360 degrees. Both ends are the
 * same orientation, so the loop restarts without a visible jump.
 */
#include "player/hud/RotateDots.h"

#include "engine/core/Transform.h"
#include "engine/math/Vector3.h"
#include "engine/ui/Image.h"

namespace DotsAnimations {

RotateDots::RotateDots(Dots dots_, float animationTime_) : AnimateDotsCommand(nullptr, std::move(dots_), animationTime_) {}

void RotateDots::Animate() {
    // The callback holds its own copy of the list and so doesn't depend on this command; dots that
    // are gone are skipped.
    const Dots targets = dots;
    // The angle is negated to turn clockwise: a value of 90 sets z to -90.
    animationTween = Tween::Value(animationTime)
                         ->From(0.0f)
                         .To(360.0f)
                         .Ease(Tween::EaseType::linear)
                         .Loop()
                         .OnUpdate(std::function<void(float)>([targets](float value) {
                             for (const auto& ref : targets)
                                 if (Engine::UI::Image* dot = ref.Get())
                                     dot->transform()->SetLocalEulerAngles(Engine::Vector3(0.0f, 0.0f, -value));
                         }))
                         .Start();
}

}  // namespace DotsAnimations
