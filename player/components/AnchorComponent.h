#pragma once

#include <string>

#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector2.h"
#include "player/ScreenOrientationManager.h"
#include "player/components/BaseComponent.h"

namespace Engine {
class Camera;
}

namespace ZozuVeradi {
class Scene;
}

namespace ZozuVeradi::Components {

class CameraComponent;

// What an anchor reads from its table.
struct AnchorSettings {
    // "left", "right", "top", "bottom" or anything else; empty when absent.
    std::string side;
    // Scale of the aspect correction; 0 leaves the node where its data puts it.
    float zoom = 0.0f;
    // "safe_area"; on by default in the HUD.
    bool safeAreaEnabled = false;

    static AnchorSettings Read(const MapPtr& data, const BaseComponent& owner);
    bool operator==(const AnchorSettings&) const = default;
};

// The screen a placement was made for. Anchored parts compare it with the current one each
// frame, so that a window resized while a page shows keeps them at its edges.
struct AnchorScreen {
    int width = 0;
    int height = 0;
    Engine::Rect safeArea;

    static AnchorScreen Current();
    bool operator==(const AnchorScreen&) const = default;
};

// Keeps a node at one side of the screen whatever its shape and safe area: the layout is made
// for a 16:9 screen, so on a wider one the node moves outward, on a narrower one inward, and
// it keeps clear of the margins outside the safe area.
class AnchorComponent : public ComponentOf<AnchorComponent, AnchorSettings> {
public:
    using ScreenOrientation = ScreenOrientationManager::ScreenOrientation;

    // The aspect the layout is made for, and the shift per unit of aspect difference.
    static constexpr float kReferenceAspect = 1.7777778f;
    static constexpr float kAspectShift = 26.0f;

    AnchorComponent();
    ~AnchorComponent() override;

    void Reset() override;
    // Places the node for an orientation, starting again from its data position.
    void UpdatePosition(ScreenOrientation orientation);

    // The screen's safe area in pixels; the whole screen when the platform reports an area
    // without width or height, which could not be laid out in.
    static Engine::Rect GetSafeArea();
    // The aspect that the correction measures against the reference. Landscape: width over
    // height, as the landscape camera keeps its height and shows as much width as the window
    // has, and a desktop window may be of any shape (taller than wide, too). Portrait: the long
    // side over the short one, as the portrait camera's zoom takes it. The reference aspect for
    // an area without size, so that nothing divides by zero.
    static float LayoutAspect(const Engine::Rect& area, ScreenOrientation orientation);
    // World shift that moves something at a screen edge clear of the area's margins, seen by
    // the camera: horizontal -1 for the left edge, 1 for the right, 0 for neither; vertical -1
    // for the lower edge (screen y grows upward), 1 for the upper one, 0 for neither.
    static Engine::Vector2 SafeAreaShift(const Engine::Camera& camera, const Engine::Rect& area, int horizontal,
                                         int vertical);

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    // The area used at the last placement.
    Engine::Rect safeArea;

private:
    // The area a placement uses now: the safe area, or the whole screen.
    Engine::Rect CurrentArea() const;
    Scene* OwnScene() const;
    CameraComponent* SceneCamera() const;
    ScreenOrientationManager* Orientation() const;
    ScreenOrientation CurrentOrientation() const;
    void Subscribe();

    AnchorScreen placedFor_;
    Engine::EventHandle orientationHandle_{};
    Engine::Ref<ScreenOrientationManager> orientationSubscribed_;
};

}  // namespace ZozuVeradi::Components
