#include "player/PlayerFactory.h"

#include "engine/core/GameObject.h"
#include "engine/input/EventSystem.h"
#include "engine/render/Camera.h"
#include "engine/text/Font.h"
#include "player/assets/FontManager.h"
#include "player/hud/HUD.h"
#include "player/hud/HUDFactory.h"
#include "player/assets/MaterialPool.h"
#include "player/Player.h"
#include "player/switch/PopupCanvasFactory.h"
#include "player/switch/ScreenFlipFactory.h"

namespace ZozuVeradi {

Player* PlayerFactory::Create() {
  auto* go = Engine::GameObject::Create("Main Camera");
  auto* camera = go->AddComponent<Engine::Camera>();
  camera->SetOrthographic(true);
  camera->SetDepth(-1.0f);
  // It only clears the screen behind the book's cameras.
  camera->SetCullingMask(0);
  camera->SetClearFlags(Engine::CameraClearFlags::SolidColor);
  camera->SetBackgroundColor(Engine::Color(0.98f, 0.95f, 0.86f, 1.0f));

  // Turns pointer input into presses and clicks on the book's objects and the HUDs.
  Engine::GameObject::Create("EventSystem")->AddComponent<Engine::EventSystem>();

  // Page texts take their one font from here when a book loads.
  auto* fonts = Engine::GameObject::Create("FontManager")->AddComponent<FontManager>();
  fonts->font = Engine::Font::Default();

  Engine::GameObject* playerObject = Engine::GameObject::Create("Player");
  // Book meshes take their shared materials from the pool; without it they get none and draw
  // nothing.
  auto* pool = playerObject->AddComponent<MaterialPool>();
  auto* player = playerObject->AddComponent<Player>();
  player->setup.materialPool = pool;

  HUDFactory::Options hud;
  hud.player = player;
  hud.fonts = player->setup.fonts;
  player->setup.hud = HUDFactory::Create(hud);
  hud.name = "PopupHUD";
  hud.cameraDepth = HUDFactory::kPopupHudCameraDepth;
  player->setup.popupHud = HUDFactory::Create(hud);
  // Popup scenes show their views and the dimming behind them on these.
  PopupCanvasFactory::Create(player);
  // The page curl of the screen-flip transition, drawn above everything.
  UI::ScreenFlipFactory::Create(player);
  return player;
}

}  // namespace ZozuVeradi
