/*
 * Shows a coin balance that moves towards its target frame by frame. The settings' change event
 * only sets targetCoins; Update then steps currentCoins and redraws until the two are equal.
 */
#include "shell/ui/Coins.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/core/Time.h"
#include "engine/ui/Text.h"

namespace VodoZadud::UI {

void Coins::SetCoinsCount(int32_t value) {
  // Only the text is clamped: 120000 shows as 99999 while currentCoins keeps its value.
  if (Engine::Text* t = coinsText.Get()) t->SetText(coinImageText + std::to_string(std::clamp(value, 0, kMaxShown)));
}

int32_t Coins::StepTowards(int32_t current, int32_t target, float deltaTime) {
  if (current == target) return current;
  // The step is a share of the remaining gap, so it slows near the end: 0.02 s and a gap of 300
  // give 0.1 * 300 = 30. The share is at most 1, which prevents overshoot.
  const double factor = std::clamp(static_cast<double>(deltaTime) * 5.0, 0.0, 1.0);
  const double gap = static_cast<double>(target) - static_cast<double>(current);
  // nearbyint rounds half to even in the default rounding mode.
  double size = std::nearbyint(std::fabs(factor * gap));
  // At least 1, or a small gap would round to 0 and never close.
  size = std::clamp(size, 1.0, static_cast<double>(kMaxStep));
  const int64_t next = static_cast<int64_t>(current) + static_cast<int64_t>(gap > 0 ? size : -size);
  return static_cast<int32_t>(next);
}

void Coins::Start() {
  vodoZadud.Resolve();
  if (Preferences* p = vodoZadud.preferences.Get()) {
    // Setting both makes the first display jump to the balance instead of counting up.
    currentCoins = targetCoins = p->Coins();
  }
  SetCoinsCount(currentCoins);
}

void Coins::OnEnable() {
  vodoZadud.Resolve();
  Preferences* p = vodoZadud.preferences.Get();
  if (!p) return;
  Engine::Ref<Coins> self(this);
  subscription_ = p->onCoinsChange.Add(this, [self](int32_t balance) {
    if (Coins* c = self.Get()) c->targetCoins = balance;
  });
  subscribed_ = true;
  subscribedTo_ = Engine::Ref<Preferences>(p);
  // Changes made while disabled were not heard, so the target is read again.
  targetCoins = p->Coins();
}

void Coins::OnDisable() {
  if (subscribed_) {
    if (Preferences* p = subscribedTo_.Get()) p->onCoinsChange.Remove(subscription_);
    subscribed_ = false;
  }
}

void Coins::Update() {
  if (currentCoins == targetCoins) return;
  currentCoins = StepTowards(currentCoins, targetCoins, Engine::Time::deltaTime());
  SetCoinsCount(currentCoins);
}

}  // namespace VodoZadud::UI
