#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/input/BaseRaycaster.h"
#include "engine/physics/RaycastHit.h"

namespace Engine {
class Camera;
}

namespace ZozuVeradi {
class Project;
class Scene;
}  // namespace ZozuVeradi

namespace ZozuVeradi::Misc {

// Decides which object of a book scene a touch lands on: a raycaster of the pointer-event
// system that casts a physics ray from its camera and reports only the ray-castable objects of
// its own scene, highest sorting order first. Nothing reaches a book scene while the touch
// lock is set, a book is loading or switching, or the scene is not one of those shown.
class PhysicsRaycaster2D : public Engine::BaseRaycaster {
public:
    // The process-wide touch lock: false while an external step runs.
    static inline bool touchesEnabled = true;
    static constexpr int kNoEventMaskSet = -1;
    static constexpr int kMaxHits = 8;
    // Depth reported without an event camera (2^24 - 1).
    static constexpr int kNoCameraDepth = 16777215;

    PhysicsRaycaster2D() = default;
    PhysicsRaycaster2D(const PhysicsRaycaster2D& other);
    ENGINE_CLONEABLE(PhysicsRaycaster2D)

    void Raycast(const Engine::PointerEventData& eventData, std::vector<Engine::RaycastResult>& results) override;
    // The camera on this object once found, else the main camera.
    Engine::Camera* eventCamera() const override;
    int depth() const;
    int eventMask() const { return m_EventMask; }
    void SetEventMask(int mask) { m_EventMask = mask; }
    // The event camera's culling mask and the event mask; -1 without an event camera.
    int finalEventMask() const;

    // The accepted hits of the last raycast with their sorting orders.
    const std::vector<std::pair<Engine::RaycastHit, int32_t>>& lastHits() const { return hits; }

    // Collapses every expanded page text under the project's object; filled by the library
    // that has the text component (a tap on a HUD object calls it).
    static inline std::function<void(Project*)> collapseExpandedTexts;

    Engine::Ref<Scene> scene;

private:
    bool SceneShown(const Scene* s) const;

    mutable Engine::Ref<Engine::Camera> m_EventCamera;
    int m_EventMask = kNoEventMaskSet;
    std::array<Engine::RaycastHit, kMaxHits> hitsArray;
    std::vector<std::pair<Engine::RaycastHit, int32_t>> hits;
};

}  // namespace ZozuVeradi::Misc
