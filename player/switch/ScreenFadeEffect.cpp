/*
 * Two tweens under one target and tag drive the alpha of a black image, 0 to 1 in PreProcess and 1
 * to 0 in PostProcess, and each stops its predecessor first. The base step follows the end of the
 * darkening but the start of the fade back, so the switch carries on while the overlay is still
 * clearing. The generation number ties that late clean-up to the overlay it was started for.
 */
#include "player/switch/ScreenFadeEffect.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "foundation/tween/Tween.h"
#include "player/hud/HUD.h"
#include "player/Player.h"

namespace ZozuVeradi::SceneSwitchEffects {

namespace {

// The overlay must sit under the HUD's canvas to be drawn; the HUD component itself is on the
// object above it.
Engine::Transform* HudTransform(Player* p) {
  auto* c = p ? dynamic_cast<Engine::Component*>(p->setup.hud.Get()) : nullptr;
  // Prefers the canvas, falls back to the component's own transform, and gives null without a
  // player or HUD component; the overlay then gets no parent.
  if (auto* hud = dynamic_cast<HUD*>(c))
    if (Engine::Canvas* canvas = hud->canvas.Get()) return canvas->transform();
  return c ? c->transform() : nullptr;
}

}  // namespace

void ScreenFadeEffect::SetAlpha(float alpha) {
  if (Engine::RawImage* img = image.Get()) img->SetColor(Engine::Color(0.0f, 0.0f, 0.0f, alpha));
}

void ScreenFadeEffect::DestroyOverlay(Engine::GameObject* overlay, unsigned generation) {
  // Does nothing when the overlay is already gone, replaced, or claimed by a newer PreProcess.
  if (!overlay || go.Get() != overlay || generation != generation_) return;
  Engine::Destroy(overlay);
  go = nullptr;
  image = nullptr;
}

void ScreenFadeEffect::PreProcess(Callback onComplete) {
  // Stopping a running fade back destroys its overlay, so a fresh one is built below.
  Tween::Stop(Tween::Key(this), kTag);
  // Raised only after the stop, so the stopped fade's OnFinal still matches its generation and may
  // remove its overlay.
  ++generation_;
  if (!go) {
    Engine::GameObject* overlay = Engine::GameObject::Create<Engine::RectTransform>("ScreenFade");
    if (Engine::Transform* parent = HudTransform(player.Get())) {
      overlay->transform()->SetParent(parent, false);
      overlay->SetLayer(parent->gameObject()->layer());
    }
    overlay->transform()->SetLocalScale(Engine::Vector3::one);
    overlay->transform()->SetLocalPosition(Engine::Vector3::zero);
    image = overlay->AddComponent<Engine::RawImage>();
    go = overlay;
  }
  SetAlpha(0.0f);
  if (auto* rt = dynamic_cast<Engine::RectTransform*>(go->transform())) {
    // Full-stretch anchors with offsets of -1 and +1 make the image one unit larger than its
    // parent on each side: a 1920 x 1080 parent gives 1922 x 1082.
    rt->SetAnchors(Engine::Vector2(0.0f, 0.0f), Engine::Vector2(1.0f, 1.0f));
    rt->SetOffsetMin(Engine::Vector2(-1.0f, -1.0f));
    rt->SetOffsetMax(Engine::Vector2(1.0f, 1.0f));
  }

  Engine::Ref<ScreenFadeEffect> self(this);
  Tween::Value(kFadeTime)
      ->From(0.0f)
      .To(1.0f)
      .Target(Tween::Key(this))
      .Tags({kTag})
      .OnUpdate([self](float f) {
        if (ScreenFadeEffect* e = self.Get()) e->SetAlpha(f);
      })
      .OnComplete([self, onComplete] {
        if (ScreenFadeEffect* e = self.Get()) e->BaseEffect::PreProcess(onComplete);
      })
      .Start();
}

void ScreenFadeEffect::PostProcess(Callback onComplete) {
  Tween::Stop(Tween::Key(this), kTag);
  Engine::Ref<ScreenFadeEffect> self(this);
  Engine::Ref<Engine::GameObject> overlay = go;
  const unsigned generation = generation_;
  Tween::Value(kFadeTime)
      ->From(1.0f)
      .To(0.0f)
      .Target(Tween::Key(this))
      .Tags({kTag})
      .OnUpdate([self, generation](float f) {
        if (ScreenFadeEffect* e = self.Get(); e && e->generation_ == generation) e->SetAlpha(f);
      })
      // The caller goes on while the black fades out.
      .OnStart([self, onComplete] {
        if (ScreenFadeEffect* e = self.Get()) e->BaseEffect::PostProcess(onComplete);
      })
      // Finished or stopped: the overlay goes.
      .OnFinal([self, overlay, generation] {
        if (ScreenFadeEffect* e = self.Get()) e->DestroyOverlay(overlay.Get(), generation);
      })
      .Start();
}

void ScreenFadeEffect::Abort() {
  Tween::Stop(Tween::Key(this), kTag);
  // Needed after a stopped fade in, which has no OnFinal; after a stopped fade back go is already
  // null and this returns at once.
  DestroyOverlay(go.Get(), generation_);
  BaseEffect::Abort();
}

}  // namespace ZozuVeradi::SceneSwitchEffects
