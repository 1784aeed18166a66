/*
 * Arms target nodes for dragging and decides what a drop means. Start records where the nodes
 * stand and gives each one with a mesh a DragAndDrop companion, which calls back into DragStart
 * and DragComplete. A drop on the goal takes the companion off and glides the node there; another
 * drop glides it home or leaves it in the area. StopPlaying undoes the arming and ends the period,
 * which late glides check before they fire an exit. The position lists, the companions and
 * targetNodes share one index.
 */
#include "player/actions/DragAction.h"

#include <cmath>
#include <utility>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "foundation/tween/Tween.h"
#include "player/RenderOrderManager.h"
#include "player/actions/DragAndDrop.h"
#include "player/components/MeshComponent.h"
#include "player/components/TapZoneComponent.h"
#include "player/tree/BookData.h"
#include "player/tree/Node.h"
#include "player/tree/Project.h"
#include "player/tree/Scene.h"

namespace ZozuVeradi::Actions {

DragSettings DragSettings::Read(const MapPtr& data, const BaseAction&) {
    DragSettings s;
    s.targetVector = BookData::Vector3(data, "target_vector", Engine::Vector3(0, 0, 0));
    s.minDistance = BookData::Float(data, "min_distance", 1.0f);
    s.areaId = BookData::Int(data, "area_object_id", -1);
    return s;
}

DragAction::DragAction() = default;
DragAction::~DragAction() = default;

// Only arms the nodes. The base start is not called, because the "Start" exit belongs to
// DragStart.
void DragAction::Start() {
    Project* p = project.Get();
    if (areaId >= 0 && p) {
        Node* areaNode = p->GetNode(areaId);
        area = areaNode ? areaNode->Get<Components::TapZoneComponent>() : nullptr;
    }
    // Armed already: a second start adds nothing.
    if (!dragAndDrops.empty()) return;

    if (startPosition.empty()) {
        startLocalPosition.clear();
        for (const Engine::Ref<Node>& ref : targetNodes) {
            Node* n = ref.Get();
            // A missing node still gets an entry, so that index i means the same target in every
            // list.
            startPosition.push_back(n ? n->transform()->position() : Engine::Vector3());
            startLocalPosition.push_back(n ? n->transform()->localPosition() : Engine::Vector3());
        }
    }

    auto self = std::static_pointer_cast<DragAction>(shared_from_this());
    dragAndDrops.assign(targetNodes.size(), nullptr);
    for (std::size_t i = 0; i < targetNodes.size(); ++i) {
        Node* n = targetNodes[i].Get();
        Components::MeshComponent* mesh = n ? n->Get<Components::MeshComponent>() : nullptr;
        if (!mesh) continue;
        auto* companion = n->gameObject()->AddComponent<DragAndDrop>();
        companion->Setup(static_cast<int32_t>(i), area.Get(), startPosition[i], targetVector, n, self);
        dragAndDrops[i] = companion;
        // The mesh's collider gets one reference per companion. Exactly one is given back, by
        // RemoveCompanion or by StopPlaying, whichever takes the companion off.
        mesh->SetColliderReferenceCount(mesh->ColliderReferenceCount() + 1);
    }
}

void DragAction::StopPlaying() {
    BaseAction::StopPlaying();
    // A glide begun in period 0 now finds 1 and ends without firing its exit.
    ++armedPeriod;
    // Moved out first, so that the member is already empty while the companions are being removed.
    std::vector<Engine::Ref<DragAndDrop>> companions = std::move(dragAndDrops);
    dragAndDrops.clear();
    for (const Engine::Ref<DragAndDrop>& ref : companions) {
        DragAndDrop* companion = ref.Get();
        if (!companion) continue;
        Node* n = companion->node.Get();
        if (n) {
            Tween::Stop(Tween::Key(n->transform()), kTweenTag);
            if (auto* mesh = n->Get<Components::MeshComponent>())
                mesh->SetColliderReferenceCount(mesh->ColliderReferenceCount() - 1);
        }
        companion->Remove();
    }
    // Cleared so that the next start records the positions the nodes have then.
    startPosition.clear();
    startLocalPosition.clear();
}

void DragAction::DragStart(DragAndDrop*, Node* node) {
    // A glide still running would pull the node away from the finger. It is stopped before the
    // lift, because its OnFinal callback sets the shift back to 0.
    if (node) Tween::Stop(Tween::Key(node->transform()));
    SetShiftOrder(node, kDraggedShift);
    InvokeRelations("Start");
}

void DragAction::SetShiftOrder(Node* node, int32_t order) {
    if (!node) return;
    auto* manager = dynamic_cast<RenderOrderManager*>(context->renderOrder.Get());
    for (Components::MeshComponent* mesh : node->gameObject()->GetComponentsInChildren<Components::MeshComponent>(true)) {
        mesh->shiftSortingOrder = order;
        if (manager) manager->UpdatePosition(mesh);
    }
}

bool DragAction::IsValidDropPosition(const Engine::Vector3& position) const {
    const Engine::Vector3 d = position - targetVector;
    Scene* s = scene.Get();
    const bool scene3d = s && s->type == Scene::Type::Scene3D;
    const float distance = scene3d ? d.magnitude() : std::sqrt(d.x * d.x + d.y * d.y);
    // With a minDistance of 10, a drop 3 off in x, 4 in y and 2 in z is 5 away on a flat page and
    // counts; in a 3D scene it is about 5.4 away and doesn't.
    return distance <= minDistance * 0.5f;
}

void DragAction::RemoveCompanion(DragAndDrop* dragAndDrop) {
    if (!dragAndDrop) return;
    // The entry is nulled, not erased: the other indexes stay right, StopPlaying won't give the
    // collider reference back twice, and the list stays non-empty, so another start doesn't arm
    // the dropped node again.
    for (Engine::Ref<DragAndDrop>& ref : dragAndDrops)
        if (ref.Get() == dragAndDrop) ref = nullptr;
    if (Node* n = dragAndDrop->node.Get())
        if (auto* mesh = n->Get<Components::MeshComponent>())
            mesh->SetColliderReferenceCount(mesh->ColliderReferenceCount() - 1);
    dragAndDrop->Remove();
}

void DragAction::Glide(Node* node, const Engine::Vector3& to, bool world, std::function<void()> onComplete) {
    Tween::TagList tags{kTweenTag};
    if (!context->tweenScope.empty()) tags.push_back(context->tweenScope);
    // Held weakly, so a running glide doesn't keep the action alive.
    std::weak_ptr<BaseAction> weak = weak_from_this();
    Engine::Ref<Node> target(node);
    auto glide = Tween::Move(Tween::Key(node->transform()), time);
    glide->SetLocal(!world).To(to).Ease(Tween::EaseType::easeOutQuad).Tags(std::move(tags));
    // The lift ends with the glide and not at the release, so the node stays above the others
    // while it travels.
    glide->OnFinal([weak, target] {
        if (auto me = std::static_pointer_cast<DragAction>(weak.lock())) me->SetShiftOrder(target.Get(), 0);
    });
    glide->OnComplete(std::move(onComplete));
    glide->Start();
}

void DragAction::DragComplete(DragAndDrop* dragAndDrop, Node* node, const Engine::Vector3&,
                              const Engine::Vector3& currentPosition) {
    if (!node) return;
    std::weak_ptr<BaseAction> weak = weak_from_this();
    // A glide that outlives the armed period (the glide of a dropped node is not stopped with
    // the others) ends without an exit: a stopped action neither completes nor aborts.
    const uint32_t period = armedPeriod;
    auto stillArmed = [weak, period]() -> std::shared_ptr<DragAction> {
        auto me = std::static_pointer_cast<DragAction>(weak.lock());
        return me && me->armedPeriod == period ? me : nullptr;
    };
    if (IsValidDropPosition(currentPosition)) {
        // Taken off before the glide, so the node can't be picked up again on its way to the goal.
        RemoveCompanion(dragAndDrop);
        Glide(node, targetVector, true, [stillArmed] {
            if (auto me = stillArmed()) me->Complete();
        });
        return;
    }
    // Within an area the node stays where it was let go. No glide runs, so the lift has to be
    // taken back here.
    if (area.Get()) {
        SetShiftOrder(node, 0);
        InvokeRelations("Abort");
        return;
    }
    // Without a usable index, home is the node's present place, so the glide changes nothing but
    // "Abort" still fires at its end.
    const std::size_t i = dragAndDrop ? static_cast<std::size_t>(dragAndDrop->index) : startLocalPosition.size();
    const Engine::Vector3 home = i < startLocalPosition.size() ? startLocalPosition[i] : node->transform()->localPosition();
    Glide(node, home, false, [stillArmed] {
        if (auto me = stillArmed()) me->InvokeRelations("Abort");
    });
}

}  // namespace ZozuVeradi::Actions
