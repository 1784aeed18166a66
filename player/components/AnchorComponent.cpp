/*
 * Places a node relative to one side of the screen and keeps it there when the orientation, the
 * window size or the safe area changes. AnchorSettings::Read supplies the settings; afterwards
 * enabling, a node reset, an orientation event or a changed screen leads to UpdatePosition, which
 * starts from the node's data position, adds an aspect correction and a safe-area shift, and
 * records the screen it worked for. Update compares that record with the current screen, so an
 * unchanged screen leads to no new placement. The static helpers for safe area, aspect and edge
 * shift also serve anchored buttons.
 */
#include "player/components/AnchorComponent.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/math/Vector3.h"
#include "engine/render/Camera.h"
#include "engine/render/Screen.h"
#include "player/Player.h"
#include "player/tree/BookData.h"
#include "player/tree/Node.h"
#include "player/tree/Scene.h"
#include "player/components/CameraComponent.h"

namespace ZozuVeradi::Components {

namespace {

Engine::Rect WholeScreen() {
    return Engine::Rect(0.0f, 0.0f, static_cast<float>(Engine::Screen::width()),
                        static_cast<float>(Engine::Screen::height()));
}

// The origin is tested too: a NaN or infinite x or y would pass the two size comparisons.
bool HasArea(const Engine::Rect& r) {
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height) &&
           r.width > 0.0f && r.height > 0.0f;
}

}  // namespace

AnchorSettings AnchorSettings::Read(const MapPtr& data, const BaseComponent& owner) {
    AnchorSettings out;
    out.side = BookData::String(data, "side");
    out.zoom = BookData::Float(data, "zoom", 0.0f);
    if (const Value* v = BookData::Find(data, "safe_area")) {
        // A "safe_area" that is present but not a Bool counts as off, even in the HUD; the HUD
        // default applies only when the key is absent.
        out.safeAreaEnabled = v->kind() == ValueKind::Bool && v->AsBool();
    } else {
        // The scene is reached through the owner's node, so that link must be set before the
        // settings are read; without it the default is off.
        Node* n = owner.node.Get();
        Scene* scene = n ? n->scene.Get() : nullptr;
        out.safeAreaEnabled = scene && scene->type == Scene::Type::HUD;
    }
    return out;
}

AnchorScreen AnchorScreen::Current() {
    return AnchorScreen{Engine::Screen::width(), Engine::Screen::height(), AnchorComponent::GetSafeArea()};
}

AnchorComponent::AnchorComponent() = default;
AnchorComponent::~AnchorComponent() = default;

// ---------------------------------------------------------------------------
// Shared with anchored buttons

Engine::Rect AnchorComponent::GetSafeArea() {
    const Engine::Rect area = Engine::Screen::safeArea();
    return HasArea(area) ? area : WholeScreen();
}

float AnchorComponent::LayoutAspect(const Engine::Rect& area, ScreenOrientation orientation) {
    const float w = std::fabs(area.width);
    const float h = std::fabs(area.height);
    // Written as !(w > 0) so that NaN ends at the reference aspect as well.
    if (!(w > 0.0f) || !(h > 0.0f) || !std::isfinite(w) || !std::isfinite(h)) return kReferenceAspect;
    // An area of 1080 by 1920 gives 1.78 here in portrait, whichever side is the long one; in
    // landscape the same area gives 0.56.
    if (orientation == ScreenOrientation::Portrait) return std::max(w, h) / std::min(w, h);
    return w / h;
}

Engine::Vector2 AnchorComponent::SafeAreaShift(const Engine::Camera& camera, const Engine::Rect& area,
                                               int horizontal, int vertical) {
    auto worldX = [&camera](float px) { return camera.ScreenToWorldPoint(Engine::Vector3(px, 0.0f, 0.0f)).x; };
    auto worldY = [&camera](float py) { return camera.ScreenToWorldPoint(Engine::Vector3(0.0f, py, 0.0f)).y; };
    Engine::Vector2 shift(0.0f, 0.0f);
    // Only differences of converted points are used, so the camera's own position cancels out.
    // With 2000 pixels across, an area from 100 to 1900 and 0.01 world units a pixel, the left
    // shift is +1 and the right one -1, both toward the middle.
    if (horizontal < 0) shift.x = worldX(area.xMin()) - worldX(0.0f);
    else if (horizontal > 0) shift.x = worldX(area.xMax()) - worldX(static_cast<float>(Engine::Screen::width()));
    if (vertical < 0) shift.y = worldY(area.yMin()) - worldY(0.0f);
    else if (vertical > 0) shift.y = worldY(area.yMax()) - worldY(static_cast<float>(Engine::Screen::height()));
    return shift;
}

// ---------------------------------------------------------------------------
// Neighbours

Scene* AnchorComponent::OwnScene() const {
    Node* n = node.Get();
    return n ? n->scene.Get() : nullptr;
}

CameraComponent* AnchorComponent::SceneCamera() const {
    Scene* scene = OwnScene();
    return scene ? scene->sceneCamera.Get() : nullptr;
}

ScreenOrientationManager* AnchorComponent::Orientation() const {
    Node* n = node.Get();
    Player* p = n ? n->player.Get() : nullptr;
    return p ? dynamic_cast<ScreenOrientationManager*>(p->screenOrientationManager.Get()) : nullptr;
}

AnchorComponent::ScreenOrientation AnchorComponent::CurrentOrientation() const {
    ScreenOrientationManager* o = Orientation();
    // Landscape stands in while the node has no player or the player has no such manager.
    return o ? o->Orientation() : ScreenOrientation::Landscape;
}

Engine::Rect AnchorComponent::CurrentArea() const { return safeAreaEnabled ? GetSafeArea() : WholeScreen(); }

// ---------------------------------------------------------------------------
// Placement

void AnchorComponent::UpdatePosition(ScreenOrientation orientation) {
    if (side.empty() || zoom == 0.0f) return;
    Node* n = node.Get();
    Engine::Transform* t = transform();
    if (!n || !t) return;

    const Engine::Rect area = CurrentArea();
    safeArea = area;
    placedFor_ = AnchorScreen::Current();

    float a = 0.0f;
    float b = 0.0f;
    const Engine::Transform* parent = t->parent();
    const float s = parent ? parent->lossyScale().x : 1.0f;
    // The factor is 1 - aspect / reference. In landscape at an aspect of 2.1333 it is -0.2, so the
    // correction is -0.2 * 26 = -5.2 under a parent scale of 1: a left anchor moves 5.2 * zoom
    // further left, and the right branch flips the sign. The parent's scale enters because the
    // result is added to a world position.
    const float correction = (LayoutAspect(area, orientation) / -kReferenceAspect + 1.0f) * kAspectShift * s;
    if (orientation == ScreenOrientation::Landscape) a = correction;
    else b = -correction;

    float d = 0.0f;
    float e = 0.0f;
    CameraComponent* sceneCamera = SceneCamera();
    const Engine::Camera* camera = sceneCamera ? sceneCamera->RenderCamera() : nullptr;
    // Without a render camera the safe-area shift is zero, while the aspect correction still
    // applies.
    auto edgeShift = [&](int horizontal, int vertical) {
        return camera ? SafeAreaShift(*camera, area, horizontal, vertical) : Engine::Vector2(0.0f, 0.0f);
    };
    if (side == "left") {
        d = edgeShift(-1, 0).x;
        b = 0.0f;
    } else if (side == "right") {
        d = edgeShift(1, 0).x;
        a = -a;
        b = 0.0f;
    } else if (side == "top") {
        e = edgeShift(0, -1).y;
        a = 0.0f;
    } else if (side == "bottom") {
        e = edgeShift(0, 1).y;
        a = 0.0f;
        b = -b;
    }

    // Going back to the data position first keeps repeated placements from adding up. The offsets
    // are then applied in world space, with z untouched.
    t->SetLocalPosition(BookData::Vector3(n->data, "position", Engine::Vector3::zero));
    const Engine::Vector3 p = t->position();
    t->SetPosition(Engine::Vector3(p.x + a * zoom + d, p.y + b * zoom + e, p.z));
}

void AnchorComponent::Reset() {
    BaseComponent::Reset();
    // An anchor enabled before it was linked to its node follows the orientation from now on.
    if (isActiveAndEnabled()) Subscribe();
    // Takes the orientation held by the scene's camera, where OnEnable and Update ask the manager.
    if (CameraComponent* camera = SceneCamera()) UpdatePosition(camera->screenOrientation);
}

void AnchorComponent::Subscribe() {
    // orientationSubscribed_ doubles as the guard against a second handler, since both Reset and
    // OnEnable come here.
    if (orientationSubscribed_ || !SceneCamera()) return;
    ScreenOrientationManager* o = Orientation();
    if (!o) return;
    orientationHandle_ = o->onOrientationChange.Add(this, &AnchorComponent::UpdatePosition);
    orientationSubscribed_ = o;
}

void AnchorComponent::OnEnable() {
    // An anchor enabled before its node or scene camera is known does nothing yet; Reset catches
    // up.
    if (!node || !SceneCamera()) return;
    Subscribe();
    UpdatePosition(CurrentOrientation());
}

void AnchorComponent::OnDisable() {
    // The handler comes off the manager it was added to, and clearing the Ref lets the next
    // OnEnable subscribe again.
    if (ScreenOrientationManager* o = orientationSubscribed_.Get()) o->onOrientationChange.Remove(orientationHandle_);
    orientationSubscribed_ = nullptr;
}

void AnchorComponent::Update() {
    if (side.empty() || zoom == 0.0f || !SceneCamera()) return;
    // The screen's size matters as much as its safe area: a window can be resized at any time.
    if (AnchorScreen::Current() == placedFor_) return;
    UpdatePosition(CurrentOrientation());
}

}  // namespace ZozuVeradi::Components
