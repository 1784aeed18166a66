/*
 * Turns a touch position into a list of book objects: it casts one ray into a fixed buffer, keeps
 * the hits that belong to its own scene, sorts them and appends them to the event system's
 * results. The same call also reacts to the mouse button's press and release, for the HUD panels,
 * the expanded texts and the scene camera's touch flag. These reactions run only when the checks
 * at the top of Raycast let the touch through.
 */
#include "player/PhysicsRaycaster2D.h"

#include <algorithm>
#include <span>

#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "player/assets/AssetsManager.h"
#include "player/IPhysicsRaycastable.h"
#include "player/Player.h"
#include "player/tree/Project.h"
#include "player/tree/Scene.h"
#include "player/components/CameraComponent.h"

namespace ZozuVeradi::Misc {

// The cached camera and the hits are left out, so a copy looks for the camera on its own object
// instead of using the source's.
PhysicsRaycaster2D::PhysicsRaycaster2D(const PhysicsRaycaster2D& other)
    : BaseRaycaster(other), scene(other.scene), m_EventMask(other.m_EventMask) {}

Engine::Camera* PhysicsRaycaster2D::eventCamera() const {
    if (Engine::Camera* c = m_EventCamera.Get()) return c;
    if (Engine::Camera* own = GetComponent<Engine::Camera>()) {
        m_EventCamera = own;
        return own;
    }
    // The main camera is not cached, so a camera added to this object later is still found, and a
    // change of main camera is followed.
    return Engine::Camera::main();
}

int PhysicsRaycaster2D::depth() const {
    const Engine::Camera* c = eventCamera();
    return c ? static_cast<int>(c->depth()) : kNoCameraDepth;
}

int PhysicsRaycaster2D::finalEventMask() const {
    const Engine::Camera* c = eventCamera();
    // The default event mask of -1 has all bits set and leaves the culling mask as it is.
    return c ? (c->cullingMask() & m_EventMask) : kNoEventMaskSet;
}

bool PhysicsRaycaster2D::SceneShown(const Scene* s) const {
    Player* player = s->player.Get();
    Project* project = player ? player->project() : nullptr;
    if (!project) return false;
    const Scene* hudPopup = project->hudPopupScene.Get();
    // An open popup takes every touch from the page and the HUD.
    if (const Scene* popup = player->GetCurrentPopup()) return s == popup || s == hudPopup;
    return s == project->hudScene.Get() || s == hudPopup || s == player->GetCurrentScene();
}

void PhysicsRaycaster2D::Raycast(const Engine::PointerEventData& eventData, std::vector<Engine::RaycastResult>& results) {
    if (!touchesEnabled) return;
    Engine::Camera* camera = eventCamera();
    Scene* own = scene.Get();
    if (!camera || !own) return;
    Player* player = own->player.Get();
    if (!player || !player->project()) return;
    if (player->loading) return;
    if (AssetsManager* assets = player->assetsManager(); assets && assets->Loading()) return;
    if (!camera->enabled()) return;
    if (!SceneShown(own)) return;

    const Engine::Ray ray = camera->ScreenPointToRay(Engine::Vector3(eventData.position.x, eventData.position.y, 0.0f));
    // The ray is as long as the camera's clip range: planes at 1 and 100 give 99.
    const float length = camera->farClipPlane() - camera->nearClipPlane();
    // At most kMaxHits colliders fit the buffer, and this limit applies before the scene filter
    // below.
    const int count = Engine::Physics::RaycastNonAlloc(ray, std::span<Engine::RaycastHit>(hitsArray), length, finalEventMask());

    hits.clear();
    for (int i = 0; i < count; ++i) {
        const Engine::RaycastHit& hit = hitsArray[static_cast<std::size_t>(i)];
        Engine::Collider* collider = hit.collider.Get();
        if (!collider || !collider->enabled()) continue;
        auto* target = collider->gameObject()->GetComponent<IPhysicsRaycastable>();
        // Scenes can overlap in space, so a collider of another scene on the ray is left to that
        // scene's raycaster.
        if (!target || target->GetScene() != own) continue;
        hits.emplace_back(hit, target->GetSortingOrder());
    }
    // Stable, so equal orders keep the physics order (nearest first).
    if (hits.size() > 1)
        std::stable_sort(hits.begin(), hits.end(), [](const auto& a, const auto& b) { return a.second > b.second; });

    for (const auto& [hit, order] : hits) {
        Engine::RaycastResult r;
        r.gameObject = hit.collider->gameObject();
        r.module = this;
        r.distance = hit.distance;
        // The results may already hold entries of other raycasters, so the index continues from
        // the list's present size: with 3 entries there, the first hit gets 3.
        r.index = static_cast<int>(results.size());
        r.depth = 0;
        r.sortingLayer = 0;
        r.sortingOrder = order;
        r.worldPosition = hit.point;
        r.worldNormal = hit.normal;
        r.screenPosition = eventData.position;
        r.displayIndex = 0;
        results.push_back(r);
    }

    const bool pressed = Engine::Input::GetMouseButtonDown(0);
    const bool released = Engine::Input::GetMouseButtonUp(0);
    Project* project = player->project();
    if (pressed && own->type == Scene::Type::HUD) {
        // A press on a HUD object collapses the expanded texts, while a press beside them all
        // closes the HUD panels.
        if (!hits.empty()) {
            if (collapseExpandedTexts) collapseExpandedTexts(project);
        } else if (Scene* hud = project->hudScene.Get()) {
            hud->HideHUDPanels();
        }
    }

    if (Components::CameraComponent* sceneCamera = own->sceneCamera.Get()) {
        const bool hudKind = own->type == Scene::Type::HUD || own->type == Scene::Type::HUDPopup;
        // This looks at the whole results list, including what earlier raycasters put there, not
        // just at this scene's hits.
        if (pressed && !results.empty() && hudKind) sceneCamera->SetIsTouchDown(true);
        if (released) sceneCamera->SetIsTouchDown(false);
    }
}

}  // namespace ZozuVeradi::Misc
