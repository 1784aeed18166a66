/*
 * Turns pointer events on a node into a drag and reports it to the action that armed the node.
 * Pointer down freezes the book's move by hand and notes where the node was grabbed; from the
 * begin on, one pointer id owns the drag. Each move becomes a point in the world, which places the
 * node at once or, with a spline, sets the lengths from which Update places it. Letting go and
 * leaving the area both end in EndDrag, which may hand the drop to another companion on the same
 * object. The action is held weakly, so each step checks that it still exists.
 */
#include "player/actions/DragAndDrop.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/math/Mathf.h"
#include "engine/render/Camera.h"
#include "engine/render/Ray.h"
#include "player/Player.h"
#include "player/actions/DragAction.h"
#include "player/actions/DragPathAction.h"
#include "player/components/SplineComponent.h"
#include "player/components/TapZoneComponent.h"
#include "player/switch/IFlipBook.h"
#include "player/tree/Node.h"
#include "player/tree/Scene.h"

namespace ZozuVeradi {

namespace {

// A drop area's tap zone covers this many units at scale 1.
constexpr float kAreaSize = 10.0f;
// Directions closer than this count as one.
constexpr float kSameDirection = 1e-5f;

bool Finite(const Engine::Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

DragAndDrop::DragAndDrop() = default;
DragAndDrop::~DragAndDrop() = default;

void DragAndDrop::Setup(int32_t index_, Components::TapZoneComponent* area_, const Engine::Vector3& start,
                        const Engine::Vector3& end, Node* node_, std::shared_ptr<Actions::DragAction> action) {
    index = index_;
    area = area_;
    startPosition = start;
    endPosition = end;
    node = node_;
    // Read before the move below empties the pointer. The player is kept separately because
    // Unfreeze needs it even when the action is gone.
    player = action ? action->player : Engine::Ref<Player>();
    dragAction = std::move(action);
}

Actions::DragPathAction* DragAndDrop::PathAction() const {
    return dynamic_cast<Actions::DragPathAction*>(dragAction.lock().get());
}

bool DragAndDrop::ScenePaused() const {
    Node* n = node.Get();
    Scene* s = n ? n->scene.Get() : nullptr;
    return s && s->IsPaused();
}

void DragAndDrop::Start() { Prepare(); }

void DragAndDrop::Prepare() {
    // Events can arrive before the first frame's Start; whichever comes first sets up.
    if (prepared_) return;
    prepared_ = true;
    if (auto* zone = area.Get()) {
        const Engine::Vector3 centre = zone->transform()->position();
        const Engine::Vector3 scale = zone->transform()->lossyScale();
        const float w = kAreaSize * scale.x;
        const float h = kAreaSize * scale.y;
        // Scale 0.5 around x = 2 gives a width of 5, from -0.5 to 4.5. This is worked out once, so
        // a zone that moves later doesn't take the bounds along.
        dragArea = Engine::Rect(centre.x - w * 0.5f, centre.y - h * 0.5f, w, h);
    }
    dragging_ = false;
    pointerId = -1;
    currentLength = targetLength = 0.0f;
    Components::SplineComponent* path = spline.Get();
    Node* n = node.Get();
    if (!path || !n) return;
    Actions::DragPathAction* action = PathAction();
    if (action && action->local) {
        currentRotation = targetRotation = path->GetRotationAt(0.0f, Engine::Vector3::up);
        n->transform()->SetLocalRotation(currentRotation);
    }
    n->transform()->SetPosition(path->GetPointAt(0.0f));
}

void DragAndDrop::OnPointerDown(Engine::PointerEventData& eventData) {
    if (removed_ || ScenePaused()) return;
    Prepare();
    Freeze();
    Node* n = node.Get();
    // The offset from the node's origin to the grabbed point, which OnDrag takes off again so the
    // node doesn't jump to the finger. A second finger during a drag must not change it.
    if (!dragging_ && n) deltaPosition = eventData.pointerCurrentRaycast.worldPosition - n->transform()->position();
}

void DragAndDrop::OnPointerUp(Engine::PointerEventData&) { Unfreeze(); }

void DragAndDrop::OnBeginDrag(Engine::PointerEventData& eventData) {
    // A paused page (a popup over it) starts nothing.
    if (removed_ || dragging_ || ScenePaused()) return;
    // Several actions may have put companions on this object. Only one may drag at a time, or they
    // would all move the same node.
    for (DragAndDrop* other : gameObject()->GetComponents<DragAndDrop>())
        if (other != this && !other->removed_ && other->dragging_) return;
    Prepare();
    std::shared_ptr<Actions::DragAction> action = dragAction.lock();
    Node* n = node.Get();
    if (!action || !n) return;
    dragging_ = true;
    pointerId = eventData.pointerId;
    action->DragStart(this, n);
}

// Gives the distance along the finger's ray at which the grabbed point lies, blended from the
// start's depth to the goal's. p1 is the point one unit along that ray.
float DragAndDrop::GrabDepth(const Engine::Vector3& c, const Engine::Vector3& p1, const Engine::Vector3& start,
                             const Engine::Vector3& goal) {
    const float startDepth = (start - c).magnitude();
    const float goalDepth = (goal - c).magnitude();
    const Engine::Vector3 toStart = (start - c).normalized();
    const Engine::Vector3 toGoal = (goal - c).normalized();
    // Start and goal on one line of sight: no direction leads from one to the other, so the
    // grab point keeps its own depth instead of leaping to the goal's.
    if ((toStart - toGoal).magnitude() <= kSameDirection) return startDepth;
    const float m1 = (c + toStart - p1).magnitude();
    const float m2 = (c + toGoal - p1).magnitude();
    // m2 is 0 only with the finger exactly on the goal's direction.
    const float share = m2 <= kSameDirection ? 1.0f : Engine::Mathf::Clamp01(m1 / m2);
    // With depths 10 and 20, a finger half as far from the start's direction as from the goal's
    // gets 15. Once it is as near to the goal's direction as to the start's, the share is 1 and
    // the depth 20.
    const float depth = startDepth + (goalDepth - startDepth) * share;
    // The goal may be nearer to the camera than the start, and std::clamp needs its lower bound
    // first.
    return std::clamp(depth, std::min(startDepth, goalDepth), std::max(startDepth, goalDepth));
}

void DragAndDrop::OnDrag(Engine::PointerEventData& eventData) {
    if (removed_ || !dragging_ || eventData.pointerId != pointerId) return;
    Node* n = node.Get();
    std::shared_ptr<Actions::DragAction> action = dragAction.lock();
    Engine::Camera* camera = eventData.pressEventCamera();
    if (!camera) camera = eventData.enterEventCamera();
    if (!n || !action || !camera) return;

    const Engine::Vector3 c = camera->transform()->position();
    const Engine::Ray ray = camera->ScreenPointToRay(Engine::Vector3(eventData.position));
    const Engine::Vector3 p1 = ray.origin + ray.direction;
    // The depth is that of the grabbed point, not of the node's origin, so the offset is added to
    // both ends here and subtracted from the result below.
    const float depth = GrabDepth(c, p1, startPosition + deltaPosition, endPosition + deltaPosition);
    Engine::Vector3 q = ray.origin + ray.direction * depth - deltaPosition;
    // A NaN or infinite position must not reach the transform, so such a move is dropped.
    if (!Finite(q)) return;

    if (area.Get()) {
        const bool outside = q.x < dragArea.xMin() || q.x > dragArea.xMax() || q.y < dragArea.yMin() ||
                             q.y > dragArea.yMax();
        if (outside) {
            // The drop is judged where the node was before it reached the edge.
            const Engine::Vector3 before = n->transform()->position();
            // The node itself comes to rest on the edge, except on a path. EndDrag clears
            // dragging_, so further moves of this drag are ignored although the finger may still
            // be down.
            q.x = std::clamp(q.x, dragArea.xMin(), dragArea.xMax());
            q.y = std::clamp(q.y, dragArea.yMin(), dragArea.yMax());
            if (!spline.Get()) PlaceFree(q, *camera);
            EndDrag(before);
            return;
        }
    }
    action->InvokeRelations("OnDrag");
    // The exit may have disarmed the action.
    if (removed_ || !dragging_) return;

    if (spline.Get()) DragAlongPath(q);
    else PlaceFree(q, *camera);
}

void DragAndDrop::DragAlongPath(const Engine::Vector3& q) {
    Components::SplineComponent* path = spline.Get();
    Actions::DragPathAction* action = PathAction();
    Node* n = node.Get();
    if (!path || !n) return;
    const float reach = action ? action->minDistance : 1.0f;
    const bool pingpong = action && action->pingpong;
    const bool offset = action && action->offset;
    float i = -1.0f;
    float length = 0.0f;
    float distance = 0.0f;
    // i starts at -1, and a negative value leaves both lengths alone. The check below measures
    // from the node to the path point nearest q.
    const Engine::Vector3 closest = path->GetClosestPoint(q, i, length, distance);
    // The finger has strayed too far from the path.
    if ((closest - n->transform()->position()).magnitude() > reach) return;
    // Limits the step along the path: with a reach of 1 and a target of 3, a length of 3.8 is
    // taken and 5 is not. With offset this alone moves the target, and Update eases towards it;
    // otherwise the statement below may set both lengths at once.
    if (i >= 0.0f && std::fabs(targetLength - length) <= reach) targetLength = length;
    // Without pingpong the node never goes back along the path, not even by a jump.
    if (!offset && i >= 0.0f && (pingpong || length >= currentLength)) currentLength = targetLength = length;
}

// A 3D scene takes q as it is; on other pages the node always ends up at z = 0.
void DragAndDrop::PlaceFree(const Engine::Vector3& q, const Engine::Camera& camera) {
    Node* n = node.Get();
    if (!n) return;
    Scene* s = n->scene.Get();
    if (s && s->type == Scene::Type::Scene3D) {
        n->transform()->SetPosition(q);
        return;
    }
    if (camera.orthographic()) {
        n->transform()->SetPosition(Engine::Vector3(q.x, q.y, 0.0f));
        return;
    }
    // Where the line from the camera through q meets the page plane z = 0.
    const Engine::Vector3 c = camera.transform()->position();
    const float dz = q.z - c.z;
    // The line runs almost parallel to the page and has no usable meeting point, so x and y are
    // taken over as they are.
    if (std::fabs(dz) < kSameDirection) {
        n->transform()->SetPosition(Engine::Vector3(q.x, q.y, 0.0f));
        return;
    }
    // For a camera at z = -10 and q at z = -5, dz is 5 and t is 2, so a sideways offset of 1 at q
    // becomes 2 on the page.
    const float t = -c.z / dz;
    const Engine::Vector3 onPage = c + (q - c) * t;
    if (Finite(onPage)) n->transform()->SetPosition(Engine::Vector3(onPage.x, onPage.y, 0.0f));
}

// Moves nodes on a path only; PlaceFree has already placed the others during OnDrag.
void DragAndDrop::Update() {
    if (removed_ || !dragging_) return;
    Components::SplineComponent* path = spline.Get();
    Node* n = node.Get();
    if (!path || !n) return;
    Actions::DragPathAction* action = PathAction();
    const float k = (action ? action->speed : 1.0f) * 10.0f;
    const float dt = Engine::Time::deltaTime();
    const bool pingpong = action && action->pingpong;
    // At speed 1 and a frame of 0.01 s, k is 10 and the factor 0.5, so a node at 2 with target 4
    // goes to 3. The clamp keeps a long frame from overshooting. Without pingpong a target behind
    // the node is ignored.
    if (pingpong || currentLength < targetLength)
        currentLength += (targetLength - currentLength) * Engine::Mathf::Clamp01(k * dt * 5.0f);
    const float at = path->LengthToIndex(currentLength);
    targetRotation = path->GetRotationAt(at, Engine::Vector3::up);
    currentRotation = Engine::Quaternion::Slerp(currentRotation, targetRotation, Engine::Mathf::Clamp01(k * dt)).normalized();
    n->transform()->SetPosition(path->GetPointAt(at));
    if (action && action->local && action->offset) n->transform()->SetLocalRotation(currentRotation);
}

void DragAndDrop::OnEndDrag(Engine::PointerEventData& eventData) {
    if (removed_ || !dragging_ || eventData.pointerId != pointerId) return;
    Node* n = node.Get();
    if (!n) return;
    EndDrag(n->transform()->position());
}

void DragAndDrop::EndDrag(const Engine::Vector3& dropPosition) {
    // The drag is over before the action hears of the drop, so nothing it sets off finds this
    // companion still dragging.
    dragging_ = false;
    pointerId = -1;
    Unfreeze();
    DragAndDrop* picked = nullptr;
    // The first companion whose action accepts the position gets the drop. If none does, this one
    // reports it, and its own action treats it as a miss.
    for (DragAndDrop* other : gameObject()->GetComponents<DragAndDrop>()) {
        if (other->removed_) continue;
        std::shared_ptr<Actions::DragAction> a = other->dragAction.lock();
        if (a && a->IsValidDropPosition(dropPosition)) {
            picked = other;
            break;
        }
    }
    if (!picked) picked = this;
    std::shared_ptr<Actions::DragAction> action = picked->dragAction.lock();
    if (!action) return;
    action->DragComplete(picked, picked->node.Get(), picked->startPosition, dropPosition);
}

void DragAndDrop::Freeze() {
    if (cameraMoveFrozen) return;
    Player* p = player.Get();
    IFlipBook* book = p ? p->flipBook() : nullptr;
    if (!book) return;
    book->RaiseFreezeMoveByHand();
    // Remembers the one raise made here: further pointer downs don't raise again, and Unfreeze
    // lowers it once however many of its callers run.
    cameraMoveFrozen = true;
}

void DragAndDrop::Unfreeze() {
    if (!cameraMoveFrozen) return;
    cameraMoveFrozen = false;
    Player* p = player.Get();
    if (IFlipBook* book = p ? p->flipBook() : nullptr) book->LowerFreezeMoveByHand();
}

void DragAndDrop::Remove() {
    if (removed_) return;
    // The freeze is lowered first, since a disabled companion may get no pointer up to do it.
    Unfreeze();
    removed_ = true;
    dragging_ = false;
    pointerId = -1;
    // Off at once, so no event of this frame reaches it; gone at the end of the frame.
    SetEnabled(false);
    Engine::Destroy(this);
}

// Covers destruction without Remove, which would otherwise leave the book frozen.
void DragAndDrop::OnDestroy() { Unfreeze(); }

}  // namespace ZozuVeradi
