#pragma once

#include <cstdint>
#include <functional>

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/math/Color32.h"
#include "engine/math/Vector3.h"
#include "engine/math/Vector4.h"
#include "player/switch/SceneSwitchServices.h"
#include "player/ScreenOrientationManager.h"
#include "player/components/BaseComponent.h"

namespace Engine {
class Camera;
}

namespace ZozuVeradi {
class BaseBehaviour;
class Player;
class Project;
class Scene;
namespace Misc {
class PhysicsRaycaster2D;
}
}  // namespace ZozuVeradi

namespace ZozuVeradi::Components {

// What a scene camera reads from its table.
struct CameraSettings {
    // "projection" is "orthographic" (the default) rather than perspective.
    bool orthographic = true;
    float initialZoom = 0.0f;
    // "background", always opaque.
    Engine::Color32 backgroundColor{0, 0, 0, 255};
    // "orientation": "landscape" (the default) or "portrait"; other texts leave portrait.
    ScreenOrientationManager::ScreenOrientation orientation = ScreenOrientationManager::ScreenOrientation::Portrait;

    static CameraSettings Read(const MapPtr& data, const BaseComponent& owner);
    bool operator==(const CameraSettings&) const = default;
};

// Gives a scene its render camera: projection, zoom, background and drawing layer by scene
// type, the scene's touch raycaster, zoom that follows the screen orientation, the popup
// slide with its fade, and the popup clip rectangle that the popup shaders read. In a 3D book
// perspective scenes use the book's camera instead and only hand it their placement.
class CameraComponent : public ComponentOf<CameraComponent, CameraSettings>, public ISceneCamera {
public:
    using ScreenOrientation = ScreenOrientationManager::ScreenOrientation;

    // Base orthographic sizes: popup scenes that are not fullscreen, HUD popups, the rest.
    static constexpr float POPUP_ZOOM = 17.5f;
    static constexpr float HUD_POPUP_ZOOM = 15.8f;
    static constexpr float DEFAULT_ZOOM = 14.5f;
    // Start height of a sliding popup camera (HUD popups start lower relative to theirs).
    static constexpr float kPopupSlide = -40.0f;
    static constexpr float kHudPopupSlide = -36.3f;
    static constexpr float kSlideTime = 0.5f;
    // The HUD popup follows a popup's slide scaled down by this.
    static constexpr float kHudPopupFollow = 1.107f;

    CameraComponent();
    ~CameraComponent() override;

    void Reset() override;

    float Zoom() const { return zoom; }
    // A different value is stored and applied at once.
    void SetZoom(float value);
    bool isOrthographic() const { return isOrthographic_; }
    bool isTouchDown() const { return isTouchDown_; }
    void SetIsTouchDown(bool value) { isTouchDown_ = value; }

    // Hands the node's world placement to the 3D book's camera (perspective cameras only).
    void UpdatePosition();
    Engine::Camera* RenderCamera() const override { return renderCamera.Get(); }
    // Slide and fade the popup camera in or out.
    void OpenPopup(std::function<void()> onComplete) override;
    void HidePopup(std::function<void()> onComplete) override;

    // The popup clip rectangle for a viewport point of the resting camera: min x, min y,
    // max x, max y in the -1..1 viewport range.
    static Engine::Vector4 PopupClipRect(const Engine::Vector3& viewportPoint, float screenRatio, bool fullscreen);

    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;
    void OnDestroy() override;

    Engine::Ref<Engine::Camera> renderCamera;
    ScreenOrientation screenOrientation = ScreenOrientation::Portrait;
    ScreenOrientation defaultScreenOrientation = ScreenOrientation::Portrait;
    Engine::Ref<Misc::PhysicsRaycaster2D> raycaster;
    float zoom = -1.0f;
    Engine::Vector3 initialCameraPosition;
    bool positionUpdateRequired = false;

protected:
    // The render camera, its layer and raycaster (unless the 3D book's camera or augmented
    // reality stands in).
    void Prepare() override;

private:
    void UpdateZoom(bool animated);
    void OnOrientationChange(ScreenOrientation orientation);
    // The book object the component sits on (a node, or a scene for its own components).
    BaseBehaviour* Owner() const;
    Scene* OwnerScene() const;
    Player* OwnerPlayer() const;
    ScreenOrientationManager* OrientationManager() const;
    bool IsFullscreen() const;

    bool isTouchDown_ = false;
    // The settings' projection, as the run-time code reads it.
    bool isOrthographic_ = false;
    Engine::EventHandle orientationHandle_{};
    bool subscribed_ = false;
};

}  // namespace ZozuVeradi::Components
