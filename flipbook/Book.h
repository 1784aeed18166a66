#pragma once
// The 3D book's controller: links the book geometry and the camera, puts each scene's page
// materials on the open pages, applies the project's textures, keeps the per-page split of the
// page blocks and plays the scripted opening and page turn that the book transition asks for.
// The finger page turn and the taps on page buttons drawn on the pages live in
// BookFingerTurn.cpp; both halves are this one class.

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/math/Vector3.h"
#include "engine/physics/RaycastHit.h"
#include "flipbook/Cover.h"
#include "player/switch/IFlipBook.h"
#include "player/switch/SceneSwitchServices.h"

namespace Engine {
class AudioClip;
class Material;
class Texture;
}  // namespace Engine

namespace ZozuVeradi {
class Player;
class Scene;
namespace Components {
class ButtonComponent;
}
}  // namespace ZozuVeradi

namespace FlipBook {

class CameraControl;
class IPageTurnParticles;

class Book : public Engine::Behaviour,
             public ZozuVeradi::IFlipBook,
             public ZozuVeradi::IFlipBookTransition {
 public:
  using MaterialPtr = std::shared_ptr<Engine::Material>;
  using TexturePtr = std::shared_ptr<Engine::Texture>;
  using Callback = std::function<void()>;

  // Length of the scripted opening and page turn, in seconds.
  static constexpr float kTurnTime = 0.5f;
  static constexpr int kFlippingRenderQueue = 2900;
  // Finger turn: the least sideways move (pixels) and the least distance of the press from
  // the spine (book units) that start a turn.
  static constexpr float kStartMovePixels = 14.0f;
  static constexpr float kSpineMargin = 12.0f;
  static constexpr float kFlickSpeed = 0.05f;
  static constexpr float kTurnOverPoint = 0.6f;
  static constexpr float kSettleSpeed = 1.5f;
  static constexpr float kTapSeconds = 0.5f;
  static constexpr float kRayLength = 1000.0f;
  // Page-button layout of the two-page spread.
  static constexpr float kSpreadWidth = 1024.0f;
  static constexpr float kSpreadHeight = 768.0f;
  static constexpr const char* kPageTag = "page";

  Book() = default;
  Book(const Book& other);
  ENGINE_CLONEABLE(Book)
  void RemapReferences(const Engine::CloneMap& map) override;

  // ---- set on the book object ----
  Engine::Ref<Cover> cover;
  Engine::Ref<CameraControl> cameraControl;
  MaterialPtr defaultLeftPage_;
  MaterialPtr defaultRightPage_;
  MaterialPtr backgroundMaterial;
  MaterialPtr floorMaterial;
  MaterialPtr tableMaterial;
  TexturePtr defaultBackground;
  TexturePtr defaultFloor;
  TexturePtr defaultTable;
  Engine::Ref<IPageTurnParticles> flipParticles;
  std::shared_ptr<Engine::AudioClip> pageFlipSound;

  // ---- state ----
  Engine::Ref<ZozuVeradi::Player> player;
  MaterialPtr leftFlippingPage;
  MaterialPtr rightFlippingPage;
  std::vector<float> pagesProgress;
  float currentBookProgress = 0.0f;
  float targetBookProgress = 0.0f;
  bool loading = false;
  bool cancelLoading = false;
  bool flipping = false;
  bool flippingByFinger = false;
  bool coverFlipping = false;
  bool autoFlip = false;
  Engine::Vector3 flipStartPoint;
  Engine::Vector3 mouseDownPosition;
  int flipTargetPage = -1;
  float flipPrevPos = 0.0f;
  float flipSpeed = 0.0f;
  float mouseDownTime = 0.0f;
  bool pageHit = false;
  std::array<Engine::RaycastHit, 8> hits;
  Engine::Ref<ZozuVeradi::Components::ButtonComponent> activeButton;
  Engine::Ref<ZozuVeradi::Scene> loadedScene;
  // Kept without repeats.
  std::vector<Engine::Ref<ZozuVeradi::Scene>> scenesToUnload;

  bool processing() const override { return processing_; }
  void SetProcessing(bool value) { processing_ = value; }

  // ---- texture setters: the main texture of one material each ----
  void SetBackground(TexturePtr texture) override;
  void SetFloor(TexturePtr texture) override;
  void SetTable(TexturePtr texture) override;
  void SetCoverLeft(TexturePtr texture) override;
  void SetCoverRight(TexturePtr texture) override;
  void SetCoverInsideLeft(TexturePtr texture) override;
  void SetCoverInsideRight(TexturePtr texture) override;
  void SetCoverBinding(TexturePtr texture) override;
  void SetPageSide(TexturePtr texture) override;

  void SetLeftPage(MaterialPtr material) override;
  void SetRightPage(MaterialPtr material) override;
  void SetLeftFlippingPage(const MaterialPtr& material);
  void SetRightFlippingPage(const MaterialPtr& material);

  void UpdatePages() override;
  void OpenBook(int newPageIndex, MaterialPtr leftPage, MaterialPtr rightPage, Callback onComplete) override;
  void FlipPage(int newPageIndex, FlipSide flipSide, MaterialPtr oldLeftPage, MaterialPtr oldRightPage,
                MaterialPtr newLeftPage, MaterialPtr newRightPage, Callback onComplete) override;

  // ---- finger turn (BookFingerTurn.cpp) ----
  void StartFlippingByHand();
  void CancelFlippingByHand();
  void CompleteFlippingByHand() override;
  void FlipByHandProgress(float progress);

  // ---- what the player asks of the book ----
  void SetPlayer(ZozuVeradi::Player* value) override;
  void SetRaycasterScene(ZozuVeradi::Scene* scene) override;
  MaterialPtr defaultLeftPage() const override { return defaultLeftPage_; }
  MaterialPtr defaultRightPage() const override { return defaultRightPage_; }
  Engine::Camera* RayCamera() const override;
  void SetCameraTarget(const Engine::Vector3& position, const Engine::Quaternion& rotation) override;
  void RaiseFreezeMoveByHand() override;
  void LowerFreezeMoveByHand() override;
  int FreezeMoveByHand() const override;
  void RaiseCameraMoving() override;
  void LowerCameraMoving() override;
  int CameraMoving() const override;

  float CoverProgress() const override;
  void SetCoverProgress(float progress) override;
  void SetCameraView(CameraView view) override;
  void SetAccelerometerEnabled(bool enabled) override;

  void Awake() override;
  void Start() override;
  void LateUpdate() override;
  void OnDisable() override;
  void OnDestroy() override;

  // The page-progress entry of a page index, kept inside the table (0 without pages).
  float ProgressOfPage(int pageIndex) const;

 private:
  static void SetMainTexture(const MaterialPtr& material, const TexturePtr& texture);
  void SetCoverTexture(size_t slot, const TexturePtr& texture);
  void PlayFlipSound();
  ZozuVeradi::Scene* CurrentScene() const;
  int CurrentPageIndex() const;
  ZozuVeradi::Scene* PageAt(int index) const;
  // A page's left and right materials, null for no scene.
  static MaterialPtr LeftOf(ZozuVeradi::Scene* scene);
  static MaterialPtr RightOf(ZozuVeradi::Scene* scene);

  // One frame of the finger turn; the steps of LateUpdate.
  void FollowSheet();
  void CastPointer(bool downNow, bool up);
  void PressPageButtons(const Engine::RaycastHit& hit, bool downNow, bool up);
  void TryStartTurn(const Engine::RaycastHit& hit);
  void SteerSheet(const Engine::RaycastHit& hit);
  void SteerCover(const Engine::RaycastHit& hit);
  void Settle();
  void EndTurn();
  void EndCoverDrag();
  void ApplyTurnFaces();
  // Releases the page assets of every abandoned turn's scene except `keep`.
  void ReleaseAbandoned(ZozuVeradi::Scene* keep);

  bool processing_ = false;
  // The board a cover drag moves: the front one (progress 0..1) or the back one (-1..0).
  bool frontCoverDrag_ = false;
};

}  // namespace FlipBook
