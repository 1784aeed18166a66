#pragma once

#include <functional>
#include <memory>

#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"

namespace Engine {
class Camera;
class Material;
class Texture;
}

namespace ZozuVeradi {

class Player;
class Scene;

// The three-dimensional hardcover book as the player core uses it. The book itself
// (FlipBook::Book) lives above the player and implements this interface.
class IFlipBook {
public:
    enum class FlipSide { left2right = 0, right2left = 1 };

    virtual ~IFlipBook() = default;

    // Set by the player right after it makes the book.
    virtual void SetPlayer(Player* player) = 0;
    // The scene whose hits the touch raycaster on the book's ray camera keeps.
    virtual void SetRaycasterScene(Scene* scene) = 0;

    // True from the start of a scripted opening or page turn until it ends, and while a
    // page is turned by finger; scene switches and button clicks are refused meanwhile.
    virtual bool processing() const = 0;

    // Page materials that each page scene copies for its own two pages.
    virtual std::shared_ptr<Engine::Material> defaultLeftPage() const = 0;
    virtual std::shared_ptr<Engine::Material> defaultRightPage() const = 0;

    virtual void OpenBook(int newPageIndex, std::shared_ptr<Engine::Material> leftPage,
                          std::shared_ptr<Engine::Material> rightPage, std::function<void()> onComplete) = 0;
    virtual void FlipPage(int newPageIndex, FlipSide flipSide, std::shared_ptr<Engine::Material> oldLeftPage,
                          std::shared_ptr<Engine::Material> oldRightPage,
                          std::shared_ptr<Engine::Material> newLeftPage,
                          std::shared_ptr<Engine::Material> newRightPage, std::function<void()> onComplete) = 0;
    virtual void SetLeftPage(std::shared_ptr<Engine::Material> material) = 0;
    virtual void SetRightPage(std::shared_ptr<Engine::Material> material) = 0;
    // Recomputes the per-page progress for the project's current page list.
    virtual void UpdatePages() = 0;
    virtual void CompleteFlippingByHand() = 0;

    // The camera of the camera control, through which the book is drawn and hit-tested.
    virtual Engine::Camera* RayCamera() const = 0;
    // Where the camera control eases its camera to (world position and rotation).
    virtual void SetCameraTarget(const Engine::Vector3& position, const Engine::Quaternion& rotation) = 0;
    // The camera control's two counters. While the freeze count is above 0 (an object is held
    // by a drag or a spin) the view does not turn by hand; the moving count is the number of
    // camera moves under way. Lowering stops at 0.
    virtual void RaiseFreezeMoveByHand() = 0;
    virtual void LowerFreezeMoveByHand() = 0;
    virtual int FreezeMoveByHand() const = 0;
    virtual void RaiseCameraMoving() = 0;
    virtual void LowerCameraMoving() = 0;
    virtual int CameraMoving() const = 0;

    virtual void SetCoverLeft(std::shared_ptr<Engine::Texture> texture) = 0;
    virtual void SetCoverRight(std::shared_ptr<Engine::Texture> texture) = 0;
    virtual void SetCoverInsideLeft(std::shared_ptr<Engine::Texture> texture) = 0;
    virtual void SetCoverInsideRight(std::shared_ptr<Engine::Texture> texture) = 0;
    virtual void SetCoverBinding(std::shared_ptr<Engine::Texture> texture) = 0;
    virtual void SetPageSide(std::shared_ptr<Engine::Texture> texture) = 0;
    virtual void SetBackground(std::shared_ptr<Engine::Texture> texture) = 0;
    virtual void SetTable(std::shared_ptr<Engine::Texture> texture) = 0;
    virtual void SetFloor(std::shared_ptr<Engine::Texture> texture) = 0;
};

}  // namespace ZozuVeradi
