/*
 * Assembles the objects behind a page-curl transition in code: a camera, a screen-space canvas
 * bound to it, two page hierarchies and a sound source under one root. The helpers make single
 * rects, the shadow and a whole page; Create calls them and stores the results in the ScreenFlip
 * component. The camera and both page holders are left inactive, so none of this draws until they
 * are switched on. The shared layer ties the parts together, because the camera draws that layer
 * alone.
 */
#include "player/switch/ScreenFlipFactory.h"

#include <cmath>
#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/io/Folders.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Texture2D.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "player/Player.h"
#include "player/switch/PageFlip.h"
#include "player/switch/ScreenFlip.h"
#include "player/tree/Constants.h"

namespace ZozuVeradi::UI {

namespace {

using Engine::GameObject;
using Engine::RectTransform;
using Engine::Vector2;

constexpr int kLayer = static_cast<int>(Constants::Layer::ScreenFlip);
constexpr const char* kPageSound = "/sounds/page-turn.wav";
constexpr const char* kPageShader = "Player/PageFlip";
// The shadow is a long soft band laid along the fold.
constexpr float kShadowWidth = 360.0f;
constexpr float kShadowLength = 5000.0f;

// Creates the object with a RectTransform as its transform, which is what makes the cast in the
// return valid. The layer is set here for each rect, since an object on another layer would fall
// outside the camera's culling mask.
RectTransform* MakeRect(const std::string& name, Engine::Transform* parent) {
  GameObject* go = GameObject::Create<RectTransform>(name, parent);
  go->SetLayer(kLayer);
  return static_cast<RectTransform*>(go->transform());
}


// White with an alpha that rises towards the middle of the band and falls off again.
std::shared_ptr<Engine::Texture2D> ShadowTexture() {
  constexpr int kWidth = 64;
  auto texture = Engine::Texture2D::Create(kWidth, 1);
  texture->SetName("ScreenFlipShadow");
  for (int x = 0; x < kWidth; ++x) {
    // Sampled at texel centres, which keeps the band symmetrical: x = 0 gives p = 0.0078 and an
    // alpha near 0.0006, x = 31 gives p = 0.492 and nearly 1, and x = 63 mirrors x = 0.
    const float p = (static_cast<float>(x) + 0.5f) / kWidth;
    const float a = std::sin(p * 3.14159265f);
    texture->SetPixel(x, 0, Engine::Color(1.0f, 1.0f, 1.0f, a * a));
  }
  texture->Apply(false, false);
  return texture;
}

RectTransform* MakeShadow(Engine::Transform* parent, const std::shared_ptr<Engine::Texture2D>& texture) {
  RectTransform* rt = MakeRect("Shadow", parent);
  rt->SetAnchors(Vector2(0.5f, 0.5f), Vector2(0.5f, 0.5f));
  rt->SetPivot(Vector2(0.5f, 0.5f));
  rt->SetSizeDelta(Vector2(kShadowWidth, kShadowLength));
  auto* image = rt->gameObject()->AddComponent<Engine::RawImage>();
  image->SetTexture(texture);
  // The texture carries only the shape in its alpha; this tint makes it black and caps the
  // darkness at 0.45 in the middle.
  image->SetColor(Engine::Color(0.0f, 0.0f, 0.0f, 0.45f));
  image->SetRaycastTarget(false);
  return rt;
}

// A page under its own parent; the parent is what a flip shows and hides.
PageFlip* MakePage(const std::string& name, Engine::Transform* canvas, const std::shared_ptr<Engine::Texture2D>& shadow,
                   Engine::RawImage** backdrop) {
  RectTransform* holder = MakeRect(name, canvas);
  holder->FillParent();
  // Made first, so that it lies beneath the shadow and the page.
  if (backdrop) {
    RectTransform* rt = MakeRect("Backdrop", holder);
    rt->FillParent();
    *backdrop = rt->gameObject()->AddComponent<Engine::RawImage>();
    (*backdrop)->SetRaycastTarget(false);
  }
  // Before the page, so that the page's roll covers it.
  RectTransform* shadowRect = MakeShadow(holder, shadow);
  RectTransform* pageRect = MakeRect("Page", holder);
  pageRect->FillParent();
  auto* page = pageRect->gameObject()->AddComponent<PageFlip>();
  page->SetMaterial(Engine::Material::Create(kPageShader));
  page->SetRaycastTarget(false);
  page->shadowTransform = shadowRect;
  holder->gameObject()->SetActive(false);
  return page;
}

}  // namespace

ScreenFlip* ScreenFlipFactory::Create(Player* player) {
  GameObject* root = GameObject::Create("ScreenFlip");
  root->SetLayer(kLayer);

  GameObject* cameraObject = GameObject::Create("ScreenFlip Camera", root->transform());
  cameraObject->SetLayer(kLayer);
  auto* camera = cameraObject->AddComponent<Engine::Camera>();
  camera->SetOrthographic(true);
  // Half the view's height: 1536 * 0.5 = 768, so one canvas unit matches one world unit.
  camera->SetOrthographicSize(kReferenceHeight * 0.5f);
  camera->SetNearClipPlane(0.3f);
  // With the canvas at 1000 the view reaches from 0.3 to 2000, leaving room for the roll on the
  // near side.
  camera->SetFarClipPlane(kPlaneDistance * 2.0f);
  // Over the scene's own drawing: only the depth is cleared, so the roll sorts by itself.
  camera->SetClearFlags(Engine::CameraClearFlags::Depth);
  camera->SetCullingMask(Constants::LayerMask(Constants::Layer::ScreenFlip));
  camera->SetDepth(kCameraDepth);
  cameraObject->SetActive(false);

  RectTransform* canvasRect = MakeRect("Canvas", root->transform());
  GameObject* canvasObject = canvasRect->gameObject();
  auto* canvas = canvasObject->AddComponent<Engine::Canvas>();
  canvas->SetRenderMode(Engine::RenderMode::ScreenSpaceCamera);
  canvas->SetWorldCamera(camera);
  canvas->SetPlaneDistance(kPlaneDistance);
  auto* scaler = canvasObject->AddComponent<Engine::CanvasScaler>();
  scaler->SetUiScaleMode(Engine::CanvasScaler::ScaleMode::ScaleWithScreenSize);
  scaler->SetReferenceResolution(Vector2(kReferenceWidth, kReferenceHeight));
  scaler->SetScreenMatchMode(Engine::CanvasScaler::ScreenMatchMode::MatchWidthOrHeight);
  // A match of 1 scales by height alone: on a 16:9 screen the canvas stays 1536 units high and
  // becomes about 2731 wide.
  scaler->SetMatchWidthOrHeight(1.0f);

  const std::shared_ptr<Engine::Texture2D> shadow = ShadowTexture();
  auto* flip = root->AddComponent<ScreenFlip>();
  flip->renderCamera = camera;
  flip->forward = MakePage("Forward", canvasRect, shadow, nullptr);
  Engine::RawImage* backdrop = nullptr;
  flip->backward = MakePage("Backward", canvasRect, shadow, &backdrop);
  flip->backwardImage = backdrop;
  flip->player = player;

  auto* sound = root->AddComponent<Engine::AudioSource>();
  sound->SetPlayOnAwake(false);
  const std::string path = Engine::Folders::resourcesPath() + kPageSound;
  // A missing file costs only the sound: the source stays without a clip and the flip is still
  // returned.
  if (auto clip = Engine::AudioClip::Load(path)) sound->SetClip(clip);
  else Engine::Log::Error("The page sound of the screen flip is missing: " + path);
  flip->flipSound = sound;
  return flip;
}

}  // namespace ZozuVeradi::UI
