/*
 * Moves a camera rig between fixed framings of the book and adds small rotations from device tilt
 * and pointer drags. MoveCamera runs a tween that swings the wrapper along an arc, while Update
 * turns the rotator above it, so the two motions combine without overwriting each other. The
 * counter cameraMoving ties them together: while it is above zero, Update eases the camera toward
 * its pose targets, lets the tilt fade out and refuses drags. A drag offset is taken in at the end
 * of Update and shows in the pitch and yaw of the next frame.
 */
#include "flipbook/CameraControl.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/input/Accelerometer.h"
#include "engine/input/EventSystem.h"
#include "engine/input/Input.h"
#include "engine/input/PointerEventData.h"
#include "engine/math/Mathf.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "flipbook/Cover.h"
#include "foundation/tween/Tween.h"
#include "player/Player.h"
#include "player/QualityManager.h"

namespace FlipBook {

using Engine::Mathf;
using Engine::Quaternion;
using Engine::Vector3;

namespace {

// How far each accelerometer reading pulls the filtered value.
constexpr float kAccFilter = 0.0767308f;

}  // namespace

void CameraControl::SetCameraView(CameraView view) {
    if (view == _cameraView) return;
    if (view == CameraView::Front) {
        // Tilt angle 20 and weight 1 give parallax and drag their full effect here. The Top
        // framing passes 0 for both, which holds pitch and yaw at 0.
        MoveCamera({0.0f, 35.4f, -69.2f}, {0.0f, 11.2f, -2.4f}, 20.0f, 1.0f);
    } else if (view == CameraView::Top) {
        MoveCamera({0.0f, 71.7f, -2.9f}, {0.0f, 1.7f, -2.9f}, 0.0f, 0.0f);
    }
    // Stored after the move has started, because MoveCamera reads the old view to choose its
    // duration. Initial and None are recorded without any move.
    _cameraView = view;
}

void CameraControl::MoveCamera(const Vector3& targetPos, const Vector3& targetLookAt, float targetAccAngle,
                               float targetAccelerationValue) {
    Engine::Transform* wrapper = cameraWrapper.Get();
    if (!wrapper) {
        Engine::Log::Error("CameraControl: no camera wrapper to move");
        return;
    }
    // The arc and the framings are in the rotator's space (the wrapper's local space), so the
    // parallax and the sideways shift of the rig carry whole moves along.
    const Vector3 center{0.0f, kArcCenterY, kArcCenterZ};
    // Start and end are turned into a distance and an angle about the arc centre in the YZ plane.
    // Top lies at about 1.59 rad and 68 units, Front at about 2.70 rad and 74.6 units, so a blend
    // between them stays above the table and never crosses the jump of atan2 at pi.
    const Vector3 from = wrapper->localPosition();
    const float dc = (from - center).magnitude();
    const float dt = (targetPos - center).magnitude();
    const float ac = std::atan2(from.y - center.y, from.z - center.z);
    const float at = std::atan2(targetPos.y - center.y, targetPos.z - center.z);

    const float startAccTargetAngle = accTargetAngle;
    const float startAccelerationValue = accelerationValue;
    const Vector3 startLookAt = lookAt;

    ++cameraMoving;
    // With no view set yet there is nothing to move away from, so the first move takes zero
    // seconds.
    const float duration = _cameraView == CameraView::None ? 0.0f : 1.0f;
    // The callbacks hold a Ref and test it, since the control may be gone by the time the tween
    // calls them.
    Engine::Ref<CameraControl> self(this);
    Tween::Value(duration)
        ->From(0.0f)
        .To(1.0f)
        .Ease(Tween::EaseType::easeInOutQuart)
        .OnUpdate([self, center, dc, dt, ac, at, startAccTargetAngle, startAccelerationValue, startLookAt,
                   targetLookAt, targetAccAngle, targetAccelerationValue](float f) {
            CameraControl* c = self.Get();
            if (!c) return;
            c->accTargetAngle = Mathf::Lerp(startAccTargetAngle, targetAccAngle, f);
            // Update eases this angle too; blending by f makes it land on the target when f
            // reaches 1.
            c->accCurAngle = Mathf::Lerp(c->accCurAngle, c->accTargetAngle, f);
            c->accelerationValue = Mathf::Lerp(startAccelerationValue, targetAccelerationValue, f);
            const float d = Mathf::Lerp(dc, dt, f);
            const float phi = Mathf::Lerp(ac, at, f);
            c->lookAt = Vector3::Lerp(startLookAt, targetLookAt, Mathf::Clamp01(f));
            if (Engine::Transform* w = c->cameraWrapper.Get()) {
                const Vector3 p{center.x, center.y + d * std::sin(phi), center.z + d * std::cos(phi)};
                w->SetLocalPosition(p);
                const Vector3 toLook = c->lookAt - p;
                // A camera sitting on its look-at point has no direction to look in, so the old
                // rotation is kept.
                if (toLook.sqrMagnitude() > 1e-12f) w->SetLocalRotation(Quaternion::LookRotation(toLook));
            }
            if (Engine::Transform* cam = c->cameraTransform.Get()) {
                // The smoothing in Update also runs during this move. Setting both its ends to the
                // pose just reached leaves it nothing to correct; otherwise it would drag the
                // camera back toward an old target.
                c->targetPosition = c->internalPosition = cam->position();
                c->targetRotation = c->internalRotation = cam->rotation();
            }
        })
        .OnComplete([self] {
            if (CameraControl* c = self.Get()) c->EndCameraMove();
        })
        .Start(Tween::Key(this));
}

void CameraControl::Awake() {
    if (_cameraView != CameraView::Top) {
        MoveCamera({0.0f, 71.7f, -2.9f}, {0.0f, 1.7f, -2.9f}, 0.0f, 0.0f);
        _cameraView = CameraView::Top;
    }
    if (Engine::Camera* cam = rayCamera.Get()) cam->SetTransparencySortMode(Engine::TransparencySortMode::Orthographic);
}

void CameraControl::Start() {
    Engine::Camera* cam = rayCamera.Get();
    if (!cam) return;
    ZozuVeradi::Player* player = ZozuVeradi::Player::instance.Get();
    // The depth texture is requested just for soft particles; without a player or quality manager
    // the camera keeps its mode.
    if (player && player->qualityManager && player->qualityManager->softParticlesEnabled)
        cam->SetDepthTextureMode(Engine::DepthTextureMode::Depth);
}

void CameraControl::OnDisable() {
    Tween::Stop(Tween::Key(this));
    // Drops the count of the stopped tween along with any counts others still hold. Their later
    // EndCameraMove calls do no harm, as the counter stops at 0.
    cameraMoving = 0;
}

void CameraControl::Update() {
    // The counter is public; a writer that lowered it too far must not switch parallax and
    // drag rotation off for good.
    if (cameraMoving < 0) cameraMoving = 0;
    const float dtime = Engine::Time::deltaTime();

    // Ease toward the targets that scene content sets while it moves the camera.
    if (cameraMoving >= 1) {
        if (Engine::Transform* cam = cameraTransform.Get()) {
            // At 60 frames per second this covers about a sixth of the remaining way per frame; a
            // frame of 0.1 s or longer lands on the target at once.
            const float k = Mathf::Clamp01(10.0f * dtime);
            if (targetPosition != internalPosition) {
                internalPosition = Vector3::Lerp(internalPosition, targetPosition, k);
                cam->SetPosition(internalPosition);
            }
            internalRotation = Quaternion::Lerp(internalRotation, targetRotation, k);
            cam->SetRotation(internalRotation);
        }
    }

    if (!accelerometerEnabled || cameraMoving != 0) {
        targetAcc = Vector3::zero;
    } else {
        if (Engine::Accelerometer* acc = Engine::Accelerometer::current()) {
            for (const Engine::AccelerationEvent& e : acc->events()) {
                const Vector3 a = e.acceleration;
                // The device axes are swapped and negated, so x drives pitch and y drives yaw.
                // Each event pulls separately: two in one frame move the value about 14.8 percent
                // of the way, not 7.7.
                targetAcc = Vector3::Lerp(targetAcc, Vector3{-a.y, -a.x, a.z}, kAccFilter);
            }
        }
        if (_cameraView == CameraView::Initial) {
            targetAcc.x = Mathf::Clamp(targetAcc.x, -0.2f, 0.3f);
            targetAcc.y = Mathf::Clamp(targetAcc.y, -0.4f, 0.4f);
        }
    }

    // Differences below 0.01 in total are ignored, so sensor noise does not keep the rig
    // trembling.
    if (std::fabs(targetAcc.x - currentAcc.x) + std::fabs(targetAcc.y - currentAcc.y) >= 0.01f)
        currentAcc = Vector3::Lerp(currentAcc, targetAcc, Mathf::Clamp01(5.0f * dtime));

    accCurAngle += (accTargetAngle - accCurAngle) * dtime * 2.0f;

    const float A = accCurAngle;
    const float w = accelerationValue;
    const float cx = currentAcc.x;
    const float cy = currentAcc.y;
    // With A = 20 and w = 1 the tilt part is 10 - 20 * cx, held within -13 to 0. It stays 0 up to
    // cx = 0.5, and cx = 0.8 gives -6. The drag offset is added before the outer limits apply.
    const float pitch =
        Mathf::Clamp(w * cameraTargetRotation.x + Mathf::Clamp(-(A * cx * w - 0.5f * A), -13.0f, 0.0f), -15.0f, 11.5f);
    const float yaw = Mathf::Clamp(1.5f * A * cy * w + cameraTargetRotation.y * w, -20.0f, 20.0f);

    // The drag offset springs back, losing about 5 percent per frame at 60 frames per second.
    // During an active drag UpdateDragRotation writes it afresh below, so the decay shows after
    // release.
    cameraTargetRotation = cameraTargetRotation * (1.0f - 3.0f * dtime);

    cameraRotaion = Vector3::Lerp(cameraRotaion, Vector3{pitch, yaw, 0.0f}, Mathf::Clamp01(25.0f * dtime));
    if (Engine::Transform* r = rotator.Get()) {
        r->SetLocalEulerAngles(cameraRotaion);
        Vector3 p = r->localPosition();
        // The rig follows a quarter of the book centre's sideways shift, so a closing book moves
        // partly across the view.
        const Cover* c = cover.Get();
        p.x = c ? 0.25f * c->bookCenter.x : 0.0f;
        r->SetLocalPosition(p);
    }

    const bool allowed = moveByHandEnabled && cameraMoving == 0 && accelerometerEnabled && _cameraView == CameraView::Front;
    UpdateDragRotation(allowed);
}

void CameraControl::UpdateDragRotation(bool allowed) {
    if (!allowed) {
        // Losing permission in the middle of a drag also clears the offset, so it cannot carry
        // over into another view or a camera move.
        if (isRotDrag) {
            isRotDrag = false;
            isRotDraging = false;
            cameraTargetRotation = Vector3::zero;
        }
        return;
    }
    // Release is checked before the freeze counter, so a button let go while frozen still ends the
    // drag.
    if (Engine::Input::GetMouseButtonUp(0) || !Engine::Input::GetMouseButton(0)) isRotDrag = false;
    if (freezeMoveByHand > 0) return;

    const Vector3 pointer = Engine::Input::mousePosition();
    if (Engine::Input::GetMouseButton(0) && isRotDrag) {
        const int width = Engine::Screen::width();
        if (width <= 0) return;
        // Pointer travel is measured in percent of the screen width, which makes it independent of
        // resolution: 96 pixels on a 1920 wide screen count as 5. A drag begins past the square
        // root of 10, about 3.2 percent or 61 pixels, and then stays active even if the pointer
        // returns.
        const Vector3 delta = (pointer - rotDragPosition) * (100.0f / static_cast<float>(width));
        if (!isRotDraging && delta.sqrMagnitude() <= 10.0f) return;
        isRotDraging = true;
        // The offset is computed from the values saved at the press, not summed per frame, so the
        // decay in Update cannot eat into a drag in progress.
        cameraTargetRotation = pressCameraTargetRotation +
                               Vector3{Mathf::Clamp(-delta.y, -20.0f, 25.0f), Mathf::Clamp(delta.x, -35.0f, 35.0f), 0.0f};
    } else if (Engine::Input::GetMouseButtonDown(0)) {
        Engine::EventSystem* events = Engine::EventSystem::current();
        if (!events || !events->isActiveAndEnabled()) return;
        if (PressIsOnUI(pointer)) return;
        isRotDrag = true;
        isRotDraging = false;
        rotDragPosition = pointer;
        pressCameraTargetRotation = cameraTargetRotation;
    }
}

// The caller must have checked that an event system exists, as it is used here without a test. A
// UI object anywhere among the hits counts, even behind other objects.
bool CameraControl::PressIsOnUI(const Vector3& pointer) {
    Engine::EventSystem* events = Engine::EventSystem::current();
    Engine::PointerEventData data(events);
    data.position = Engine::Vector2{pointer.x, pointer.y};
    events->RaycastAll(data, raycastResult);
    bool onUI = false;
    for (const Engine::RaycastResult& r : raycastResult) {
        if (Engine::GameObject* go = r.gameObject.Get(); go && go->layer() == kUILayer) {
            onUI = true;
            break;
        }
    }
    // The buffer keeps its capacity but no refs to objects that may go away.
    raycastResult.clear();
    return onUI;
}

}  // namespace FlipBook
