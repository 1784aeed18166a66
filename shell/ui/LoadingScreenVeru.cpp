/*
 * Shows and hides an overlay by fading its canvas group, with Show and Hide sharing one tween
 * routine. Show activates the object before fading, and Hide deactivates it only once the fade has
 * ended.
 */
#include "shell/ui/LoadingScreenVeru.h"

#include "engine/core/GameObject.h"
#include "engine/ui/CanvasGroup.h"
#include "foundation/tween/Tween.h"

void LoadingScreenVeru::Fade(float to, float time, std::function<void()> done) {
  Engine::CanvasGroup* group = canvasGroup.Get();
  if (!group) {
    // Without a group the end step runs at once, so Hide still switches the object off. It is
    // called untested, so callers must pass a non-empty function.
    done();
    return;
  }
  // Killed without completing: a hide that overtakes a show never runs the show's callback.
  Tween::Stop(Tween::Key(group));
  Engine::Ref<Engine::CanvasGroup> g(group);
  auto fade = Tween::Value(time);
  fade->From(group->alpha()).To(to).Ease(Tween::EaseType::easeOutQuad).OnUpdate([g](float a) {
    if (Engine::CanvasGroup* cg = g.Get()) cg->SetAlpha(a);
  });
  fade->OnComplete(std::move(done));
  fade->Start(group);
}

void LoadingScreenVeru::Show(std::function<void()> onComplete) {
  gameObject()->SetActive(true);
  Fade(1.0f, kShowTime, [onComplete] {
    if (onComplete) onComplete();
  });
}

void LoadingScreenVeru::Hide(std::function<void()> onComplete) {
  Engine::Ref<LoadingScreenVeru> self(this);
  Fade(0.0f, kHideTime, [self, onComplete] {
    if (LoadingScreenVeru* s = self.Get()) s->gameObject()->SetActive(false);
    if (onComplete) onComplete();
  });
}
