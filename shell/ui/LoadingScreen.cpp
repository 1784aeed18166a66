/*
 * Fades an overlay in and out and keeps the event system disabled while it is up. Show takes input
 * away and Down gives it back, either at the end of a fade to zero or directly when no fade can
 * run. The counter tells whether the overlay is up, while isShow tells which way it is heading.
 */
#include "shell/ui/LoadingScreen.h"

#include "engine/core/GameObject.h"
#include "engine/input/EventSystem.h"
#include "engine/ui/CanvasGroup.h"
#include "foundation/tween/Tween.h"

namespace VodoZadud::Misc {

void LoadingScreen::Show(std::function<void()> onComplete) {
  if (_visibleCounter > 0) {
    // Shown again while it fades out: it stays up instead of going down under the caller.
    if (!isShow && canvasGroup && gameObject()->activeInHierarchy()) {
      isShow = true;
      FadeCanvas(1.0f, std::move(onComplete), kFadeTime, 0.0f);
      return;
    }
    // Already up: the counter is not raised again, so shows don't stack and one Hide is enough for
    // several of them.
    if (onComplete) onComplete();
    return;
  }
  isShow = true;
  ++_visibleCounter;
  if (Engine::EventSystem* es = Engine::EventSystem::current()) {
    // Remembered because the same event system has to be enabled again in Down, whatever is
    // current by then.
    _eventSystem = es;
    es->SetEnabled(false);
  }
  Engine::CanvasGroup* group = canvasGroup.Get();
  if (!group) {
    gameObject()->SetActive(true);
    if (onComplete) onComplete();
    return;
  }
  if (!gameObject()->activeSelf()) {
    gameObject()->SetActive(true);
    group->SetAlpha(0.0f);
  }
  FadeCanvas(1.0f, std::move(onComplete), kFadeTime, 0.0f);
}

void LoadingScreen::Down() {
  gameObject()->SetActive(false);
  if (Engine::EventSystem* es = _eventSystem.Get()) es->SetEnabled(true);
  _eventSystem = nullptr;
  if (_visibleCounter > 0) --_visibleCounter;
}

void LoadingScreen::FadeCanvas(float targetOpacity, std::function<void()> onComplete, float time, float delay) {
  Tween::Stop(Tween::Key(this), kTweenTag);
  Engine::Ref<Engine::CanvasGroup> g(canvasGroup.Get());
  Engine::Ref<LoadingScreen> self(this);
  auto fade = Tween::Value(time, delay);
  // Starting from the present alpha lets a reversed fade go on without a jump.
  fade->From(g ? g->alpha() : 0.0f).To(targetOpacity).Tags({kTweenTag}).OnUpdate([g](float a) {
    if (Engine::CanvasGroup* cg = g.Get()) cg->SetAlpha(a);
  });
  fade->OnComplete([self, targetOpacity, onComplete] {
    LoadingScreen* s = self.Get();
    // Only a fade to exactly zero ends in Down; a fade in leaves input disabled.
    if (s && targetOpacity == 0.0f) s->Down();
    if (onComplete) onComplete();
  });
  fade->Start(this);
}

void LoadingScreen::Hide(float time, float delay) {
  if (_visibleCounter <= 0 && !gameObject()->activeInHierarchy()) return;
  isShow = false;
  if (!canvasGroup) {
    Down();
    return;
  }
  if (gameObject()->activeInHierarchy())
    FadeCanvas(0.0f, nullptr, time, delay);
  else
    Down();  // switched off from outside while up: still give input back
}

}  // namespace VodoZadud::Misc
