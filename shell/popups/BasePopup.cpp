/*
 * Shows and hides a popup by moving its panel and fading its backdrop together. Show may first
 * pass through the parental gate, then ShowAction registers the popup and Animate runs the tweens;
 * Hide uses the same Animate towards the hidden place. Input is off from the start of each
 * animation until its completion callback.
 */
#include "shell/popups/BasePopup.h"

#include "engine/core/GameObject.h"
#include "engine/input/EventSystem.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "foundation/extensions/BehaviourExtensions.h"
#include "foundation/tween/Tween.h"
#include "shell/popups/ParentGateNumbers.h"
#include "shell/ui/UIController.h"

void BasePopup::Show(std::function<void()> onComplete) {
  if (canShowParentalGateBeforeShow) {
    UIController* ui = UIController::instance.Get();
    VodoZadud::ParentGateNumbers* gate = ui ? ui->parentalGatePopup.Get() : nullptr;
    if (gate) {
      Engine::Ref<BasePopup> self(this);
      // A failed gate ends this showing: onClose runs once and is spent, as after a hide.
      gate->Show(
          [self, onComplete] {
            if (BasePopup* p = self.Get()) p->ShowAction(onComplete);
          },
          [self] {
            BasePopup* p = self.Get();
            if (auto close = p ? std::exchange(p->onClose, nullptr) : nullptr) close();
          });
      return;
    }
  }
  ShowAction(std::move(onComplete));
}

void BasePopup::ShowAction(std::function<void()> onComplete) {
  UIController::AddPopup(this);
  ToggleEventSystem(false);
  Engine::GameObject* go = gameObject();
  // Only a popup that was inactive is put at its starting place. One still sliding out turns round
  // from where it is.
  if (!go->activeSelf()) {
    go->SetActive(true);
    if (Engine::RectTransform* c = content.Get())
      c->SetAnchoredPosition(Engine::Vector2(_hidePosition.x, _hidePosition.y));
    if (Engine::CanvasGroup* f = fadeScreen.Get()) f->SetAlpha(0.0f);
  }
  transform()->SetAsLastSibling();
  BehaviourExtensions::PlaySound(this, popupSound, 1.0f);
  KillTweens();

  Engine::Ref<BasePopup> self(this);
  Animate(1.0f, _showPosition.y, 0.0f, [self, onComplete] {
    BasePopup* p = self.Get();
    if (!p) return;
    // Reset before onComplete, which may start a hide and store a new tween here.
    p->_popupMove.reset();
    p->ToggleEventSystem(true);
    if (onComplete) onComplete();
  });
}

void BasePopup::Hide(std::function<void()> onComplete, float delayMove) {
  Engine::GameObject* go = gameObject();
  // For a popup that is already inactive neither onComplete nor onClose runs.
  if (!go->activeSelf()) return;
  UIController::RemoveLastPopup(true);
  ToggleEventSystem(false);
  BehaviourExtensions::PlaySound(this, popupSound, 1.0f);
  KillTweens();

  Engine::Ref<BasePopup> self(this);
  Animate(0.0f, _hidePosition.y, delayMove, [self, onComplete] {
    BasePopup* p = self.Get();
    if (!p) return;
    p->_popupMove.reset();
    // Switched off before the callbacks, so that one which shows the popup again is not undone.
    p->gameObject()->SetActive(false);
    p->ToggleEventSystem(true);
    if (onComplete) onComplete();
    // Taken out first: the callback may show the popup again and set a new one.
    if (auto close = std::exchange(p->onClose, nullptr)) close();
  });
}

// Fades the backdrop to `alpha` and slides the content to `y` (after `delayMove`); `done` runs
// when the slide ends, or after the same time without content.
void BasePopup::Animate(float alpha, float y, float delayMove, std::function<void()> done) {
  // The backdrop does not wait for delayMove: with a delay of 0.2 it is done after 0.3 seconds and
  // the slide after 0.5.
  if (Engine::CanvasGroup* f = fadeScreen.Get()) {
    Engine::Ref<Engine::CanvasGroup> g(f);
    auto fade = Tween::Value(kFadeTime);
    fade->From(f->alpha()).To(alpha).Ease(Tween::EaseType::easeOutQuad).OnUpdate([g](float a) {
      if (Engine::CanvasGroup* cg = g.Get()) cg->SetAlpha(a);
    });
    _popupFade = fade->Start(f);
  }
  if (Engine::RectTransform* c = content.Get()) {
    auto move = Tween::Move(c, kFadeTime, delayMove);
    move->Local().ToY(y).Ease(Tween::EaseType::easeOutQuad).OnComplete(std::move(done));
    _popupMove = move->Start();
  } else {
    _popupMove = Tween::Delay(kFadeTime + delayMove, std::move(done))->Target(this).Start();
  }
}

// Input stays off after a kill, so callers must start a new animation, whose end turns it on. A
// show cut short by a hide never runs its onComplete.
void BasePopup::KillTweens() {
  // Killed, not finished: their completions must not run.
  if (_popupFade) _popupFade->Stop();
  if (_popupMove) _popupMove->Stop();
  _popupFade.reset();
  _popupMove.reset();
}

// Remembers the event system it first found, so the one switched off is also the one switched on
// again.
void BasePopup::ToggleEventSystem(bool toggle) {
  if (!_eventSystem) _eventSystem = Engine::EventSystem::current();
  if (Engine::EventSystem* es = _eventSystem.Get()) es->SetEnabled(toggle);
}
