/*
 * Runs one of three dot animations while the behaviour is enabled. Awake builds a command for each
 * from the current settings, OnEnable executes the one that animationType selects and keeps its
 * tween, and OnDisable stops that tween.
 */
#include "player/hud/DotsAnimator.h"

#include "engine/core/CloneMap.h"
#include "engine/ui/Image.h"
#include "player/hud/FadeDots.h"
#include "player/hud/RotateDots.h"
#include "player/hud/ScaleDots.h"

namespace DotsAnimations {

// The commands stay null in the copy until its own Awake, so two indicators never share one.
DotsAnimator::DotsAnimator(const DotsAnimator& other)
    : Engine::Behaviour(other),
      dots(other.dots),
      animationTime(other.animationTime),
      minAlpha(other.minAlpha),
      maxAplha(other.maxAplha),
      animationType(other.animationType) {}

void DotsAnimator::RemapReferences(const Engine::CloneMap& map) {
    for (auto& dot : dots) map.Remap(dot);
}

void DotsAnimator::Awake() {
    _rotateDots = std::make_unique<RotateDots>(dots, animationTime);
    _scaleDots = std::make_unique<ScaleDots>(dots, animationTime, minAlpha, maxAplha);
    _fadeDots = std::make_unique<FadeDots>(dots, animationTime, minAlpha, maxAplha);
}

void DotsAnimator::StopAnimation() {
    if (_animationTween) _animationTween->Stop();
    _animationTween = nullptr;
}

void DotsAnimator::OnEnable() {
    // Stops a tween still held here, which would otherwise loop on with nothing left to stop it.
    StopAnimation();
    AnimateDotsCommand* command = nullptr;
    switch (animationType) {
        case AnimationType::Scale: command = _scaleDots.get(); break;
        case AnimationType::Rotate: command = _rotateDots.get(); break;
        case AnimationType::Alpha: command = _fadeDots.get(); break;
    }
    // Null before Awake has run or when animationType holds none of the three values.
    if (!command) return;
    command->Execute();
    _animationTween = command->animationTween;
}

void DotsAnimator::OnDisable() { StopAnimation(); }

}  // namespace DotsAnimations
