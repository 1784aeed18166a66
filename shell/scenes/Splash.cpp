/*
 * Plays the splash clip and then moves on to the next scene. Create builds the objects and hooks
 * the picture to the prepared clip; Start launches the Play routine, which waits for the clip,
 * shows the plane and waits for the end. A missing clip or a playback error shortens this path,
 * but it still ends in LoadNext.
 */
#include "shell/scenes/Splash.h"

#include <string>

#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/render/Screen.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "engine/video/VideoClip.h"
#include "engine/video/VideoPlayer.h"
#include "shell/ShellUIFactory.h"

namespace StartUpChain {

void Splash::Start() { StartRoutine(Play()); }

Engine::Routine Splash::Play() {
  Engine::VideoPlayer* video = videoPlayer.Get();
  if (!video || !androidSplashClip) {
    LoadNext();
    co_return;
  }
  // A clip that fails to open is never prepared: the chain goes on instead of waiting for it.
  video->errorReceived.Add(this, [this](Engine::VideoPlayer*, const std::string& message) {
    Engine::Log::Warning("splash clip: " + message);
    // The error may come while preparing or while playing; both waiting loops test this flag, so
    // either way the routine moves on.
    failed_ = true;
  });
  video->SetClip(androidSplashClip);
  video->Prepare();
  while (!video->isPrepared() && !failed_) co_await Engine::NextFrame{};
  if (!failed_) {
    video->Play();
    co_await Engine::WaitSeconds{kPlaneDelay};
    if (Engine::GameObject* plane = videoPlane.Get()) plane->SetActive(true);
    while (video->isPlaying() && !failed_) co_await Engine::NextFrame{};
  }
  LoadNext();
}

void Splash::LoadNext() {
  // Relies on consecutive build indices: from the splash at 1 this loads the main scene at 2.
  Engine::SceneManager::LoadScene(Engine::SceneManager::GetActiveScene().buildIndex() + 1);
}

// Compares aspect ratios and cuts the longer direction of the clip. For a 1920x1080 clip on a
// 1024x768 screen, 1.333 / 1.778 gives w = 0.75 and the rectangle (0.125, 0, 0.75, 1), cutting an
// eighth from each side.
Engine::Rect Splash::FillScreen(int clipWidth, int clipHeight, int screenWidth, int screenHeight) {
  // An unknown size shows the whole texture and avoids a division by zero.
  if (clipWidth <= 0 || clipHeight <= 0 || screenWidth <= 0 || screenHeight <= 0) return {0, 0, 1, 1};
  const float clip = static_cast<float>(clipWidth) / static_cast<float>(clipHeight);
  const float screen = static_cast<float>(screenWidth) / static_cast<float>(screenHeight);
  if (screen < clip) {
    const float w = screen / clip;
    return {(1.0f - w) * 0.5f, 0.0f, w, 1.0f};
  }
  const float h = clip / screen;
  return {0.0f, (1.0f - h) * 0.5f, 1.0f, h};
}

Splash* Splash::Create(const std::string& clipPath) {
  Engine::GameObject* go = Engine::GameObject::Create("Splash");
  // Kept inactive until the clip, plane and player are assigned, since Play reads them as soon as
  // it starts.
  go->SetActive(false);
  auto* splash = go->AddComponent<Splash>();
  if (!clipPath.empty()) splash->androidSplashClip = Engine::VideoClip::Load(clipPath);
  if (splash->androidSplashClip) {
    Engine::Canvas* canvas = ShellUIFactory::CreateCanvas("SplashCanvas", ShellUIFactory::kSortingOrder, go->transform());
    Engine::GameObject* plane = Engine::GameObject::Create<Engine::RectTransform>("VideoPlane", canvas->transform());
    static_cast<Engine::RectTransform*>(plane->transform())->FillParent();
    auto* picture = plane->AddComponent<Engine::RawImage>();
    // Hidden until Play has let the clip run for kPlaneDelay.
    plane->SetActive(false);
    auto* video = go->AddComponent<Engine::VideoPlayer>();
    video->SetPlayOnAwake(false);
    // The picture exists once the clip is prepared.
    video->prepareCompleted.Add(picture, [picture](Engine::VideoPlayer* p) {
      picture->SetTexture(p->texture());
      picture->SetUvRect(FillScreen(p->width(), p->height(), Engine::Screen::width(), Engine::Screen::height()));
    });
    splash->videoPlane = plane;
    splash->videoPlayer = video;
  }
  go->SetActive(true);
  return splash;
}

}  // namespace StartUpChain
