// The book's second half: the page turned by finger, the covers dragged shut and open, and
// taps on the page buttons drawn on the open pages. It runs after every Update of the frame.

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioMixer.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/input/EventSystem.h"
#include "engine/input/Input.h"
#include "engine/input/PointerEventData.h"
#include "engine/math/Bounds.h"
#include "engine/math/Mathf.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/render/Ray.h"
#include "engine/render/Screen.h"
#include "flipbook/Book.h"
#include "flipbook/CameraControl.h"
#include "flipbook/IPageTurnParticles.h"
#include "player/Player.h"
#include "player/PhysicsRaycaster2D.h"
#include "player/assets/AssetsManager.h"
#include "player/components/ButtonComponent.h"
#include "player/switch/SceneSwitch.h"
#include "player/tree/Project.h"
#include "player/tree/Scene.h"

namespace FlipBook {

using Engine::Mathf;
using ZozuVeradi::Player;
using ZozuVeradi::Scene;
using ZozuVeradi::Components::ButtonComponent;

namespace {

// Handed to the asset loads and unloads of this half as their filter, twice in a call. It looks at
// the tag alone and ignores the first argument, so a turn touches just the assets tagged as page
// pictures.
bool PageTagged(const std::string&, const std::string& tag) { return tag == Book::kPageTag; }

// Compares by pointer. Callers rule out a null scene first, because null would match an entry
// whose Get() returns null.
bool Contains(const std::vector<Engine::Ref<Scene>>& list, const Scene* scene) {
  return std::any_of(list.begin(), list.end(), [scene](const Engine::Ref<Scene>& s) { return s.Get() == scene; });
}

// The button's rectangle in the spread layout: position and scale in 1024 x 768 units.
bool ButtonCovers(const ButtonComponent& button, float u, float v) {
  const Engine::Vector3 p = button.transform()->localPosition();
  const Engine::Vector3 s = button.transform()->localScale();
  // The ranges are half open, so buttons that share an edge never both claim a point. A button at
  // x 256 with width 128 covers u from 0.25 up to, but not including, 0.375.
  return u >= p.x / Book::kSpreadWidth && u < (p.x + s.x) / Book::kSpreadWidth && v >= p.y / Book::kSpreadHeight &&
         v < (p.y + s.y) / Book::kSpreadHeight;
}

bool EventSystemActive() {
  Engine::EventSystem* events = Engine::EventSystem::current();
  return events && events->isActiveAndEnabled();
}

}  // namespace

Book::MaterialPtr Book::LeftOf(Scene* scene) { return scene ? scene->LeftPage() : nullptr; }
Book::MaterialPtr Book::RightOf(Scene* scene) { return scene ? scene->RightPage() : nullptr; }

// Fades the scene's sound as the turn advances: progress 0.5 sets -20, progress 1 sets -40.
// Negative progress, which a back board drag passes in, clamps to 0 and leaves the volume at full.
void Book::FlipByHandProgress(float progress) {
  Player* p = player.Get();
  if (p && p->audioMixer) p->audioMixer->SetFloat("sceneVolume", Mathf::Clamp01(progress) * -40.0f);
}

// The order of steps matters: the press is recorded before the ray is cast, the finger is let go
// before settling, and the end checks come last so that they see this frame's progress.
void Book::LateUpdate() {
  if (!player || !cameraControl || !cover) return;
  FollowSheet();

  const bool touches = ZozuVeradi::Misc::PhysicsRaycaster2D::touchesEnabled;
  const bool down = Engine::Input::GetMouseButtonDown(0);
  const bool held = Engine::Input::GetMouseButton(0);
  const bool up = Engine::Input::GetMouseButtonUp(0);

  // Must precede CastPointer, which measures the sideways move and the length of a tap from these
  // values in the same frame.
  if (down && touches) {
    mouseDownPosition = Engine::Input::mousePosition();
    pageHit = false;
    mouseDownTime = Engine::Time::realtimeSinceStartup();
  }
  // The button that took the press gets the release wherever the pointer is now. It is forgotten
  // before the call, so the handler already finds no active button.
  if (up)
    if (ButtonComponent* button = activeButton.Get()) {
      Engine::PointerEventData event(Engine::EventSystem::current());
      activeButton = nullptr;
      button->OnPointerUp(event);
    }
  // The release frame still casts, because a tap is recognised on release and the sheet takes its
  // last speed sample there.
  if ((held && touches) || up) CastPointer(down && touches, up);

  // Runs on the frame after the release, or at once when touches are switched off during a drag.
  // From here Settle moves the sheet; the sound plays just for a flick that still has a good part
  // of the way to go.
  if (!(held && touches) && !up && flippingByFinger) {
    if (flipping && cover->pagesProgress < 0.8f && flipSpeed >= kFlickSpeed) PlayFlipSound();
    flippingByFinger = false;
  }
  if (!flippingByFinger) Settle();
  if (flipping) EndTurn();
  if (coverFlipping) EndCoverDrag();
}

// Runs before the pointer is read, so particles and page blocks follow the progress that the
// previous frame left.
void Book::FollowSheet() {
  if (!flipping) return;
  Cover* c = cover.Get();
  if (IPageTurnParticles* particles = flipParticles.Get()) {
    const Engine::Vector3 corner = c->flipPageCornerCenter;
    // The cover lies tilted by 90 degrees about x, which takes its local (x, y, z) to (x, -z, y)
    // in the holder where the particles sit.
    particles->SetLocalPose(Engine::Vector3(corner.x, -corner.z, corner.y),
                            Engine::Vector3(0.0f, -c->flipPageAngle, 0.0f));
    if (!particles->isEmitting() && c->pagesProgress > 0.1f && c->pagesProgress < 0.9f) particles->StartEmitting();
    if (!particles->isPlaying()) particles->Play();
  }
  // Shifts the split of the page blocks along with the sheet: going from 0.2 to 0.3, a half-turned
  // sheet gives 0.25.
  c->bookProgress = Mathf::Lerp(currentBookProgress, targetBookProgress, c->pagesProgress);
}

void Book::CastPointer(bool downNow, bool up) {
  Engine::Camera* camera = RayCamera();
  if (!camera) return;
  const Engine::Ray ray = camera->ScreenPointToRay(Engine::Input::mousePosition());
  const int count = Engine::Physics::RaycastNonAlloc(ray, hits, kRayLength);
  Cover* c = cover.Get();
  Player* p = player.Get();
  for (int i = 0; i < count && c && p; ++i) {
    const Engine::RaycastHit hit = hits[static_cast<size_t>(i)];
    Engine::Collider* collider = hit.collider.Get();
    if (!collider) continue;
    Engine::GameObject* object = collider->gameObject();
    const bool popupOpen = p->GetCurrentPopup() != nullptr;

    // Progress is exactly 0 when the book lies fully open; page buttons are dead in any other
    // position and under a popup.
    if (c->progress == 0.0f && !popupOpen && (object == c->leftPageGo.Get() || object == c->rightPageGo.Get()))
      PressPageButtons(hit, downNow, up);

    // Beyond here just the cover's own collider, the drag area, counts. If the finger slides off
    // it, nothing steers and the sheet keeps its place until the release.
    if (object != c->gameObject()) continue;

    const bool canStart = cameraControl->cameraView() == FlipBook::CameraView::Top && !popupOpen && EventSystemActive();
    // A press at pixel 400 starts a turn once the pointer is left of 386 or right of 414. The
    // spine margin also keeps the start point away from x = 0, which the steering divides by.
    // Starting raises processing, so a second start is blocked until the turn ends.
    if (canStart && !flipping && !coverFlipping && !processing() && !p->busy && !p->loading &&
        std::fabs(hit.point.x) > kSpineMargin && !loading &&
        std::fabs(Engine::Input::mousePosition().x - mouseDownPosition.x) > kStartMovePixels)
      TryStartTurn(hit);

    if (flipping && flippingByFinger) SteerSheet(hit);
    if (coverFlipping && flippingByFinger) SteerCover(hit);
  }
}

void Book::PressPageButtons(const Engine::RaycastHit& hit, bool downNow, bool up) {
  Cover* c = cover.Get();
  Scene* scene = CurrentScene();
  Engine::Collider* collider = hit.collider.Get();
  const Engine::Bounds bounds = collider->bounds();
  const Engine::Vector3 size = bounds.size();
  // A flat collider would make the divisions below fail.
  if (size.x == 0.0f || size.z == 0.0f) return;
  const bool right = collider->gameObject() == c->rightPageGo.Get();
  // Each page fills half of the spread: the middle of the left page gives u = 0.25, the middle of
  // the right one 0.75. v grows from the far edge, 0, to the near edge, 1.
  const float u = ((hit.point.x - bounds.center.x) / size.x + 0.5f) * 0.5f + (right ? 0.5f : 0.0f);
  const float v = (bounds.center.z - hit.point.z) / size.z + 0.5f;
  // The press goes to the first button that covers the point, and pageHit remembers that it began
  // on a page. A release without that mark is no tap.
  if (downNow) {
    pageHit = true;
    if (!scene) return;
    for (ButtonComponent* button : scene->GetComponentsInChildren<ButtonComponent>()) {
      if (!button->isActiveAndEnabled() || !ButtonCovers(*button, u, v)) continue;
      Engine::PointerEventData event(Engine::EventSystem::current());
      activeButton = button;
      button->OnPointerDown(event);
      break;
    }
  } else if (pageHit && up) {
    // A tap may drift by less than a quarter of the screen width, 480 pixels on a screen 1920
    // wide, and must end within kTapSeconds. Unlike the press, it reaches every button under the
    // point, after the active button has had its release.
    const float moved = Engine::Vector3::Distance(Engine::Input::mousePosition(), mouseDownPosition);
    const float quarter = static_cast<float>(Engine::Screen::width() / 4);
    if (moved >= quarter || Engine::Time::realtimeSinceStartup() - mouseDownTime >= kTapSeconds || !scene) return;
    std::vector<Engine::Ref<ButtonComponent>> tapped;
    for (ButtonComponent* button : scene->GetComponentsInChildren<ButtonComponent>())
      if (button->isActiveAndEnabled() && ButtonCovers(*button, u, v)) tapped.emplace_back(button);
    // A click may change the scene's buttons; the ones found first are clicked, while alive.
    for (const auto& ref : tapped)
      if (ButtonComponent* button = ref.Get()) {
        Engine::PointerEventData event(Engine::EventSystem::current());
        button->OnPointerClick(event);
      }
  }
}

// Chooses between turning a sheet and dragging a board from the cover's progress: 0 is open, 1
// closed at the front, -1 closed at the back. At values in between nothing starts. The half of the
// book that is touched sets the direction, not the way the finger moves.
void Book::TryStartTurn(const Engine::RaycastHit& hit) {
  Cover* c = cover.Get();
  Player* p = player.Get();
  const bool right = hit.point.x >= 0.0f;
  flipStartPoint = hit.point;
  c->flipSide = right ? Cover::FlipSide::right2left : Cover::FlipSide::left2right;

  bool coverDrag = false;
  bool started = false;
  if (c->progress == 0.0f) {
    const int index = CurrentPageIndex();
    const int target = index + (right ? 1 : -1);
    if ((right && p->IsLastPage()) || (!right && p->IsFirstPage()) || !PageAt(target)) {
      // At the book's ends the board is dragged instead. Which board follows from the side:
      // a one-page book is both first and last page and still closes the back board on its
      // right half.
      coverDrag = true;
      frontCoverDrag_ = !right;
    } else {
      // The flags go up before the call: StartFlippingByHand takes them down again if there is no
      // target, and ApplyTurnFaces, which it may run at once, would clear processing if flipping
      // were still false.
      flipping = true;
      flippingByFinger = true;
      flipTargetPage = target;
      SetProcessing(true);
      StartFlippingByHand();
      started = true;
    }
  } else if (c->progress == 1.0f && right) {
    coverDrag = true;
    frontCoverDrag_ = true;
  } else if (c->progress == -1.0f && !right) {
    coverDrag = true;
    frontCoverDrag_ = false;
  }
  if (coverDrag) {
    flipTargetPage = -1;
    flippingByFinger = true;
    coverFlipping = true;
    SetProcessing(true);
    started = true;
  }
  // Speed starts from this point, so the first steering step, which follows for the same hit,
  // measures no move. Clearing autoFlip lets Settle take over after the release.
  if (started) {
    flipPrevPos = hit.point.x;
    flipSpeed = 0.0f;
    autoFlip = false;
  }
}

void Book::SteerSheet(const Engine::RaycastHit& hit) {
  Cover* c = cover.Get();
  const bool forward = c->flipSide == Cover::FlipSide::right2left;
  const float dir = forward ? -1.0f : 1.0f;
  // Speed is in book units per frame, positive along the turn, and mostly the newest move. From
  // rest, a forward move of 0.1 gives 0.09, enough for a flick.
  flipSpeed = 0.1f * flipSpeed + 0.9f * dir * (hit.point.x - flipPrevPos);
  flipPrevPos = hit.point.x;
  const float start = std::fabs(flipStartPoint.x);
  if (start == 0.0f) return;
  // t is the distance moved as a share of the start's distance from the spine. For a forward turn
  // begun at x = 40, x = 20 gives t = 0.5 and progress 0.39, the spine gives 0.625, and the
  // mirrored point -40 gives 1.
  const float t = (flipStartPoint.x - hit.point.x) / start;
  const float bend = 1.0f - std::fabs(t) / 2.0f;
  const float value = Mathf::Clamp01((0.5f * bend * bend + 0.5f) * t * (forward ? 1.0f : -1.0f));
  // Kept just off both ends, because EndTurn completes the turn at exactly 1 even while the finger
  // is down.
  c->pagesProgress = std::clamp(value, 0.0001f, 0.9999f);
  FlipByHandProgress(c->pagesProgress);
}

void Book::SteerCover(const Engine::RaycastHit& hit) {
  Cover* c = cover.Get();
  const float start = std::fabs(flipStartPoint.x);
  if (start == 0.0f) return;
  const float s = c->flipSide == Cover::FlipSide::right2left ? 1.0f : 0.0f;
  // w runs from s towards the other end. Begun at x = 40 it falls from 1 and reaches 0 near x =
  // -26.7. The back board uses the same path shifted down by one, giving 0 to -1.
  const float w = Mathf::Clamp01(s + (flipStartPoint.x - hit.point.x) * -0.6f / start);
  c->progress = frontCoverDrag_ ? w : w - 1.0f;
  FlipByHandProgress(c->progress);
}

void Book::Settle() {
  Cover* c = cover.Get();
  const float dt = Engine::Time::deltaTime();
  if (flipping && !autoFlip) {
    // A flick always finishes the turn. Otherwise a sheet let go at 0.5 falls back and one at 0.7
    // goes over, taking 0.2 seconds for the rest.
    const float sigma = flipSpeed >= kFlickSpeed ? 1.0f : Mathf::Sign(c->pagesProgress - kTurnOverPoint);
    c->pagesProgress = Mathf::Clamp01(c->pagesProgress + sigma * dt * kSettleSpeed);
    FlipByHandProgress(c->pagesProgress);
  }
  if (coverFlipping && !autoFlip) {
    // Boards move one unit a second to the nearer side of the turn-over point: the front one
    // closes from above 0.6, the back one from below -0.6. The back formula clamps the negated
    // progress and flips the sign back.
    if (frontCoverDrag_) c->progress = Mathf::Clamp01(c->progress + dt * Mathf::Sign(c->progress - kTurnOverPoint));
    else c->progress = -Mathf::Clamp01(dt * Mathf::Sign(-kTurnOverPoint - c->progress) - c->progress);
  }
}

void Book::EndTurn() {
  Cover* c = cover.Get();
  auto land = [this] {
    if (IPageTurnParticles* particles = flipParticles.Get()) particles->StopEmitting();
    flipping = false;
    SetProcessing(false);
  };
  // While pictures still load, the sheet waits at its end with flipping left on, so this check
  // repeats each frame until the load is over. cancelLoading keeps the late pictures off the
  // sheet.
  if (!flippingByFinger && (c->pagesProgress == 0.0f || c->pagesProgress == 1.0f)) {
    if (loading) {
      cancelLoading = true;
    } else {
      land();
      if (c->pagesProgress == 0.0f) CancelFlippingByHand();
    }
  }
  // A finished turn passes through both blocks: the one above just lands the sheet, this one makes
  // the new page current.
  if (c->pagesProgress == 1.0f) {
    if (loading) {
      cancelLoading = true;
    } else {
      land();
      CompleteFlippingByHand();
    }
  }
}

void Book::EndCoverDrag() {
  Cover* c = cover.Get();
  const bool forward = c->flipSide == Cover::FlipSide::right2left;
  float started = 0.0f;
  float other = 0.0f;
  if (frontCoverDrag_) {
    started = forward ? 1.0f : 0.0f;
    other = forward ? 0.0f : 1.0f;
  } else {
    started = forward ? 0.0f : -1.0f;
    other = forward ? -1.0f : 0.0f;
  }
  // The drag begins at `started`, so being there ends it only after the release, while reaching
  // `other` ends it at once. Exact comparison works because the clamps give whole end values.
  if ((!flippingByFinger && c->progress == started) || c->progress == other) {
    coverFlipping = false;
    SetProcessing(false);
  }
}

// ---- the three steps of a finger turn ---------------------------------------------------------

void Book::StartFlippingByHand() {
  if (coverFlipping) return;
  Cover* c = cover.Get();
  Scene* target = PageAt(flipTargetPage);
  if (!c || !target) {
    // Nothing to turn to: the sheet stays down.
    flipping = false;
    flippingByFinger = false;
    SetProcessing(false);
    return;
  }
  targetBookProgress = ProgressOfPage(flipTargetPage);
  loadedScene = target;
  // Hidden until ApplyTurnFaces has put the right pictures on the sheet and sets
  // activateFlippingPages.
  if (Engine::GameObject* sheet = c->flippingPageGo.Get()) sheet->SetActive(false);
  if (Engine::Transform* shadow = c->shadow.Get()) shadow->gameObject()->SetActive(false);
  c->activateFlippingPages = false;
  loading = true;
  cancelLoading = false;

  Player* p = player.Get();
  ZozuVeradi::AssetsManager* assets = p ? p->assetsManager.Get() : nullptr;
  // A scene listed in scenesToUnload still holds its page pictures from an abandoned turn, so the
  // sheet can show them without a load.
  if (Contains(scenesToUnload, target) || !assets) {
    ApplyTurnFaces();
    loading = false;
    return;
  }
  // References instead of raw pointers, since the book or the scene may be gone when the load
  // ends.
  Engine::Ref<Book> self(this);
  Engine::Ref<Scene> scene(target);
  assets->Load(
      target,
      [self, scene] {
        Book* b = self.Get();
        if (!b) return;
        b->loading = false;
        if (!b->isActiveAndEnabled()) {
          // The book was left while the pictures loaded: nobody will show them.
          Player* pl = b->player.Get();
          if (Scene* s = scene.Get(); s && pl && pl->assetsManager) pl->assetsManager->Unload(s, {}, PageTagged, PageTagged);
          return;
        }
        if (!b->cancelLoading) b->ApplyTurnFaces();
      },
      PageTagged, PageTagged);
}

// Going forward, the sheet carries the current right page and the target's left page, and the
// target's right page lies uncovered beneath. Going back mirrors this.
void Book::ApplyTurnFaces() {
  Cover* c = cover.Get();
  Scene* target = loadedScene.Get();
  Player* p = player.Get();
  Scene* current = p ? p->GetCurrentPage() : nullptr;
  if (!c || !target) return;
  if (c->flipSide == Cover::FlipSide::right2left) {
    if (current) SetRightFlippingPage(RightOf(current));
    SetLeftFlippingPage(LeftOf(target));
    SetRightPage(RightOf(target));
  } else {
    if (current) SetLeftFlippingPage(LeftOf(current));
    SetRightFlippingPage(RightOf(target));
    SetLeftPage(LeftOf(target));
  }
  if (!flipping) SetProcessing(false);
  c->activateFlippingPages = true;
}

// Puts the current scene's pages back and keeps the target's pictures loaded, listed once, so
// another try at the same page starts at once. CompleteFlippingByHand releases them.
void Book::CancelFlippingByHand() {
  if (Scene* scene = loadedScene.Get(); scene && !Contains(scenesToUnload, scene)) scenesToUnload.emplace_back(scene);
  Scene* current = CurrentScene();
  SetLeftPage(LeftOf(current));
  SetRightPage(RightOf(current));
  cancelLoading = true;
}

void Book::ReleaseAbandoned(Scene* keep) {
  Player* p = player.Get();
  ZozuVeradi::AssetsManager* assets = p ? p->assetsManager.Get() : nullptr;
  std::vector<Engine::Ref<Scene>> abandoned;
  // Emptied before anything else, so the list is cleared even when there is no assets manager.
  abandoned.swap(scenesToUnload);
  if (!assets) return;
  for (const auto& ref : abandoned)
    if (Scene* scene = ref.Get(); scene && scene != keep) assets->Unload(scene, {}, PageTagged, PageTagged);
}

void Book::CompleteFlippingByHand() {
  Scene* target = loadedScene.Get();
  ReleaseAbandoned(target);
  Player* p = player.Get();
  if (target && p) {
    // Raised again after EndTurn cleared it, and held until the switch's second callback, so no
    // new turn can start during the switch.
    SetProcessing(true);
    SetLeftPage(LeftOf(target));
    SetRightPage(RightOf(target));
    auto* sceneSwitch = dynamic_cast<ZozuVeradi::SceneSwitch*>(p->sceneSwitch.Get());
    if (!sceneSwitch) {
      Engine::Log::Error("The finger page turn needs the player's scene switch");
      SetProcessing(false);
    } else {
      Engine::Ref<Book> self(this);
      Engine::Ref<Scene> scene(target);
      sceneSwitch->ImmediateSwitch(
          CurrentScene(), target,
          [self, scene] {
            Book* b = self.Get();
            Player* pl = b ? b->player.Get() : nullptr;
            Scene* s = scene.Get();
            if (!pl || !s) return;
            if (pl->assetsManager) pl->assetsManager->Unload(s, {}, PageTagged, PageTagged);
            pl->SetCurrentScene(s);
          },
          [self] {
            if (Book* b = self.Get()) b->SetProcessing(false);
          });
    }
  }
  // The next turn's split of the page blocks starts from here.
  currentBookProgress = targetBookProgress;
}

}  // namespace FlipBook
