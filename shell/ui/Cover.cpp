/*
 * Runs a one-shot timer for the long press, restarted by each pointer down and cancelled by up,
 * exit or disable. Clicks go to the book separately.
 */
#include "shell/ui/Cover.h"

#include "foundation/tween/TweenDelay.h"
#include "shell/ui/Book.h"

namespace VodoZadud::UI {

bool Cover::LongPressPending() const { return tween && Tween::IsRunning(Tween::Key(this), "long-tap"); }

void Cover::OnPointerDown(Engine::PointerEventData&) {
  StopTimer();
  Engine::Ref<Cover> self(this);
  tween = Tween::Delay(LONG_TAP_DURATION, [self] {
    if (Cover* c = self.Get()) {
      // Dropped before LongTap, so LongPressPending is already false inside it.
      c->tween.reset();
      c->LongTap();
    }
  });
  tween->RealTime().Tags({"long-tap"}).Start(this);
}

void Cover::OnPointerUp(Engine::PointerEventData&) { StopTimer(); }
void Cover::OnPointerExit(Engine::PointerEventData&) { StopTimer(); }

void Cover::OnPointerClick(Engine::PointerEventData&) {
  if (Book* b = book.Get()) b->OpenBook();
}

void Cover::OnDisable() { StopTimer(); }

void Cover::StopTimer() {
  // The tag limits the stop to this timer among the tweens under the same key.
  if (tween) Tween::Stop(Tween::Key(this), "long-tap");
  tween.reset();
}

}  // namespace VodoZadud::UI
