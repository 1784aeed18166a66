/*
 * Builds a chain of three objects, rotator, wrapper and camera, and hands their transforms to a
 * CameraControl on the outermost one. Separate levels let the control turn, move and aim the view
 * independently.
 */
#include "flipbook/CameraRig.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "flipbook/CameraControl.h"

namespace FlipBook {

CameraControl* CreateCameraRig(Engine::Transform* parent) {
    Engine::GameObject* rotator = Engine::GameObject::Create("CameraRotator", parent);
    // Linked while inactive, so the control wakes up with its rig in place.
    rotator->SetActive(false);
    Engine::GameObject* wrapper = Engine::GameObject::Create("CameraWrapper", rotator->transform());
    Engine::GameObject* cameraObject = Engine::GameObject::Create("RayCamera", wrapper->transform());

    auto* camera = cameraObject->AddComponent<Engine::Camera>();
    camera->SetOrthographic(false);
    camera->SetFieldOfView(kRigFieldOfView);
    camera->SetNearClipPlane(kRigNearClip);
    camera->SetFarClipPlane(kRigFarClip);

    auto* control = rotator->AddComponent<CameraControl>();
    control->rotator = rotator->transform();
    control->cameraWrapper = wrapper->transform();
    control->cameraTransform = cameraObject->transform();
    control->rayCamera = camera;
    // Activation comes last because the control's Awake reads cameraWrapper and rayCamera; without
    // a wrapper MoveCamera logs an error and moves nothing.
    rotator->SetActive(true);
    return control;
}

}  // namespace FlipBook
