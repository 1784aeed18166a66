/*
 * Turns pointer events into rotation about the object's local Z axis and carries the motion on
 * after the finger leaves. A press stops the wheel and fires the action's "Start"; a drag sets the
 * angle directly while estimating a velocity; the end of the drag marks a fling, which Update
 * advances, damps and ends with "Stop". Update also reports the resulting angle to the action as
 * progress. The hold on the book's view, taken at the press, is given back on release, detachment
 * or destruction.
 */
#include "player/actions/InfluenceRotator.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/input/PointerEventData.h"
#include "engine/render/Camera.h"
#include "player/Player.h"
#include "player/actions/InfluenceAction.h"
#include "player/switch/IFlipBook.h"
#include "player/tree/Node.h"
#include "player/tree/Scene.h"

namespace ZozuVeradi {

namespace {

constexpr float kRadToDeg = 57.29578f;
constexpr float kDegToRad = 0.017453292f;
// How much of the previous velocity estimate a drag step keeps, and the gain of the new one.
constexpr float kVelocityKeep = 0.8f;
constexpr float kVelocityGain = -5.0f;

}  // namespace

// May follow a release already made by Detach or OnDestroy; the flag cleared there turns this one
// into a no-op.
InfluenceRotator::~InfluenceRotator() { ReleaseCamera(); }

void InfluenceRotator::Setup(Node* owner, const std::shared_ptr<Actions::InfluenceAction>& owningAction) {
    node = owner;
    action = owningAction;
    if (owningAction) {
        friction = owningAction->friction;
        sleepVelocity = owningAction->sleepVelocity;
        // These bounds come already ordered and not negative, which the std::clamp calls in
        // Clamped depend on.
        maxVelocity = owningAction->SpinUpper();
        minVelocity = owningAction->SpinLower();
        minForStop = owningAction->minForStop;
    }
    dragging = false;
    dragged = false;
    dragBegun_ = false;
    angularVelocity = sleepVelocity;
    previousAngle = kNoAngle;
    worldMatrix = Engine::Matrix4x4::identity;
}

void InfluenceRotator::Detach() {
    // A wheel can be detached while a finger still holds it, so the view is let go here rather
    // than at a pointer-up.
    ReleaseCamera();
    action.reset();
    dragging = false;
    dragged = false;
    dragBegun_ = false;
    SetEnabled(false);
}

bool InfluenceRotator::Paused() const {
    Node* n = node.Get();
    Scene* s = n ? n->scene.Get() : nullptr;
    return s && s->IsPaused();
}

void InfluenceRotator::HoldCamera() {
    // One raise per wheel, matched by one lowering: a second press while the view is held must not
    // raise the count again.
    if (cameraMoveFrozen) return;
    Node* n = node.Get();
    Player* p = n ? n->player.Get() : nullptr;
    IFlipBook* book = p ? p->flipBook() : nullptr;
    // Without a book the flag stays false, so ReleaseCamera has nothing to lower.
    if (!book) return;
    book->RaiseFreezeMoveByHand();
    heldBook_ = book;
    cameraMoveFrozen = true;
}

void InfluenceRotator::ReleaseCamera() {
    if (!cameraMoveFrozen) return;
    cameraMoveFrozen = false;
    // The book that was held, even if the player has another one by now.
    if (IFlipBook* book = heldBook_.Get()) book->LowerFreezeMoveByHand();
    heldBook_.Reset();
}

void InfluenceRotator::SetLocalZ(float degrees) {
    Engine::Transform* t = transform();
    Engine::Vector3 e = t->localEulerAngles();
    e.z = degrees;
    t->SetLocalEulerAngles(e);
}

float InfluenceRotator::Clamped(float velocity) const {
    // With bounds 0.01 and 0.2, a velocity of 0.5 becomes 0.2 and -0.005 becomes -0.01. Zero
    // passes unchanged, as the lower bound would otherwise set a stopped wheel moving.
    if (velocity > 0.0f) return std::clamp(velocity, minVelocity, maxVelocity);
    if (velocity < 0.0f) return std::clamp(velocity, -maxVelocity, -minVelocity);
    return velocity;
}

float InfluenceRotator::WrapAngle360(float degrees) {
    if (!std::isfinite(degrees)) return 0.0f;
    // fmod keeps the sign of its argument, so -30 stays -30 here and becomes 330 in the next step.
    float a = std::fmod(degrees, 360.0f);
    if (a < 0.0f) a += 360.0f;
    // A tiny negative angle comes back as 360 once rounded.
    if (a >= 360.0f) a = 0.0f;
    return a;
}

float InfluenceRotator::WrapAngle180(float degrees) {
    if (!std::isfinite(degrees)) return 0.0f;
    float a = std::fmod(degrees, 360.0f);
    // The two ends are not treated alike: -180 turns into 180, while 180 stays. 350 becomes -10.
    if (a <= -180.0f) a += 360.0f;
    else if (a > 180.0f) a -= 360.0f;
    return a;
}

float InfluenceRotator::SpinProgress(float zDegrees) {
    const float a = WrapAngle360(zDegrees);
    // The second half of the turn is folded back onto the first: 270 degrees counts as 90 and
    // gives 0.5.
    return (a > 180.0f ? 360.0f - a : a) / 180.0f;
}

bool InfluenceRotator::CastOnPlane(const Engine::Camera& camera, const Engine::Vector2& screen,
                                   const Engine::Vector3& planePoint, const Engine::Vector3& normal,
                                   Engine::Vector3& hit) {
    const Engine::Ray ray = camera.ScreenPointToRay(Engine::Vector3(screen.x, screen.y, 0.0f));
    const Engine::Vector3 n = normal.normalized();
    const float along = Engine::Vector3::Dot(ray.direction, n);
    // A ray almost parallel to the plane would make the division below blow up. Both signs pass,
    // so the plane can be hit from either side.
    if (std::fabs(along) < 1e-6f) return false;
    const float enter = Engine::Vector3::Dot(planePoint - ray.origin, n) / along;
    // Written as a negation so that a NaN is rejected too.
    if (!(enter > 0.0f) || !std::isfinite(enter)) return false;
    hit = ray.GetPoint(enter);
    return true;
}

float InfluenceRotator::HitAngle(const Engine::PointerEventData& eventData) const {
    Engine::Camera* camera = eventData.pressEventCamera();
    if (!camera) return 0.0f;
    const Engine::Transform* t = transform();
    Engine::Vector3 hit;
    if (!CastOnPlane(*camera, eventData.position, t->position(), -t->forward(), hit)) return 0.0f;
    // The matrix stays the one from the start of the drag. With the current one, the wheel's own
    // turning would be subtracted from the pointer's angle.
    const Engine::Vector3 local = worldMatrix.MultiplyPoint3x4(hit);
    return std::atan2(local.y, local.x) * kRadToDeg;
}

void InfluenceRotator::OnPointerDown(Engine::PointerEventData&) {
    // This pointer keeps the action alive while its relations run. The expired() check after them
    // still notices a stop, because Detach resets the member itself.
    std::shared_ptr<Actions::InfluenceAction> owner = action.lock();
    if (!owner || Paused()) return;
    HoldCamera();
    angularVelocity = 0.0f;
    // The first drag step after a press then only records an angle and yields no velocity.
    previousAngle = kNoAngle;
    owner->InvokeRelations("Start");
    // What "Start" ran may have stopped the action and cut this wheel loose.
    if (action.expired()) return;
    dragging = true;
}

void InfluenceRotator::OnPointerUp(Engine::PointerEventData&) {
    ReleaseCamera();
    dragging = false;
}

void InfluenceRotator::OnBeginDrag(Engine::PointerEventData& eventData) {
    if (action.expired() || Paused()) return;
    dragBegun_ = true;
    // Must be taken before HitAngle, which measures in this frame.
    worldMatrix = transform()->worldToLocalMatrix();
    const float h = HitAngle(eventData);
    // The offset between wheel and finger, so that the wheel does not jump when grabbed. At 40
    // degrees, grabbed at pointer angle 10, the offset is 30; moving the pointer to 25 turns the
    // wheel to 55.
    startAngle = transform()->localEulerAngles().z - (std::isfinite(h) ? h : 0.0f);
    angularVelocity = 0.0f;
}

void InfluenceRotator::OnDrag(Engine::PointerEventData& eventData) {
    if (!dragBegun_ || action.expired() || Paused()) return;
    const float h = HitAngle(eventData);
    if (!std::isfinite(h)) return;
    SetLocalZ(h + startAngle);
    if (previousAngle != kNoAngle) {
        // Wrapped so that crossing the seam of atan2 counts as a small step: from 179 to -179 the
        // difference of 358 becomes -2, not almost a full turn.
        const float step = WrapAngle180(previousAngle - h) * kDegToRad;
        const float dt = Engine::Time::deltaTime();
        // A frame that took no time says nothing about the speed: the estimate stays.
        if (dt > 0.0f) {
            // The step is previous minus current, so the negative gain gives a positive velocity
            // for a growing angle. From rest, going from 10 to 20 degrees in 0.02 s is a step of
            // -0.1745 radians over 20 ms, which gives about 0.044 radians per frame.
            const float estimate = kVelocityKeep * angularVelocity + kVelocityGain * step / (dt * 1000.0f);
            if (std::isfinite(estimate)) angularVelocity = estimate;
        }
    }
    previousAngle = h;
}

void InfluenceRotator::OnEndDrag(Engine::PointerEventData&) {
    dragging = false;
    // Only a drag this wheel followed turns into a fling.
    if (!dragBegun_) return;
    dragBegun_ = false;
    if (!action.expired()) dragged = true;
}

void InfluenceRotator::Update() {
    std::shared_ptr<Actions::InfluenceAction> owner = action.lock();
    if (!owner || Paused()) return;
    Engine::Transform* t = transform();
    // While the finger holds the wheel, OnDrag alone sets the angle, and this method only reports
    // it.
    if (!dragging) {
        // Bounded before it turns the wheel too: a fling faster than the maximum, or a sleep
        // velocity beyond the bounds, never shows for a frame.
        angularVelocity = Clamped(angularVelocity);
        // One step per frame, not scaled by frame time: a velocity of 0.1 adds about 5.73 degrees.
        if (angularVelocity != 0.0f) SetLocalZ(t->localEulerAngles().z + angularVelocity * kRadToDeg);
        if (angularVelocity != sleepVelocity && angularVelocity != 0.0f) angularVelocity *= friction;
        angularVelocity = Clamped(angularVelocity);
        // Clamped keeps a moving wheel at minVelocity or above, so a fling that is still moving
        // ends here only when minForStop is greater than that bound.
        if (dragged && std::fabs(angularVelocity) < minForStop) {
            // Cleared before "Stop" fires, so that one fling reports its end once.
            dragged = false;
            angularVelocity = 0.0f;
            owner->InvokeRelations("Stop");
            if (action.expired()) return;
        }
    }
    owner->UpdateSpinProgress(SpinProgress(t->localEulerAngles().z));
}

void InfluenceRotator::OnDestroy() { ReleaseCamera(); }

}  // namespace ZozuVeradi
