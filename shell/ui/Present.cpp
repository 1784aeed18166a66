/*
 * Decides when the gift box may appear, shows it, and pays out coins on a tap. UpdateVisibility
 * reads the stored state, uses the device clock to decide whether to ask for the time, and passes
 * the answer to OnServerTime, which can make the gift available. OnTap then clears that state,
 * adds the coins and plays the closing animation. The stored keys carry the state between runs,
 * while updateRequired keeps repeated enables from starting a new check each time.
 */
#include "shell/ui/Present.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "engine/audio/AudioClip.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Text.h"
#include "foundation/extensions/BehaviourExtensions.h"
#include "foundation/formats/Value.h"
#include "foundation/prefs/Prefs.h"
#include "foundation/tween/TweenDelay.h"
#include "foundation/tween/TweenEase.h"
#include "foundation/tween/TweenRotate.h"
#include "foundation/tween/TweenScale.h"
#include "foundation/tween/TweenValue.h"
#include "services/prefs/UnixClock.h"

namespace VodoZadud::UI {

namespace {

constexpr const char* kAvailableKey = "present-available";
constexpr const char* kTimestampKey = "present-timestamp";
constexpr const char* kDateTimeKey = "present-datetime";

DateTime DeviceNow() { return DateTime::FromUnixSeconds(UnixClock::Now()); }

// A missing entry or one of another kind reads as a default DateTime, so AsDateTime is called only
// on a value that holds one.
DateTime StoredDateTime() {
  if (!Prefs::HasKey(kDateTimeKey)) return DateTime();
  const Value v = Prefs::Get(kDateTimeKey);
  if (v.kind() != ValueKind::DateTime) return DateTime();
  return v.AsDateTime();
}

double StoredTimestamp() {
  const Value v = Prefs::Get(kTimestampKey);
  if (!v.IsNumber()) return 0.0;
  return v.AsDouble();
}

// Anything but a stored true counts as no gift.
bool StoredAvailable() {
  const Value v = Prefs::Get(kAvailableKey);
  return v.kind() == ValueKind::Bool && v.AsBool();
}

}  // namespace

int Present::Amount(std::mt19937& generator) {
  return std::uniform_int_distribution<int>(kMinCoins, kMaxCoins)(generator);
}

// Callers may get their answer before this returns or later, when the time request ends. The
// result passed on is whether a gift is waiting.
void Present::UpdateVisibility(std::function<void(bool)> onComplete) {
  available = StoredAvailable();
  // A stored gift needs no time request. Otherwise a check runs only when one has been asked for,
  // by the initial value, a tap or the hourly timer.
  if (available || !updateRequired) {
    if (onComplete) onComplete(available);
    return;
  }
  updateRequired = false;
  available = false;
  gameObject()->SetActive(false);

  // While no gift waits, look again every hour.
  Tween::Stop(Tween::Key(this), "update");
  Engine::Ref<Present> self(this);
  Tween::Delay(kRecheckSeconds, [self] {
    if (Present* p = self.Get()) {
      p->updateRequired = true;
      p->UpdateVisibility();
    }
  })->Tags({"update"}).Start(this);

  const DateTime now = DeviceNow();
  // Less than a day on the device clock since the stored date ends the check without a request.
  // After 23 hours nothing is asked; the hourly timer tries again later.
  if (now.UnixTicks() - StoredDateTime().UnixTicks() < DateTime::TicksPerDay) {
    if (onComplete) onComplete(false);
    return;
  }
  AssetsManager* assets = vodoZadud.assetsManager.Get();
  if (!assets) {
    if (onComplete) onComplete(available);
    return;
  }
  assets->GetCurrentTimestamp(
      [self, onComplete](double seconds) {
        // "inf" or "nan" from a broken service would stop every later gift.
        if (!std::isfinite(seconds)) {
          const bool waiting = self ? self->available : false;
          if (onComplete) onComplete(waiting);
          return;
        }
        if (Present* p = self.Get()) {
          p->OnServerTime(seconds, onComplete);
        } else if (onComplete) {
          onComplete(false);
        }
      },
      [self, onComplete] {
        // A failed request changes nothing; the caller just gets the present state, or false if
        // this object is gone.
        const bool waiting = self ? self->available : false;
        if (onComplete) onComplete(waiting);
      });
}

void Present::OnServerTime(double seconds, const std::function<void(bool)>& onComplete) {
  if (!Prefs::HasKey(kDateTimeKey)) {
    // The first check starts the first day.
    Prefs::Set(kTimestampKey, Value(seconds));
    Prefs::Set(kDateTimeKey, Value(DeviceNow()));
    Prefs::Save(false);
  }
  // On the very first check this reads back the time just stored, so the difference below is 0 and
  // no gift appears yet.
  lastTimestamp = StoredTimestamp();
  // With a stored time of 1000000 the gift is due from 1086400 on. Without a canvas group nothing
  // is marked available, since the box could not be shown.
  if (canvasGroup && seconds - lastTimestamp >= kDaySeconds) {
    lastTimestamp = seconds;
    Prefs::Set(kAvailableKey, Value(true));
    Prefs::Save(false);
    // Both flags are set before the object is activated, because OnEnable switches the box off
    // again when available is false.
    updateRequired = false;
    available = true;
    Engine::CanvasGroup* group = canvasGroup.Get();
    group->SetAlpha(1.0f);
    transform()->SetLocalScale(Engine::Vector3(1.0f, 1.0f, 1.0f));
    gameObject()->SetActive(true);
    group->SetInteractable(true);
    // Shape 1 is the one a tap drives to 1, so it is put back to 0 for the new gift. Shape 0
    // belongs to the wobble.
    if (AnimatedRawImage* c = cover.Get(); c && c->shapes.size() >= 2) {
      c->shapes[1].value = 0.0f;
      c->SetVerticesDirty();
    }
  }
  if (onComplete) onComplete(available);
}

void Present::OnTap() {
  // The flag is cleared right away, so a second tap during the closing animation pays nothing.
  if (!available) return;
  updateRequired = true;
  available = false;

  Prefs::Set(kTimestampKey, Value(lastTimestamp));
  Prefs::Set(kDateTimeKey, Value(DeviceNow()));
  Prefs::Set(kAvailableKey, Value(false));
  // The used gift is saved before the coins are added and before any animation starts.
  Prefs::Save(false);

  if (Engine::CanvasGroup* group = canvasGroup.Get()) group->SetInteractable(false);

  const int amount = Amount(random);
  Preferences* preferences = vodoZadud.preferences.Get();
  if (preferences) {
    // A balance near the top of the range stays there instead of wrapping.
    const int64_t balance = static_cast<int64_t>(preferences->Coins()) + amount;
    preferences->SetCoins(static_cast<int32_t>(std::min<int64_t>(balance, INT32_MAX)));
  }

  if (Engine::Text* text = labelText.Get()) text->SetText(coinImageText + std::to_string(amount));
  const auto quad = Tween::EaseType::easeInOutQuad;
  if (Engine::CanvasGroup* l = label.Get()) {
    l->gameObject()->SetActive(true);
    l->SetAlpha(0.0f);
    Engine::Transform* t = l->transform();
    t->SetLocalScale(Engine::Vector3(0.5f, 0.5f, 1.0f));
    t->SetLocalEulerAngles(Engine::Vector3(0.0f, 0.0f, 5.0f));
    Engine::Ref<Engine::CanvasGroup> labelRef(l);
    auto labelAlpha = [labelRef](float v) {
      if (Engine::CanvasGroup* g = labelRef.Get()) g->SetAlpha(v);
    };
    // The label's alpha rises from 0.01 s to 0.26 s and falls from 0.75 s to 1 s. The turn from 5
    // to -10 degrees and the growth from 0.5 to 0.8 run across both.
    Tween::Value(0.25f, 0.01f)->From(0.0f).To(1.0f).OnUpdate(labelAlpha).Start(l);
    Tween::Rotate(Tween::Key(t), 1.0f, 0.01f)->To(Engine::Vector3(0.0f, 0.0f, -10.0f)).Ease(quad).Start();
    Tween::Scale(Tween::Key(t), 1.0f, 0.01f)->To(0.8f, 0.8f).Ease(quad).Start();
    Tween::Value(0.25f, 0.75f)->From(1.0f).To(0.0f).OnUpdate(labelAlpha).Start(l);
  }

  BehaviourExtensions::PlaySound(this, presentSound, preferences ? preferences->SoundFXVolume() : 1.0f);

  Engine::Ref<Present> self(this);
  if (AnimatedRawImage* c = cover.Get(); c && c->shapes.size() >= 2) {
    Engine::Ref<AnimatedRawImage> coverRef(c);
    Tween::Value(0.1f)->From(0.0f).To(1.0f).OnUpdate([coverRef](float v) {
      if (AnimatedRawImage* img = coverRef.Get(); img && img->shapes.size() >= 2) {
        img->shapes[1].value = v;
        img->SetVerticesDirty();
      }
    }).Start(c);
  }
  if (Engine::CanvasGroup* group = canvasGroup.Get()) {
    Engine::Ref<Engine::CanvasGroup> groupRef(group);
    // The box begins to fade after 0.1 s, when the 0.1 s cover tween above is due to end, and is
    // gone at 0.35 s.
    Tween::Value(0.25f, 0.1f)->From(group->alpha()).To(0.0f).OnUpdate([groupRef](float v) {
      if (Engine::CanvasGroup* g = groupRef.Get()) g->SetAlpha(v);
    }).Start(group);
  }
  if (particles) {
    Engine::Ref<Engine::GameObject> burst = particles;
    Tween::Scale(Tween::Key(transform()), 0.25f, 0.07f)
        ->To(1.5f, 1.5f)
        .Ease(quad)
        .OnStart([burst] {
          if (Engine::GameObject* b = burst.Get()) b->SetActive(true);
        })
        .Start();
  }
  // The label's tweens are the longest and end at about 1 s, so the object is switched off only
  // after they have played.
  Tween::Delay(1.25f, [self] {
    if (Present* p = self.Get()) p->gameObject()->SetActive(false);
  })->Start(this);
}

void Present::StartWobble() {
  // Stopping first keeps a repeated enable from leaving two loops writing to the same shape.
  StopWobble();
  AnimatedRawImage* c = cover.Get();
  if (!c || c->shapes.empty()) return;
  Engine::Ref<AnimatedRawImage> coverRef(c);
  // The value swings between -0.5 and 1.1, with 0.75 s for each direction.
  coverTween = Tween::Value(0.75f)
                   ->From(-0.5f)
                   .To(1.1f)
                   .Ease(Tween::EaseType::easeInOutQuad)
                   .Loop()
                   .PingPong()
                   .Tags({"shape"})
                   .OnUpdate([coverRef](float v) {
                     if (AnimatedRawImage* img = coverRef.Get(); img && !img->shapes.empty()) {
                       img->shapes[0].value = v;
                       img->SetVerticesDirty();
                     }
                   })
                   .Start(this);
}

void Present::StopWobble() {
  Tween::Stop(Tween::Key(this), "shape");
  coverTween.reset();
}

void Present::OnEnable() {
  vodoZadud.Resolve();
  if (!started_) {
    started_ = true;
    UpdateVisibility();
    if (!available) gameObject()->SetActive(false);
    // The first check may have left the object switched off, in which case no wobble is started.
    if (!isActiveAndEnabled()) return;
  } else if (!vodoZadud.empty()) {
    // On later enables a new check runs only if a tap or the timer asked for one; a box without a
    // gift switches itself off again.
    if (updateRequired) UpdateVisibility();
    if (!available) {
      gameObject()->SetActive(false);
      return;
    }
  }
  StartWobble();
}

void Present::OnDisable() {
  // Switched off here so that the next tap can activate the burst anew.
  if (Engine::GameObject* b = particles.Get()) b->SetActive(false);
  StopWobble();
}

}  // namespace VodoZadud::UI
