/*
 * Carries a scene switch through without animation: it hides the book early if the new scene is
 * not drawn on it, then swaps the pages, then forgets both scenes. The steps read the player and
 * scenes set beforehand, and each runs its callback even when there is no player or book.
 */
#include "player/switch/BaseEffect.h"

#include "engine/core/GameObject.h"
#include "player/switch/IFlipBook.h"
#include "player/Player.h"
#include "player/tree/Scene.h"
#include "player/switch/SceneSwitchServices.h"

namespace ZozuVeradi::SceneSwitchEffects {

namespace {

// The interface knows nothing of game objects, hence the cross-cast; a book that is no component
// gives null and is not toggled.
Engine::GameObject* BookObject(IFlipBook* book) {
  auto* c = dynamic_cast<Engine::Component*>(book);
  return c ? c->gameObject() : nullptr;
}

}  // namespace

bool BaseEffect::ShownOnBook(const Scene* scene) {
  return scene && (scene->type == Scene::Type::Contents || scene->type == Scene::Type::Scene3D ||
                   scene->type == Scene::Type::ReadPage);
}

void BaseEffect::PreProcess(Callback onComplete) {
  Player* p = player.Get();
  if (IFlipBook* book = p ? p->flipBook() : nullptr) {
    p->SetGlobalRaycasterScene(nullptr);
    Scene* next = newScene.Get();
    // Only hiding happens this early; a book to be shown waits until Process has given it the new
    // pages.
    if (next && !ShownOnBook(next))
      if (Engine::GameObject* go = BookObject(book)) go->SetActive(false);
  }
  if (onComplete) onComplete();
}

void BaseEffect::Process(Callback onComplete) {
  Player* p = player.Get();
  IFlipBook* book = p ? p->flipBook() : nullptr;
  if (Scene* next = newScene.Get(); book && next) {
    if (auto* cover = dynamic_cast<IFlipBookTransition*>(book)) cover->SetCoverProgress(0.0f);
    book->SetLeftPage(next->LeftPage());
    book->SetRightPage(next->RightPage());
    if (Engine::GameObject* go = BookObject(book)) go->SetActive(ShownOnBook(next));
  }
  if (onComplete) onComplete();
}

void BaseEffect::PostProcess(Callback onComplete) {
  if (Player* p = player.Get()) p->SetGlobalRaycasterScene(nullptr);
  // Cleared before the callback, so scenes that a callback sets for a following transition are not
  // wiped.
  oldScene = nullptr;
  newScene = nullptr;
  if (onComplete) onComplete();
}

void BaseEffect::Abort() {
  oldScene = nullptr;
  newScene = nullptr;
}

}  // namespace ZozuVeradi::SceneSwitchEffects
