#include "flipbook/CameraControl.h"

namespace FlipBook {

void CameraControl::SetCameraView(CameraView view) { _cameraView = view; }

void CameraControl::MoveCamera(const Engine::Vector3&, const Engine::Vector3&, float, float) {}

void CameraControl::Awake() {}
void CameraControl::Start() {}
void CameraControl::Update() {}
void CameraControl::OnDisable() {}
void CameraControl::UpdateDragRotation() {}

}  // namespace FlipBook
