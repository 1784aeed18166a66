#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/input/RaycastResult.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"

namespace Engine {
class Camera;
class Transform;
}

namespace FlipBook {

class Cover;

enum class CameraView : std::int32_t { None = 0, Initial = 1, Top = 2, Front = 3 };

// Steers the camera over the 3D book: eased moves between the framings, accelerometer
// parallax and drag rotation in the front view, and smoothing toward targets set by scene
// content (page cameras) while a move is counted in cameraMoving.
class CameraControl : public Engine::Behaviour {
public:
    // Centre of the arc the camera travels on between framings.
    static constexpr float kArcCenterY = 3.75f;
    static constexpr float kArcCenterZ = -1.7f;
    // Layer of the UI; a press on it never starts a drag rotation.
    static constexpr int kUILayer = 10;

    // Its book centre shifts the rig sideways; without a cover the rotator stays at x = 0.
    Engine::Ref<Cover> cover;
    Engine::Ref<Engine::Transform> cameraWrapper;
    Engine::Ref<Engine::Transform> cameraTransform;
    Engine::Ref<Engine::Transform> rotator;
    Engine::Ref<Engine::Camera> rayCamera;
    bool accelerometerEnabled = true;
    bool moveByHandEnabled = true;
    int freezeMoveByHand = 0;
    Engine::Vector3 targetPosition;
    Engine::Vector3 internalPosition;
    Engine::Quaternion targetRotation = Engine::Quaternion::identity;
    Engine::Quaternion internalRotation = Engine::Quaternion::identity;
    int cameraMoving = 0;
    std::vector<Engine::RaycastResult> raycastResult;
    Engine::Vector3 lookAt{0.0f, 2.0f, -3.31f};
    Engine::Vector3 cameraRotaion;
    Engine::Vector3 cameraTargetRotation;
    Engine::Vector3 targetAcc;
    Engine::Vector3 currentAcc;
    float accCurAngle = 0.0f;
    float accTargetAngle = 0.0f;
    float accelerationValue = 0.0f;
    CameraView _cameraView = CameraView::None;
    Engine::Vector3 rotDragPosition;
    Engine::Vector3 pressCameraTargetRotation;
    bool isRotDrag = false;
    bool isRotDraging = false;

    CameraView cameraView() const { return _cameraView; }
    // Setting the current view does nothing; Top and Front start an eased move.
    void SetCameraView(CameraView view);

    void MoveCamera(const Engine::Vector3& targetPosition, const Engine::Vector3& targetLookAt,
                    float targetAccAngle, float targetAccelerationValue);

    // Counters used by gesture components and camera moves; they never go below 0.
    void FreezeMoveByHand() { ++freezeMoveByHand; }
    void UnfreezeMoveByHand() { if (freezeMoveByHand > 0) --freezeMoveByHand; }
    void BeginCameraMove() { ++cameraMoving; }
    void EndCameraMove() { if (cameraMoving > 0) --cameraMoving; }

    // Sets where the smoothing eases the camera to (world position and rotation).
    void SetCameraTarget(const Engine::Vector3& position, const Engine::Quaternion& rotation) {
        targetPosition = position;
        targetRotation = rotation;
    }

    // Runs the first move to the Top framing (instant): link the rig before the object is
    // first active.
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDisable() override;

private:
    void UpdateDragRotation(bool allowed);
    bool PressIsOnUI(const Engine::Vector3& pointer);
};

}  // namespace FlipBook
