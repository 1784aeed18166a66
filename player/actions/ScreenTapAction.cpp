#include "player/actions/ScreenTapAction.h"

#include <cmath>
#include <vector>

#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "player/components/CameraComponent.h"
#include "player/tree/Project.h"
#include "player/tree/Scene.h"

namespace ZozuVeradi::Actions {

namespace {

// Pointer positions nearer than this (in pixels, per axis) count as no movement.
constexpr float kMoveEpsilon = 0.00001f;

bool Moved(const Engine::Vector2& a, const Engine::Vector2& b) {
    return std::fabs(a.x - b.x) > kMoveEpsilon || std::fabs(a.y - b.y) > kMoveEpsilon;
}

}  // namespace

void ScreenTapAction::StopPlaying() {
    BaseAction::StopPlaying();
    // A copy stays: its release still removes it.
    isActive = false;
}

void ScreenTapAction::Start() {
    BaseAction::Start();
    isActive = true;
    fingerId = -1;
}

InstantiateAction::InstantiatedObject* ScreenTapAction::Copy() const {
    InstantiateAction::InstantiatedObject* copy = instantiatedObject.Get();
    return copy && !copy->removed() ? copy : nullptr;
}

std::optional<Engine::Vector3> ScreenTapAction::WorldPoint(const Engine::Vector2& screen) const {
    Scene* s = scene.Get();
    Components::CameraComponent* sceneCamera = s ? s->sceneCamera.Get() : nullptr;
    Engine::Camera* camera = sceneCamera ? sceneCamera->renderCamera.Get() : nullptr;
    if (!camera) return std::nullopt;
    return camera->ScreenToWorldPoint(Engine::Vector3(screen.x, screen.y, kCopyDepth));
}

bool ScreenTapAction::HudPressed() const {
    Project* p = project.Get();
    Scene* hud = p ? p->hudScene.Get() : nullptr;
    // A HUD without a camera has nothing that could have been pressed.
    Components::CameraComponent* camera = hud ? hud->sceneCamera.Get() : nullptr;
    return camera && camera->isTouchDown();
}

void ScreenTapAction::Update() {
    if (Engine::Input::multiTouchEnabled() && Engine::Input::touchCount() > 0) UpdateTouches();
    else UpdatePointer();
}

void ScreenTapAction::UpdateTouches() {
    // A copy: relations run from here may feed input.
    const std::vector<Engine::Touch> touches = Engine::Input::touches();
    for (const Engine::Touch& touch : touches) {
        switch (touch.phase) {
            case Engine::TouchPhase::Ended:
            case Engine::TouchPhase::Canceled:
                // A touch the system took away ends the gesture like a lifted finger, so that
                // the next finger can be followed.
                if (touch.fingerId != fingerId) break;
                fingerId = -1;
                Release();
                break;
            case Engine::TouchPhase::Moved:
                if (touch.fingerId != fingerId || !Copy()) break;
                if (Moved(touch.position, mousePosition)) MoveTo(touch.position);
                break;
            case Engine::TouchPhase::Began:
                if (!isActive || fingerId != -1 || HudPressed()) break;
                fingerId = touch.fingerId;
                mousePosition = touch.position;
                Press();
                break;
            case Engine::TouchPhase::Stationary:
                break;
        }
    }
}

void ScreenTapAction::UpdatePointer() {
    const Engine::Vector3 p = Engine::Input::mousePosition();
    const Engine::Vector2 pointer(p.x, p.y);
    if (isActive && Engine::Input::GetMouseButtonDown(0) && !HudPressed()) {
        mousePosition = pointer;
        Press();
    }
    if (Copy() && Engine::Input::GetMouseButton(0) && Moved(pointer, mousePosition)) MoveTo(pointer);
    if (Engine::Input::GetMouseButtonUp(0)) Release();
}

void ScreenTapAction::Press() { RunInstantiate("MouseDown"); }

void ScreenTapAction::MoveTo(const Engine::Vector2& screen) {
    mousePosition = screen;
    if (InstantiateAction::InstantiatedObject* copy = Copy(); copy && followOnMove)
        if (std::optional<Engine::Vector3> at = WorldPoint(mousePosition)) copy->SetPosition(*at);
    RunInstantiate("MouseMove");
}

void ScreenTapAction::Release() {
    DestroyInstantiate();
    if (isActive) InvokeRelations("MouseUp");
}

std::shared_ptr<BaseAction> ScreenTapAction::TargetOf(const Relation& relation) const {
    if (relation.HasCachedAction()) return relation.action.lock();
    Project* p = project.Get();
    return p ? p->GetAction(relation.actionId) : nullptr;
}

void ScreenTapAction::RunInstantiate(std::string_view exitPoint) {
    if (std::shared_ptr<const RelationList> rels = relations) {
        for (const Relation& r : *rels) {
            if (r.exitPoint != exitPoint || r.inPoint != "Return") continue;
            auto spawner = std::dynamic_pointer_cast<InstantiateAction>(TargetOf(r));
            if (!spawner || !spawner->isActive) continue;
            if (Copy() && exitPoint != "MouseMove") continue;
            // Without a render camera there is no point under the finger to spawn at.
            std::optional<Engine::Vector3> at = WorldPoint(mousePosition);
            if (!at) break;
            // A spawn that makes nothing keeps the copy held so far, so that its release
            // still removes it.
            if (InstantiateAction::InstantiatedObject* made = spawner->Instantiate(*at)) instantiatedObject = made;
            followOnMove = false;
            for (const Relation& follow : *rels) {
                if (follow.exitPoint != "MouseMove" || follow.inPoint != "Update") continue;
                if (TargetOf(follow) == spawner) {
                    followOnMove = true;
                    break;
                }
            }
            break;
        }
    }
    InvokeRelations(exitPoint);
}

void ScreenTapAction::DestroyInstantiate() {
    InstantiateAction::InstantiatedObject* copy = Copy();
    if (!copy) {
        // Gone already (capped, reset or destroyed with its parent): nothing is held.
        instantiatedObject = nullptr;
        return;
    }
    std::shared_ptr<InstantiateAction> owner = copy->action.lock();
    if (!owner || !relations) return;
    for (const Relation& r : *relations) {
        if (r.exitPoint != "MouseUp" || r.inPoint != "Destroy") continue;
        if (TargetOf(r) != owner) continue;
        copy->Remove();
        instantiatedObject = nullptr;
        return;
    }
}

}  // namespace ZozuVeradi::Actions
