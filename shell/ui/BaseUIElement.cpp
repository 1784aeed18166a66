/*
 * Fades a control's canvas group and switches its object on or off around the fade. The private
 * names read the other way round from their effect: FadeOut raises alpha to 1 for Show, and FadeIn
 * lowers it to 0 for Hide. Start subscribes to the shared scene-change event, and OnDestroy must
 * undo that.
 */
#include "shell/ui/BaseUIElement.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "foundation/tween/Tween.h"

Engine::Event<>& BaseUIElement::onStartSceneChange() {
  static Engine::Event<> event;
  return event;
}

void BaseUIElement::Show(float fadeOutTime, std::function<void()> onComplete) {
  FadeOut(fadeOutTime, std::move(onComplete));
}

void BaseUIElement::Hide(float fadeInTime, std::function<void()> onComplete) {
  FadeIn(fadeInTime, std::move(onComplete));
}

void BaseUIElement::SetActiveRaycast(bool value) {
  if (auto* button = gameObject()->GetComponent<Engine::Button>()) button->SetInteractable(value);
}

void BaseUIElement::Start() {
  Engine::Ref<BaseUIElement> self(this);
  sceneChange_ = onStartSceneChange().Add(this, [self] {
    // This overload calls the virtual Hide, so a subclass's override runs here too.
    if (BaseUIElement* e = self.Get()) e->Hide();
  });
}

void BaseUIElement::OnDestroy() {
  // The event outlives the element.
  onStartSceneChange().Remove(sceneChange_);
}

void BaseUIElement::FadeOut(float time, std::function<void()> onComplete) {
  // A finished hide leaves the object inactive, so it is switched on before the fade.
  gameObject()->SetActive(true);
  SetActiveRaycast(true);
  Engine::Ref<Engine::CanvasGroup> g(canvasGroup.Get());
  auto fade = Tween::Value(time);
  // Without a canvas group the tween still runs from 1 to 1, acting as a timer for onComplete.
  fade->From(g ? g->alpha() : 1.0f).To(1.0f).Tags({kFadeTag}).OnUpdate([g](float a) {
    if (Engine::CanvasGroup* cg = g.Get()) cg->SetAlpha(a);
  });
  if (onComplete) fade->OnComplete(std::move(onComplete));
  fade->Start(this);
}

void BaseUIElement::FadeIn(float time, std::function<void()> onComplete) {
  // Input goes off before the fade, so a disappearing button cannot be pressed.
  SetActiveRaycast(false);
  Engine::Ref<Engine::CanvasGroup> g(canvasGroup.Get());
  Engine::Ref<BaseUIElement> self(this);
  auto fade = Tween::Value(time);
  fade->From(g ? g->alpha() : 0.0f).To(0.0f).Tags({kFadeTag}).OnUpdate([g](float a) {
    if (Engine::CanvasGroup* cg = g.Get()) cg->SetAlpha(a);
  });
  fade->OnComplete([self, onComplete] {
    // The object is deactivated before onComplete, so a callback that shows the element again is
    // not undone.
    if (BaseUIElement* e = self.Get()) e->gameObject()->SetActive(false);
    if (onComplete) onComplete();
  });
  fade->Start(this);
}
