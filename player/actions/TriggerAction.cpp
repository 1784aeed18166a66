/*
 * Turns a mesh's collider into a trigger and passes its contacts on as relations. Start raises the
 * collider counts of the volume and the listed nodes, remembers those meshes and subscribes to the
 * contact events; Fire then filters contacts by targetNodes. Update repeats the trigger setup for
 * a collider that appears late, and StopPlaying lowers the remembered counts and unsubscribes.
 */
#include "player/actions/TriggerAction.h"

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Rigidbody.h"
#include "player/components/MeshComponent.h"
#include "player/tree/Node.h"

namespace ZozuVeradi::Actions {

namespace {

void RaiseCount(Components::MeshComponent* mesh, int by) {
    mesh->SetColliderReferenceCount(mesh->ColliderReferenceCount() + by);
}

// Trigger contacts are only reported for solid shapes.
void MakeTrigger(Components::MeshComponent* mesh) {
    Engine::MeshCollider* c = mesh ? mesh->GetCollider() : nullptr;
    if (!c) return;
    // Convex is set before the trigger flag, and both only when needed, since this runs on each
    // update while active.
    if (!c->convex()) c->SetConvex(true);
    if (!c->isTrigger()) c->SetIsTrigger(true);
}

}  // namespace

void TriggerAction::Start() {
    InvokeRelations("Start");
    if (isActive) return;
    Node* target = targetNode.Get();
    if (!target || targetNodes.empty()) return;
    auto* mesh = target->Get<Components::MeshComponent>();
    if (!mesh) return;

    RaiseCount(mesh, 1);
    MakeTrigger(mesh);
    volume = mesh;
    listed.clear();
    for (const Engine::Ref<Node>& ref : targetNodes) {
        Node* n = ref.Get();
        auto* m = n ? n->Get<Components::MeshComponent>() : nullptr;
        if (!m) continue;
        RaiseCount(m, 1);
        // A node listed twice is counted twice and stored twice, so the stop lowers its count by
        // the same amount.
        listed.emplace_back(m);
    }

    Engine::GameObject* go = mesh->gameObject();
    // An existing body keeps its settings. A new one is kinematic and without gravity, so that
    // physics does not move the node.
    if (go && !go->GetComponent<Engine::Rigidbody>()) {
        auto* body = go->AddComponent<Engine::Rigidbody>();
        body->SetUseGravity(false);
        body->SetIsKinematic(true);
    }

    std::weak_ptr<BaseAction> weak = weak_from_this();
    enterHandle = mesh->onTriggerEnter.Add(life(), [weak](Engine::Collider* other) {
        if (auto me = std::static_pointer_cast<TriggerAction>(weak.lock())) me->OnEnter(other);
    });
    exitHandle = mesh->onTriggerExit.Add(life(), [weak](Engine::Collider* other) {
        if (auto me = std::static_pointer_cast<TriggerAction>(weak.lock())) me->OnExit(other);
    });
    isActive = true;
}

void TriggerAction::Update() {
    BaseAction::Update();
    if (isActive) MakeTrigger(volume.Get());
}

void TriggerAction::OnEnter(Engine::Collider* other) { Fire(other, "Enter"); }

void TriggerAction::OnExit(Engine::Collider* other) { Fire(other, "Exit"); }

void TriggerAction::Fire(Engine::Collider* other, const char* exitPoint) {
    if (!isActive || !other) return;
    Engine::GameObject* go = other->gameObject();
    Node* node = go ? go->GetComponent<Node>() : nullptr;
    if (!node) return;
    // Copied: a relation may stop or restart this action while it runs.
    const std::vector<Engine::Ref<Node>> nodes = targetNodes;
    // Contacts with nodes outside the list are ignored; a node listed twice fires twice.
    for (const Engine::Ref<Node>& ref : nodes)
        if (ref.Get() == node) InvokeRelations(exitPoint);
}

void TriggerAction::StopPlaying() {
    BaseAction::StopPlaying();
    if (!isActive) return;
    // Cleared first, so that Fire ignores contacts from here on and a second stop cannot lower the
    // counts again.
    isActive = false;
    if (Components::MeshComponent* mesh = volume.Get()) {
        RaiseCount(mesh, -1);
        mesh->onTriggerEnter.Remove(enterHandle);
        mesh->onTriggerExit.Remove(exitHandle);
    }
    for (const Engine::Ref<Components::MeshComponent>& ref : listed)
        if (Components::MeshComponent* m = ref.Get()) RaiseCount(m, -1);
    listed.clear();
    volume = nullptr;
}

}  // namespace ZozuVeradi::Actions
