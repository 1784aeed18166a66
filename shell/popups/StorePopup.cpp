/*
 * Shows and hides popups with two tweens, one for the backdrop's alpha and one for the panel's
 * place. Show() may ask the parents' gate first and then enters the virtual Show(onComplete),
 * which subclasses extend. Interface input goes off at the start of either animation and on again
 * in its completion callback, through the reference kept in eventSystem. Hiding ends with the
 * object inactive, then onComplete, then onClose.
 */
#include "shell/popups/StorePopup.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/input/EventSystem.h"
#include "engine/ui/CanvasGroup.h"
#include "foundation/extensions/BehaviourExtensions.h"
#include "foundation/formats/HashtableExtensions.h"
#include "foundation/tween/Tween.h"
#include "services/analytics/AnalyticsManager.h"
#include "services/prefs/Preferences.h"
#include "shell/popups/ParentGateNumbers.h"

namespace VodoZadud {

Engine::Event<BasePopup*>& BasePopup::onShowStarted() {
  static Engine::Event<BasePopup*> event;
  return event;
}

void BasePopup::Show() {
  if (ParentGateNumbers* gate = parentsGatePopup.Get()) {
    Engine::Ref<BasePopup> self(this);
    // A failed gate ends this showing: onClose runs once and is spent, as after a hide.
    gate->Show(
        [self] {
          // This overload skips the gate, so a passed gate isn't asked again.
          if (BasePopup* p = self.Get()) p->Show(std::function<void()>());
        },
        [self] {
          BasePopup* p = self.Get();
          if (auto close = p ? std::exchange(p->onClose, nullptr) : nullptr) close();
        });
    return;
  }
  Show(std::function<void()>());
}

void BasePopup::Hide() {
  // Goes through the virtual overload, so a subclass's own ending also runs; ParentsGatePopup
  // needs this for its fail callback.
  Hide([] {});
}

float BasePopup::SoundVolume() const {
  const Preferences* p = preferences ? preferences.Get() : Preferences::instance();
  return p ? p->SoundFXVolume() : 1.0f;
}

void BasePopup::TakeEventSystem() {
  // Kept from the first call, so the completion callback turns on the same event system that was
  // turned off here.
  if (!eventSystem) eventSystem = Engine::EventSystem::current();
  if (Engine::EventSystem* es = eventSystem.Get()) es->SetEnabled(false);
}

void BasePopup::Show(std::function<void()> onComplete) {
  onShowStarted().Raise(this);
  TakeEventSystem();
  Engine::GameObject* go = gameObject();
  Engine::Transform* panel = content.Get();
  // Only an inactive popup is put at its start; one caught while hiding carries on from its
  // present place and alpha.
  if (!go->activeSelf()) {
    go->SetActive(true);
    if (panel) panel->SetLocalPosition(hidePosition);
    if (Engine::CanvasGroup* f = fadeScreen.Get()) f->SetAlpha(0.0f);
  }
  transform()->SetAsLastSibling();
  BehaviourExtensions::PlaySound(this, popupSound, SoundVolume());
  // Both tweens run under the panel's key, so one Stop covers the fade and the move of an earlier
  // animation.
  if (panel) Tween::Stop(Tween::Key(panel), kTweenTag);

  Engine::Ref<BasePopup> self(this);
  Engine::Ref<Engine::CanvasGroup> g(fadeScreen.Get());
  auto fade = Tween::Value(kAnimationTime);
  fade->From(g ? g->alpha() : 0.0f).To(1.0f).Tags({kTweenTag}).OnUpdate([g](float a) {
    if (Engine::CanvasGroup* cg = g.Get()) cg->SetAlpha(a);
  });
  fade->Start(panel ? Tween::Key(panel) : Tween::Key(this));

  // Runs when the move ends, at 0.1 + 0.3 = 0.4 s; the delay used without a panel gives the same
  // time.
  auto done = [self, onComplete] {
    BasePopup* p = self.Get();
    if (!p) return;
    if (Engine::EventSystem* es = p->eventSystem.Get()) es->SetEnabled(true);
    if (onComplete) onComplete();
  };
  if (panel) {
    auto move = Tween::Move(panel, kAnimationTime, kFollowDelay);
    move->Local().To(showPosition).Tags({kTweenTag}).OnComplete(done);
    move->Start();
  } else {
    Tween::Delay(kAnimationTime + kFollowDelay, done)->Target(this).Tags({kTweenTag}).Start();
  }
}

void BasePopup::Hide(std::function<void()> onComplete) {
  Engine::GameObject* go = gameObject();
  // For a popup that is already inactive, neither onComplete nor onClose is called.
  if (!go->activeSelf()) return;
  TakeEventSystem();
  BehaviourExtensions::PlaySound(this, popupSound, SoundVolume());
  Engine::Transform* panel = content.Get();
  if (panel) Tween::Stop(Tween::Key(panel), kTweenTag);

  Engine::Ref<BasePopup> self(this);
  Engine::Ref<Engine::CanvasGroup> g(fadeScreen.Get());
  auto fade = Tween::Value(kAnimationTime, kFollowDelay);
  fade->From(g ? g->alpha() : 0.0f).To(0.0f).Tags({kTweenTag}).OnUpdate([g](float a) {
    if (Engine::CanvasGroup* cg = g.Get()) cg->SetAlpha(a);
  });
  // The fade ends last, at 0.4 s against 0.3 s for the panel, so it carries the completion.
  fade->OnComplete([self, onComplete] {
    BasePopup* p = self.Get();
    if (!p) return;
    p->gameObject()->SetActive(false);
    if (Engine::EventSystem* es = p->eventSystem.Get()) es->SetEnabled(true);
    p->eventSystem = nullptr;
    if (onComplete) onComplete();
    // Emptied before the call, so an onClose that the callback sets for a later showing is kept.
    if (auto close = std::exchange(p->onClose, nullptr)) close();
  });
  fade->Start(panel ? Tween::Key(panel) : Tween::Key(this));
  if (panel) {
    auto move = Tween::Move(panel, kAnimationTime);
    move->Local().To(hidePosition).Tags({kTweenTag});
    move->Start();
  }
}

void BasePopup::Hide(std::function<void()> onComplete, const std::string& eventName, const MapPtr& hashtable) {
  SendEvent(eventName, hashtable);
  Hide(std::move(onComplete));
}

void BasePopup::SendEvent(const std::string& eventName, const MapPtr& hashtable) {
  if (!hashtable) {
    AnalyticsManager::Instance()->SendEvent(eventName);
    return;
  }
  auto params = std::make_shared<ValueMap>(HashtableExtensions::ToDictionary(hashtable));
  AnalyticsManager::Instance()->SendEvent(eventName, params);
}

}  // namespace VodoZadud
