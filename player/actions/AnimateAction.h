#pragma once

#include <cstdint>
#include <memory>
#include <random>

#include "engine/core/Ref.h"
#include "foundation/tween/Tween.h"
#include "player/actions/BaseAction.h"

namespace ZozuVeradi::Components {
class FrameAnimationComponent;
}

namespace ZozuVeradi::Actions {

struct AnimateSettings {
    // Seconds before each further pass of a looping run.
    float interval = 0.1f;
    bool loop = false;
    bool pingPong = false;
    // One random frame per start.
    bool isRandom = false;
    // One frame further per start.
    bool isSequence = false;
    // Counted from 1, at least 1; both 1 means every frame. Lowered to the animation's frame
    // count at a start, and kept so.
    int32_t fromFrame = 1;
    int32_t toFrame = 1;

    static AnimateSettings Read(const MapPtr& data, const BaseAction& owner);
    bool operator==(const AnimateSettings&) const = default;
};

// Drives the frame animation of its target node: plays a range of frames over time (once,
// looping with a pause between passes, or forth and back), shows one random frame, or steps a
// sequence on by one frame per start. `time` is the time of one frame step.
class AnimateAction : public ActionOf<AnimateAction, AnimateSettings> {
public:
    AnimateAction();
    ~AnimateAction() override;

    // The current App's random source of every animate action; tests seed it.
    static std::mt19937& Source();
    static void Seed(uint32_t seed);

    void StopPlaying() override;
    void Start() override;
    // Also shows the animation's first frame.
    void Stop() override;
    void ResetAction() override;

    // One step of the sequence.
    void NextSequence();
    // One pass over the frames, beginning after `wait` seconds.
    void Animate(float wait);
    // The frame a run ends on.
    void SetCompleteFrame();

    // The sequence runs backwards.
    bool reversed = false;
    // The target's frame animation, taken at each start.
    Engine::Ref<Components::FrameAnimationComponent> animation;
    // The running pass, the wait for the next one, or null.
    std::shared_ptr<Tween::Base> animationTween;

private:
    void PassComplete();
    // Tagged with the scene's action tag, kept, started (after `delay`), held while the
    // scene is paused.
    void Run(const std::shared_ptr<Tween::Base>& tween, float delay);
};

}  // namespace ZozuVeradi::Actions
