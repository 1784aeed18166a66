/*
 * Connects the player's pages to the visible book: textures and materials go into the cover's
 * material slots, page indices become thickness progress, and opening and turning run as tweens.
 * UpdatePages fills the progress table that OpenBook and FlipPage read, so it has to run again
 * when the project's pages change. Both animations mark the book as processing until they complete
 * and write their values into the shared Cover. Camera calls are passed on to the CameraControl.
 * Cover, camera and player are reached through references that may be empty, and most calls then
 * do nothing or return a neutral value.
 */
#include "flipbook/Book.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "flipbook/BookTemplate.h"
#include "flipbook/CameraControl.h"
#include "flipbook/IPageTurnParticles.h"
#include "foundation/extensions/BehaviourExtensions.h"
#include "foundation/tween/Tween.h"
#include "player/Player.h"
#include "player/PhysicsRaycaster2D.h"
#include "player/PlayerStoreBinding.h"
#include "player/tree/Project.h"
#include "player/tree/Scene.h"

namespace FlipBook {

using ZozuVeradi::Player;
using ZozuVeradi::Project;
using ZozuVeradi::Scene;

namespace {

// The player interface and Cover each have their own FlipSide type, so the value is translated by
// name rather than cast.
Cover::FlipSide ToCoverSide(ZozuVeradi::IFlipBook::FlipSide side) {
  return side == ZozuVeradi::IFlipBook::FlipSide::right2left ? Cover::FlipSide::right2left
                                                             : Cover::FlipSide::left2right;
}

}  // namespace

// Only the setup is copied. The player, the progress table and the flipping faces start from their
// defaults, and cover, cameraControl and flipParticles still refer to the original's parts until
// RemapReferences runs.
Book::Book(const Book& other)
    : Engine::Behaviour(other),
      cover(other.cover),
      cameraControl(other.cameraControl),
      defaultLeftPage_(other.defaultLeftPage_),
      defaultRightPage_(other.defaultRightPage_),
      backgroundMaterial(other.backgroundMaterial),
      floorMaterial(other.floorMaterial),
      tableMaterial(other.tableMaterial),
      defaultBackground(other.defaultBackground),
      defaultFloor(other.defaultFloor),
      defaultTable(other.defaultTable),
      flipParticles(other.flipParticles),
      pageFlipSound(other.pageFlipSound) {}

void Book::RemapReferences(const Engine::CloneMap& map) {
  map.Remap(cover);
  map.Remap(cameraControl);
  map.Remap(flipParticles);
}

// ---- textures ----------------------------------------------------------------

void Book::SetMainTexture(const MaterialPtr& material, const TexturePtr& texture) {
  if (material) material->SetMainTexture(texture);
}

// Slots 0 to 4 are the outer left, outer right, inner left, inner right and binding, as the
// setters below use them. The texture changes inside the existing material, so materialsChanged
// need not be raised. A missing cover or slot is ignored.
void Book::SetCoverTexture(size_t slot, const TexturePtr& texture) {
  Cover* c = cover.Get();
  if (c && slot < c->coverMaterialsInstance.size()) SetMainTexture(c->coverMaterialsInstance[slot], texture);
}

void Book::SetBackground(TexturePtr texture) { SetMainTexture(backgroundMaterial, texture); }
void Book::SetFloor(TexturePtr texture) { SetMainTexture(floorMaterial, texture); }
void Book::SetTable(TexturePtr texture) { SetMainTexture(tableMaterial, texture); }
void Book::SetCoverLeft(TexturePtr texture) { SetCoverTexture(0, texture); }
void Book::SetCoverRight(TexturePtr texture) { SetCoverTexture(1, texture); }
void Book::SetCoverInsideLeft(TexturePtr texture) { SetCoverTexture(2, texture); }
void Book::SetCoverInsideRight(TexturePtr texture) { SetCoverTexture(3, texture); }
void Book::SetCoverBinding(TexturePtr texture) { SetCoverTexture(4, texture); }

void Book::SetPageSide(TexturePtr texture) {
  Cover* c = cover.Get();
  // Slot 0 is the edge of the page block; slots 1 and 2 hold the left and right page.
  if (c && !c->pagesMaterialsInstance.empty()) SetMainTexture(c->pagesMaterialsInstance[0], texture);
}

// ---- page materials ---------------------------------------------------------------

void Book::SetLeftPage(MaterialPtr material) {
  Cover* c = cover.Get();
  // Both page setters require the full set of three slots, so a cover that is not built yet drops
  // the page without an error.
  if (!c || c->pagesMaterialsInstance.size() < 3) return;
  // Here the material object itself is replaced, which is why materialsChanged is raised. The
  // collider is updated last, when the slot already holds the new page.
  c->pagesMaterialsInstance[1] = std::move(material);
  c->materialsChanged = true;
  c->UpdateLeftPageCollider();
}

void Book::SetRightPage(MaterialPtr material) {
  Cover* c = cover.Get();
  if (!c || c->pagesMaterialsInstance.size() < 3) return;
  c->pagesMaterialsInstance[2] = std::move(material);
  c->materialsChanged = true;
  c->UpdateRightPageCollider();
}

namespace {

// The first time a copy; afterwards the one material takes the source's shader and values.
void TakeFace(std::shared_ptr<Engine::Material>& face, const std::shared_ptr<Engine::Material>& source) {
  // A null source gives an empty material the first time and later leaves the face as it was.
  // Keeping one object for each face means that slots already holding it see the new values at
  // once.
  if (!face) {
    face = source ? std::make_shared<Engine::Material>(*source) : std::make_shared<Engine::Material>(nullptr);
  } else if (source) {
    face->SetShader(source->shader());
    face->CopyPropertiesFromMaterial(*source);
  }
  // Set after the copying, so that the flipping queue holds whatever the source brought along. As
  // the face is a copy, the resting page's material keeps its own queue.
  face->SetRenderQueue(Book::kFlippingRenderQueue);
}

}  // namespace

void Book::SetLeftFlippingPage(const MaterialPtr& material) {
  TakeFace(leftFlippingPage, material);
  if (Cover* c = cover.Get(); c && !c->flippingPageMaterialsInstance.empty()) {
    c->flippingPageMaterialsInstance[0] = leftFlippingPage;
    c->materialsChanged = true;
  }
}

void Book::SetRightFlippingPage(const MaterialPtr& material) {
  TakeFace(rightFlippingPage, material);
  if (Cover* c = cover.Get(); c && c->flippingPageMaterialsInstance.size() > 1) {
    c->flippingPageMaterialsInstance[1] = rightFlippingPage;
    c->materialsChanged = true;
  }
}

// ---- page progress -------------------------------------------------------------------

Scene* Book::CurrentScene() const {
  Player* p = player.Get();
  return p ? p->currentScene.Get() : nullptr;
}

int Book::CurrentPageIndex() const {
  Player* p = player.Get();
  // Without a player the index is -1; callers that look up progress raise it to 0 first.
  return p ? p->GetCurrentPageIndex() : -1;
}

Scene* Book::PageAt(int index) const {
  Player* p = player.Get();
  Project* project = p ? p->project.Get() : nullptr;
  if (!project || index < 0 || index >= static_cast<int>(project->pages.size())) return nullptr;
  return project->pages[static_cast<size_t>(index)].Get();
}

float Book::ProgressOfPage(int pageIndex) const {
  if (pagesProgress.empty()) return 0.0f;
  const int last = static_cast<int>(pagesProgress.size()) - 1;
  // Indices past either end use the nearest page: with 10 pages, index 12 reads entry 9.
  return pagesProgress[static_cast<size_t>(std::clamp(pageIndex, 0, last))];
}

// Maps page indices to a thickness progress from 0 to 1, with 0.5 for the span from the first to
// the last 3D scene, including other pages between them. With six pages and 3D scenes at 2 and 3,
// first is 2 and end is 4, which gives 0, 0.25, 0.5, 0.5, 0.75 and 1.
void Book::UpdatePages() {
  Player* p = player.Get();
  Project* project = p ? p->project.Get() : nullptr;
  const int n = project ? static_cast<int>(project->pages.size()) : 0;
  pagesProgress.assign(static_cast<size_t>(n), 0.0f);
  if (n == 0) {
    if (Cover* c = cover.Get()) c->bookProgress = 0.0f;
    return;
  }
  int first = n - 1;
  int end = 0;
  for (int i = 0; i < n; ++i) {
    const Scene* s = project->pages[static_cast<size_t>(i)].Get();
    if (s && s->type == Scene::Type::Scene3D) {
      first = std::min(first, i);
      end = std::max(end, i + 1);
    }
  }
  // When first is 0 this loop does not run, so it never divides by zero; the last loop is
  // protected in the same way when end equals n.
  for (int i = 0; i < first; ++i) pagesProgress[static_cast<size_t>(i)] = static_cast<float>(i) * 0.5f / static_cast<float>(first);
  for (int i = first; i < end; ++i) pagesProgress[static_cast<size_t>(i)] = 0.5f;
  for (int i = end, a = 1; i < n; ++i, ++a)
    pagesProgress[static_cast<size_t>(i)] = static_cast<float>(a) * 0.5f / static_cast<float>(n - end) + 0.5f;

  const float here = ProgressOfPage(std::max(CurrentPageIndex(), 0));
  // Current and target are set together, so the book takes its new thickness at once and no change
  // stays pending.
  currentBookProgress = here;
  targetBookProgress = here;
  if (Cover* c = cover.Get()) c->bookProgress = here;
}

// ---- scripted opening and turn ----------------------------------------------------------

void Book::OpenBook(int newPageIndex, MaterialPtr leftPage, MaterialPtr rightPage, Callback onComplete) {
  // The pages and the thickness are put in place at once; only the cover's progress is animated,
  // from where it stands now down to 0, the open position.
  SetLeftPage(std::move(leftPage));
  SetRightPage(std::move(rightPage));
  const float progress = ProgressOfPage(std::max(newPageIndex, 0));
  currentBookProgress = progress;
  targetBookProgress = progress;
  Cover* c = cover.Get();
  if (c) c->bookProgress = progress;
  SetProcessing(true);

  // The callbacks outlive this call, so they hold a Ref and look the book up each time instead of
  // using a raw this.
  Engine::Ref<Book> self(this);
  Tween::Value(kTurnTime)
      ->From(c ? c->progress : 0.0f)
      .To(0.0f)
      .Target(this)
      .OnUpdate([self](float v) {
        if (Book* b = self.Get())
          if (Cover* cv = b->cover.Get()) cv->progress = v;
      })
      .OnComplete([self, onComplete] {
        if (Book* b = self.Get()) b->SetProcessing(false);
        // Called outside the check, so the caller is told of the end even if the book is gone by
        // then.
        if (onComplete) onComplete();
      })
      .Start();
}

void Book::PlayFlipSound() {
  Player* p = player.Get();
  const ZozuVeradi::PlayerStoreBinding* binding = p ? p->playerStoreBinding.Get() : nullptr;
  // Without a player or its store binding the sound plays at full volume.
  BehaviourExtensions::PlaySound(this, pageFlipSound, binding ? binding->soundFxVolume : 1.0f);
}

// Turns one sheet whose two faces are copies of page materials. Going forward from A|B to C|D, the
// sheet carries C on its left face and B on its right, D goes under it at the first step and C
// lands on the left at the end. Going back from C|D to A|B, it carries C and B, A goes under it
// and B lands on the right.
void Book::FlipPage(int newPageIndex, FlipSide flipSide, MaterialPtr oldLeftPage, MaterialPtr oldRightPage,
                    MaterialPtr newLeftPage, MaterialPtr newRightPage, Callback onComplete) {
  Cover* c = cover.Get();
  if (c) {
    c->flipSide = ToCoverSide(flipSide);
    c->activateFlippingPages = true;
  }
  // Only the target moves now; currentBookProgress catches up when the turn completes.
  targetBookProgress = ProgressOfPage(std::max(newPageIndex, 0));
  if (IPageTurnParticles* particles = flipParticles.Get()) particles->Play();
  SetProcessing(true);
  flipping = true;
  autoFlip = true;

  const bool forward = flipSide == FlipSide::right2left;
  SetLeftFlippingPage(forward ? newLeftPage : oldLeftPage);
  SetRightFlippingPage(forward ? oldRightPage : newRightPage);
  // Matches the start of the tween, so the sheet does not stand at the progress of an earlier turn
  // until the first update.
  if (c) c->pagesProgress = 0.01f;
  PlayFlipSound();

  // The page that goes under the sheet at the first step, and the one that lands at the end.
  MaterialPtr atFirstStep = forward ? newRightPage : newLeftPage;
  MaterialPtr atEnd = forward ? newLeftPage : newRightPage;
  Engine::Ref<Book> self(this);
  // The flag is shared on the heap because a non-mutable lambda cannot change a captured bool, and
  // copies of the callback must agree that the first step is over.
  auto firstStep = std::make_shared<bool>(true);
  Tween::Value(kTurnTime)
      ->From(0.01f)
      .To(0.99f)
      .Target(this)
      .OnUpdate([self, firstStep, atFirstStep, forward](float v) {
        Book* b = self.Get();
        if (!b) return;
        if (*firstStep) {
          *firstStep = false;
          if (forward) b->SetRightPage(atFirstStep);
          else b->SetLeftPage(atFirstStep);
        }
        if (Cover* cv = b->cover.Get()) cv->pagesProgress = v;
      })
      .OnComplete([self, atEnd, forward, onComplete] {
        if (Book* b = self.Get()) {
          if (forward) b->SetLeftPage(atEnd);
          else b->SetRightPage(atEnd);
          // The tween stops at 0.99; the closing value is written only after the landed page is in
          // its slot.
          if (Cover* cv = b->cover.Get()) cv->pagesProgress = 1.0f;
          if (IPageTurnParticles* particles = b->flipParticles.Get()) particles->StopEmitting();
          b->autoFlip = false;
          // The flags are cleared before onComplete runs, so the callback finds the book idle and
          // can begin the next turn.
          b->flipping = false;
          b->SetProcessing(false);
          b->currentBookProgress = b->targetBookProgress;
        }
        if (onComplete) onComplete();
      })
      .Start();
}

// ---- the player's side ---------------------------------------------------------------------

void Book::SetPlayer(Player* value) {
  // This and Awake both call BuildParts, so it can run more than once on the same book and must
  // cope with that.
  player = value;
  // The texture setters and page materials need the geometry before the book is first shown.
  BookTemplate::BuildParts(*this);
}

void Book::SetRaycasterScene(Scene* scene) {
  Engine::Camera* camera = RayCamera();
  if (!camera) return;
  // Every raycaster on the ray camera gets the scene. The book does not remember it, so a call
  // made before the camera control exists has no later effect.
  for (auto* raycaster : camera->GetComponents<ZozuVeradi::Misc::PhysicsRaycaster2D>()) raycaster->scene = scene;
}

Engine::Camera* Book::RayCamera() const {
  CameraControl* control = cameraControl.Get();
  return control ? control->rayCamera.Get() : nullptr;
}

void Book::SetCameraTarget(const Engine::Vector3& position, const Engine::Quaternion& rotation) {
  if (CameraControl* control = cameraControl.Get()) control->SetCameraTarget(position, rotation);
}

void Book::RaiseFreezeMoveByHand() {
  // The freeze state lives in the camera control alone; without one the request is lost, and
  // FreezeMoveByHand() reports 0.
  if (CameraControl* control = cameraControl.Get()) control->FreezeMoveByHand();
}

void Book::LowerFreezeMoveByHand() {
  if (CameraControl* control = cameraControl.Get()) control->UnfreezeMoveByHand();
}

int Book::FreezeMoveByHand() const {
  CameraControl* control = cameraControl.Get();
  return control ? control->freezeMoveByHand : 0;
}

void Book::RaiseCameraMoving() {
  if (CameraControl* control = cameraControl.Get()) control->BeginCameraMove();
}

void Book::LowerCameraMoving() {
  if (CameraControl* control = cameraControl.Get()) control->EndCameraMove();
}

int Book::CameraMoving() const {
  CameraControl* control = cameraControl.Get();
  return control ? control->cameraMoving : 0;
}

float Book::CoverProgress() const {
  Cover* c = cover.Get();
  return c ? c->progress : 0.0f;
}

void Book::SetCoverProgress(float progress) {
  if (Cover* c = cover.Get()) c->progress = progress;
}

void Book::SetCameraView(CameraView view) {
  // The cast goes by number, so the two CameraView enums must keep the same values in the same
  // order.
  if (CameraControl* control = cameraControl.Get()) control->SetCameraView(static_cast<FlipBook::CameraView>(view));
}

void Book::SetAccelerometerEnabled(bool enabled) {
  if (CameraControl* control = cameraControl.Get()) control->accelerometerEnabled = enabled;
}

// ---- life cycle ---------------------------------------------------------------------------------

void Book::Awake() { BookTemplate::BuildParts(*this); }

void Book::Start() {
  // Replaces whatever SetBackground, SetFloor or SetTable put there before Start, so textures of a
  // project belong after it.
  SetMainTexture(backgroundMaterial, defaultBackground);
  SetMainTexture(floorMaterial, defaultFloor);
  SetMainTexture(tableMaterial, defaultTable);
  UpdatePages();
}

void Book::OnDisable() {
  Cover* c = cover.Get();
  // The cover's slots let go of the faces too, so that they are gone for good.
  auto drop = [c](MaterialPtr& face) {
    if (!face) return;
    // Slots are compared by pointer, so one that already holds another material is left alone. The
    // face is cleared last because the comparison needs it; the next turn makes a fresh copy
    // through TakeFace.
    if (c)
      for (MaterialPtr& slot : c->flippingPageMaterialsInstance)
        if (slot == face) slot = nullptr;
    face = nullptr;
  };
  drop(leftFlippingPage);
  drop(rightFlippingPage);
  // Pictures kept for abandoned finger turns are not needed once the book is left.
  ReleaseAbandoned(nullptr);
}

// Repeated here so that the release does not depend on OnDisable having run.
void Book::OnDestroy() { ReleaseAbandoned(nullptr); }

}  // namespace FlipBook
