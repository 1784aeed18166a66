/*
 * Fades the user id label in and out through its canvas group. Show and Hide both stop the running
 * fade first and start from the current alpha, so a label caught at 0.4 continues from there
 * without a jump.
 */
#include "shell/ui/UIUserID.h"

#include "engine/core/GameObject.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Text.h"
#include "foundation/tween/Tween.h"
#include "services/prefs/UserPreferences.h"

void UIUserID::Refresh() {
  if (Engine::Text* t = text.Get()) t->SetText(VodoZadud::UserPreferences::Instance()->UserID());
}

void UIUserID::KillFades() {
  // Fades are keyed by the canvas group; a leftover one would write the same alpha as the new one.
  if (Engine::CanvasGroup* g = canvasGroup.Get()) Tween::Stop(Tween::Key(g));
}

void UIUserID::Show(float fadeOutTime, float delay) {
  KillFades();
  Refresh();
  gameObject()->SetActive(true);
  Engine::CanvasGroup* group = canvasGroup.Get();
  if (!group) return;
  Engine::Ref<Engine::CanvasGroup> g(group);
  auto fade = Tween::Value(fadeOutTime, delay);
  fade->From(group->alpha()).To(1.0f).Ease(Tween::EaseType::easeOutQuad).OnUpdate([g](float a) {
    if (Engine::CanvasGroup* cg = g.Get()) cg->SetAlpha(a);
  });
  fade->Start(group);
}

void UIUserID::Hide(float fadeInTime, std::function<void()> onComplete) {
  KillFades();
  Engine::CanvasGroup* group = canvasGroup.Get();
  Engine::Ref<UIUserID> self(this);
  // The completion may destroy this label, so it is looked up again before being switched off.
  auto finish = [self, onComplete] {
    // The completion runs before the label goes.
    if (onComplete) onComplete();
    if (UIUserID* u = self.Get()) u->gameObject()->SetActive(false);
  };
  // With nothing to fade, the completion runs before Hide returns.
  if (!group) {
    finish();
    return;
  }
  Engine::Ref<Engine::CanvasGroup> g(group);
  auto fade = Tween::Value(fadeInTime);
  fade->From(group->alpha()).To(0.0f).Ease(Tween::EaseType::easeOutQuad).OnUpdate([g](float a) {
    if (Engine::CanvasGroup* cg = g.Get()) cg->SetAlpha(a);
  });
  fade->OnComplete(finish);
  fade->Start(group);
}
