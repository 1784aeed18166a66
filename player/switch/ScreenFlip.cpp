/*
 * Each direction has a preparation and a flip. A preparation waits for the end of the frame,
 * photographs the screen, gives the pages their textures and only then shows them; the flip tweens
 * the page's time and drops the textures when it completes. Both directions share the one
 * photograph, while the render texture and the borrowed scene camera belong to the backward turn
 * alone. PostFlip must follow, since the flips themselves leave the page and its camera active.
 */
#include "player/switch/ScreenFlip.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/math/Rect.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Screen.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/RawImage.h"
#include "foundation/tween/Tween.h"
#include "foundation/tween/TweenEase.h"
#include "foundation/tween/TweenValue.h"
#include "player/Player.h"
#include "player/PlayerServices.h"
#include "player/switch/PageFlip.h"

namespace ZozuVeradi::UI {

void ScreenFlip::MakeCurrentScreenshot() {
  const int w = Engine::Screen::width(), h = Engine::Screen::height();
  if (texture) texture->Destroy();
  texture = nullptr;
  // A screen without area leaves texture null, and the preparations hand that null on to the page
  // or image.
  if (w <= 0 || h <= 0) return;
  texture = Engine::Texture2D::Create(w, h, Engine::TextureFormat::RGB24, false);
  texture->SetName("ScreenFlip");
  // The photograph is of the screen, whatever target a camera left active.
  Engine::RenderTexture* active = Engine::RenderTexture::active();
  Engine::RenderTexture::SetActive(nullptr);
  texture->ReadPixels(Engine::Rect(0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h)), 0, 0);
  // Puts back the target that was active before, so code that relied on it is not redirected to
  // the screen.
  Engine::RenderTexture::SetActive(active);
  texture->Apply(false, true);
}

void ScreenFlip::PrepareForward(std::function<void()> onComplete) {
  StartRoutine(PrepareForwardRoutine(std::move(onComplete)));
}

// The callback is taken by value so that it lives in the routine's own frame across the wait; a
// reference could dangle by then.
Engine::Routine ScreenFlip::PrepareForwardRoutine(std::function<void()> onComplete) {
  // The old scene has to be fully drawn before it is photographed.
  co_await Engine::EndOfFrame{};
  MakeCurrentScreenshot();
  if (PageFlip* page = forward.Get()) {
    page->SetTime(0.0f);
    page->SetTexture(texture);
  }
  // Shown after the photograph is taken, so that the page does not appear in its own picture.
  ShowFlipCamera(true);
  ShowPage(forward.Get(), true);
  if (onComplete) onComplete();
}

void ScreenFlip::PrepareBackward(Engine::Camera* camera, std::function<void()> onComplete) {
  // Held as a Ref because the routine uses it only at the end of the frame; a camera destroyed
  // meanwhile reads as null and is skipped.
  backwardSceneCamera = camera;
  StartRoutine(PrepareBackwardRoutine(std::move(onComplete)));
}

Engine::Routine ScreenFlip::PrepareBackwardRoutine(std::function<void()> onComplete) {
  co_await Engine::EndOfFrame{};
  // A texture left by a preparation whose flip never completed is used again; a completed flip
  // releases it, so the next one is made at the current screen size.
  if (!renderTexture) {
    renderTexture = Engine::RenderTexture::Create(Engine::Screen::width(), Engine::Screen::height(), 0);
    renderTexture->SetName("ScreenFlipScene");
  }
  if (Engine::Camera* camera = backwardSceneCamera.Get()) camera->SetTargetTexture(renderTexture);
  if (PageFlip* page = backward.Get()) page->SetTexture(renderTexture);
  MakeCurrentScreenshot();
  // The page waits at 1, beyond the 0.81 from which FlipBackward starts to unroll it.
  if (PageFlip* page = backward.Get()) page->SetTime(1.0f);
  if (Engine::RawImage* image = backwardImage.Get()) image->SetTexture(texture);
  ShowFlipCamera(true);
  ShowPage(backward.Get(), true);
  if (onComplete) onComplete();
}

void ScreenFlip::PlayFlipSound(bool playSound) {
  Engine::AudioSource* source = flipSound.Get();
  if (!playSound || !source) return;
  Player* p = player.Get();
  IAudioManager* audio = p ? p->audioManager.Get() : nullptr;
  // The "SoundFX" setting can silence the flip; without an audio manager it plays at full volume.
  if (audio && !audio->Get("SoundFX")) return;
  source->SetVolume(audio ? audio->SoundFXVolume() : 1.0f);
  source->Play();
}

void ScreenFlip::FlipForward(std::function<void()> onComplete, bool playSound) {
  PlayFlipSound(playSound);
  Engine::Ref<ScreenFlip> self(this);
  // Linear, so halfway through, at 0.375 s, the page stands at 0.1 + 0.71 / 2 = 0.455.
  Tween::Value(kFlipTime)
      ->From(kFlatTime)
      .To(kRolledTime)
      .Ease(Tween::EaseType::linear)
      .OnUpdate([self](float v) {
        ScreenFlip* flip = self.Get();
        if (PageFlip* page = flip ? flip->forward.Get() : nullptr) page->SetTime(v);
      })
      .OnComplete([self, onComplete] {
        if (ScreenFlip* flip = self.Get()) {
          if (flip->texture) flip->texture->Destroy();
          flip->texture = nullptr;
          if (PageFlip* page = flip->forward.Get()) page->SetTexture(nullptr);
        }
        // Runs even if this object has been destroyed during the curl, so the waiting caller is
        // not left hanging.
        if (onComplete) onComplete();
      })
      .Start();
}

// Clearing the reference makes a second call harmless: both the update and the completion of a
// backward flip call this.
void ScreenFlip::ReturnSceneCamera() {
  if (Engine::Camera* camera = backwardSceneCamera.Get()) camera->SetTargetTexture(nullptr);
  backwardSceneCamera = nullptr;
}

void ScreenFlip::FlipBackward(std::function<void()> onComplete, bool playSound) {
  PlayFlipSound(playSound);
  const std::uint64_t startFrame = Engine::Time::frameCount();
  Engine::Ref<ScreenFlip> self(this);
  // easeOutQuad does most of the work early: at half time it has covered 0.75 of the way, so the
  // page is at 0.81 - 0.71 x 0.75 = 0.2775.
  Tween::Value(kFlipTime)
      ->From(kRolledTime)
      .To(kFlatTime)
      .Ease(Tween::EaseType::easeOutQuad)
      .OnUpdate([self, startFrame](float v) {
        ScreenFlip* flip = self.Get();
        // With a start on frame 100 the camera is returned by the first update on frame 104 or
        // later, as the difference must exceed 3.
        if (!flip) return;
        // A few frames of the new scene on the page are enough; the page keeps the last one
        // while the scene goes back to the screen.
        if (flip->backwardSceneCamera && Engine::Time::frameCount() - startFrame > kBackwardFrames)
          flip->ReturnSceneCamera();
        if (PageFlip* page = flip->backward.Get()) page->SetTime(v);
      })
      .OnComplete([self, onComplete] {
        if (ScreenFlip* flip = self.Get()) {
          // Covers a flip that ended before enough frames had passed, and comes before the release
          // below so that the camera no longer draws into that texture.
          flip->ReturnSceneCamera();
          if (flip->texture) flip->texture->Destroy();
          flip->texture = nullptr;
          if (Engine::RawImage* image = flip->backwardImage.Get()) image->SetTexture(nullptr);
          if (PageFlip* page = flip->backward.Get()) page->SetTexture(nullptr);
          if (flip->renderTexture) flip->renderTexture->Release();
          flip->renderTexture = nullptr;
        }
        if (onComplete) onComplete();
      })
      .Start();
}

void ScreenFlip::ShowFlipCamera(bool show) {
  if (Engine::Camera* camera = renderCamera.Get()) camera->gameObject()->SetActive(show);
}

void ScreenFlip::ShowPage(PageFlip* page, bool show) {
  if (!page) return;
  Engine::Transform* parent = page->transform()->parent();
  // Switches the page's parent object, so whatever else hangs under it appears and vanishes with
  // the page; a page without a parent is left as it is.
  if (parent) parent->gameObject()->SetActive(show);
}

// Hides both pages because it is not told which way the flip went.
void ScreenFlip::PostFlip() {
  ShowFlipCamera(false);
  ShowPage(forward.Get(), false);
  ShowPage(backward.Get(), false);
}

}  // namespace ZozuVeradi::UI
