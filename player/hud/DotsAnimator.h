#pragma once

#include <memory>

#include "engine/core/Behaviour.h"
#include "player/hud/AnimateDotsCommand.h"

namespace DotsAnimations {

// A waiting indicator made of dot images, animated by one looping tween while it is enabled.
// The settings are read once, when the behaviour wakes; later changes do not reach the
// animation.
class DotsAnimator : public Engine::Behaviour {
public:
    enum class AnimationType : int { Scale = 0, Rotate = 1, Alpha = 2 };

    DotsAnimator() = default;
    // Copies the settings, not the running animation.
    DotsAnimator(const DotsAnimator& other);
    ENGINE_CLONEABLE(DotsAnimator)

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void RemapReferences(const Engine::CloneMap& map) override;

    // The running tween, or null.
    const Tween::TweenPtr& animationTween() const { return _animationTween; }

    Dots dots;
    float animationTime = 1.0f;
    float minAlpha = 0.25f;
    float maxAplha = 0.75f;
    AnimationType animationType = AnimationType::Scale;

private:
    void StopAnimation();

    Tween::TweenPtr _animationTween;
    std::unique_ptr<AnimateDotsCommand> _rotateDots;
    std::unique_ptr<AnimateDotsCommand> _scaleDots;
    std::unique_ptr<AnimateDotsCommand> _fadeDots;
};

}  // namespace DotsAnimations
