/*
 * Pans the scene camera while a pointer drags on a tap zone's mesh. Start hooks four listeners to
 * the mesh and sets isActive; a press records the camera position and the pointer's id, each drag
 * by that pointer places the camera afresh from the recorded position, and the drag's end or a
 * release closes the pan. StopPlaying takes the listeners off again, so dragging does nothing
 * until the next Start.
 */
#include "player/actions/CameraZoneAction.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Transform.h"
#include "engine/input/EventTrigger.h"
#include "engine/input/PointerEventData.h"
#include "engine/physics/MeshCollider.h"
#include "engine/render/Camera.h"
#include "player/components/CameraComponent.h"
#include "player/components/MeshComponent.h"
#include "player/components/TapZoneComponent.h"
#include "player/tree/Node.h"
#include "player/tree/Scene.h"

namespace ZozuVeradi::Actions {

namespace {

// Listener identities on the zone's event trigger: one per handler.
constexpr int kPressHandler = 1;
constexpr int kDragHandler = 2;
constexpr int kEndDragHandler = 3;
constexpr int kReleaseHandler = 4;

struct Listener {
    Engine::EventTriggerType type;
    int handler;
};
// RemoveListeners walks this table, so it has to hold the same type and handler pairs that Start
// adds; one left out would stay on the mesh.
constexpr Listener kListeners[] = {
    {Engine::EventTriggerType::PointerDown, kPressHandler},
    {Engine::EventTriggerType::Drag, kDragHandler},
    {Engine::EventTriggerType::EndDrag, kEndDragHandler},
    // A press that never becomes a drag gets no end of drag; its release ends the pan too.
    {Engine::EventTriggerType::PointerUp, kReleaseHandler},
};

float ClampOrCentre(float v, float lo, float hi) {
    // std::clamp needs lo <= hi. With lo 2 and hi -2 the range is inside out and the result is 0,
    // the middle.
    if (lo > hi) return (lo + hi) * 0.5f;
    return std::clamp(v, lo, hi);
}

}  // namespace

Engine::Vector3 CameraZoneAction::PanTarget(const Engine::Vector3& pressPosition, const Engine::Vector3& delta,
                                            const Engine::Bounds& zone, float halfViewX, float halfViewY) {
    // For a zone from -10 to 10 and a half view of 4, the camera may stand between -6 and 6:
    // pressed at 5 with a delta of 3 it would reach 8 and is held at 6. The z axis has no limit.
    const Engine::Vector3 lo = zone.min() + Engine::Vector3(halfViewX, halfViewY, 0.0f);
    const Engine::Vector3 hi = zone.max() - Engine::Vector3(halfViewX, halfViewY, 0.0f);
    return {ClampOrCentre(pressPosition.x + delta.x, lo.x, hi.x), ClampOrCentre(pressPosition.y + delta.y, lo.y, hi.y),
            pressPosition.z + delta.z};
}

void CameraZoneAction::Start() {
    InvokeRelations("Start");
    Node* zone = targetNode.Get();
    if (!zone || !zone->Get<Components::TapZoneComponent>()) return;
    auto* mesh = zone->Get<Components::MeshComponent>();
    if (!eventAssigned && mesh) {
        // The mesh keeps the handlers, so they hold the action weakly and do nothing once it is
        // gone; `this` in the keys serves as identity for removal.
        std::weak_ptr<BaseAction> weak = weak_from_this();
        auto me = [weak] { return std::static_pointer_cast<CameraZoneAction>(weak.lock()); };
        mesh->AddEvent(Engine::EventTriggerType::PointerDown, {this, kPressHandler}, [me](Engine::BaseEventData& e) {
            if (auto a = me()) a->PressEvent(e);
        });
        mesh->AddEvent(Engine::EventTriggerType::Drag, {this, kDragHandler}, [me](Engine::BaseEventData& e) {
            if (auto a = me()) a->DragEvent(e);
        });
        mesh->AddEvent(Engine::EventTriggerType::EndDrag, {this, kEndDragHandler}, [me](Engine::BaseEventData& e) {
            if (auto a = me()) a->ReleaseEvent(e);
        });
        mesh->AddEvent(Engine::EventTriggerType::PointerUp, {this, kReleaseHandler}, [me](Engine::BaseEventData& e) {
            if (auto a = me()) a->ReleaseEvent(e);
        });
        eventAssigned = true;
    }
    // Set even without a mesh; eventAssigned then stays false and a later Start tries the hookup
    // again.
    isActive = true;
}

void CameraZoneAction::PressEvent(Engine::BaseEventData& eventData) {
    auto* pointer = dynamic_cast<Engine::PointerEventData*>(&eventData);
    if (!pointer || !isActive || dragging) return;
    Scene* s = scene.Get();
    Components::CameraComponent* camera = s ? s->sceneCamera.Get() : nullptr;
    if (!camera) return;
    cameraPressPosition = camera->transform()->position();
    dragging = true;
    pointerId = pointer->pointerId;
}

void CameraZoneAction::DragEvent(Engine::BaseEventData& eventData) {
    auto* pointer = dynamic_cast<Engine::PointerEventData*>(&eventData);
    if (!pointer || !isActive || !dragging || pointer->pointerId != pointerId) return;
    Scene* s = scene.Get();
    Components::CameraComponent* sceneCamera = s ? s->sceneCamera.Get() : nullptr;
    Node* zone = targetNode.Get();
    auto* mesh = zone ? zone->Get<Components::MeshComponent>() : nullptr;
    Engine::MeshCollider* collider = mesh ? mesh->GetCollider() : nullptr;
    Engine::Camera* camera = pointer->pressEventCamera();
    if (!camera && sceneCamera) camera = sceneCamera->renderCamera.Get();
    if (!sceneCamera || !collider || !camera) return;

    const Engine::Bounds bounds = collider->bounds();
    // An orthographic view is the same at every depth; a perspective one is measured where
    // the zone lies, else every screen point would meet the camera's own position.
    float depth = 0.0f;
    if (!camera->orthographic()) {
        // Distance along the view direction: a camera at z -10 looking along +z at a zone centred
        // on z 0 gives 10. With the zone's centre beside or behind the camera the drag event is
        // ignored.
        depth = Engine::Vector3::Dot(bounds.center - camera->transform()->position(), camera->transform()->forward());
        if (!(depth > 0.0f)) return;
    }
    // Both points go through the camera as it stands now, so the pan made so far shifts them alike
    // and cancels in a - b. A finger gone from world x 2 to 5 gives -3, and the camera moves left
    // by 3.
    const Engine::Vector3 a =
        camera->ScreenToWorldPoint(Engine::Vector3(pointer->pressPosition.x, pointer->pressPosition.y, depth));
    const Engine::Vector3 b = camera->ScreenToWorldPoint(Engine::Vector3(pointer->position.x, pointer->position.y, depth));
    const Engine::Vector3 eye = camera->transform()->position();
    const Engine::Vector3 corner = camera->ViewportToWorldPoint(Engine::Vector3(0.0f, 0.0f, depth));
    const float hx = std::fabs(corner.x - eye.x);
    const float hy = std::fabs(corner.y - eye.y);
    sceneCamera->transform()->SetPosition(PanTarget(cameraPressPosition, a - b, bounds, hx, hy));
}

void CameraZoneAction::ReleaseEvent(Engine::BaseEventData& eventData) {
    auto* pointer = dynamic_cast<Engine::PointerEventData*>(&eventData);
    if (!pointer || !isActive || !dragging || pointer->pointerId != pointerId) return;
    dragging = false;
}

void CameraZoneAction::RemoveListeners() {
    if (!eventAssigned) return;
    // The mesh is looked up through targetNode again, so that must still be the node Start used.
    // The flag clears even when the node is gone, letting a later Start add the listeners anew.
    Node* zone = targetNode.Get();
    if (auto* mesh = zone ? zone->Get<Components::MeshComponent>() : nullptr)
        for (const Listener& l : kListeners) mesh->RemoveEvent(l.type, {this, l.handler});
    eventAssigned = false;
}

void CameraZoneAction::StopPlaying() {
    BaseAction::StopPlaying();
    isActive = false;
    // A pan cut off by a stop must not carry its press into the next one.
    dragging = false;
    RemoveListeners();
}

}  // namespace ZozuVeradi::Actions
