/*
 * Spawns copies of a template node at given positions and keeps track of them until they are
 * removed. Instantiate creates a child node from a copied table, puts a companion component on its
 * object and hands that companion clones of the scene actions aimed at the template. It works only
 * after Prepare has resolved the parent and while the action is started. Removal is either
 * deferred to the next frame, as for copies beyond the cap, or immediate, as on a reset; both take
 * the companion out of the action's list.
 */
#include "player/actions/InstantiateAction.h"

#include <algorithm>
#include <typeinfo>
#include <utility>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "foundation/tween/Tween.h"
#include "player/actions/HideShowAction.h"
#include "player/actions/ParticlesAction.h"
#include "player/actions/TransformAction.h"
#include "player/components/MeshComponent.h"
#include "player/tree/BookData.h"
#include "player/tree/Node.h"
#include "player/tree/Project.h"
#include "player/tree/Scene.h"

namespace ZozuVeradi::Actions {

using Components::MeshComponent;

namespace {

// Goes by the ids in the action's data, whereas TargetsNode compares the nodes they were resolved
// to.
bool AimsAt(const BaseAction& action, int32_t nodeId) {
    if (action.targetObjectId == nodeId) return true;
    return action.targetObjectIds &&
           std::find(action.targetObjectIds->begin(), action.targetObjectIds->end(), nodeId) !=
               action.targetObjectIds->end();
}

// The node must not be null, since an action whose target is empty would then match.
bool TargetsNode(const BaseAction& action, const Node* node) {
    if (action.targetNode.Get() == node) return true;
    return std::any_of(action.targetNodes.begin(), action.targetNodes.end(),
                       [node](const Engine::Ref<Node>& n) { return n.Get() == node; });
}

// The kinds of action a copy carries for itself.
bool CopiedForInstances(const BaseAction& action) {
    return dynamic_cast<const TransformAction*>(&action) || dynamic_cast<const HideShowAction*>(&action) ||
           dynamic_cast<const ParticlesAction*>(&action);
}

}  // namespace

InstantiateSettings InstantiateSettings::Read(const MapPtr& data, const BaseAction&) {
    InstantiateSettings s;
    // A negative id names no object; Prepare then makes the scene the parent.
    s.parentObjectId = BookData::Int(data, "parent", -1);
    s.isUnique = BookData::Bool(data, "unique", false);
    return s;
}

// ---- the companion ----

void InstantiateAction::InstantiatedObject::Start() {
    // A copy of the list: an action's start may remove the copy.
    const std::vector<std::shared_ptr<BaseAction>> list = actions;
    for (const auto& a : list)
        if (a) a->Start();
}

void InstantiateAction::InstantiatedObject::StopActions() {
    // Walked through a copy for the same reason as in Start: stopping an action may change the
    // list.
    const std::vector<std::shared_ptr<BaseAction>> list = actions;
    for (const auto& a : list)
        if (a) a->StopPlaying();
}

void InstantiateAction::InstantiatedObject::OnDestroy() {
    // Destroyed with its parent or its scene: what runs on the copy ends first.
    removed_ = true;
    Tween::Stop(Tween::Key(this));
    StopActions();
}

void InstantiateAction::InstantiatedObject::SetPosition(const Engine::Vector3& position) {
    if (Node* n = node.Get()) n->transform()->SetPosition(position);
}

void InstantiateAction::InstantiatedObject::Remove() {
    // A second call would queue a second removal step for the same copy.
    if (removed_) return;
    removed_ = true;
    // Out of the list now, so that several spawns in one frame still keep to the cap.
    if (auto owner = action.lock()) owner->Forget(this);
    // The companion may be destroyed along with its parent before the step comes; the reference
    // then reads as null and the step does nothing, where a plain pointer would dangle.
    Engine::Ref<InstantiatedObject> self(this);
    // Only the bookkeeping happens at once; the node and its running actions last until the step.
    auto later = Tween::NextFrame({});
    // The companion is the key under which InstantRemove and OnDestroy cancel a step still
    // pending.
    later->Target(Tween::Key(this));
    if (Node* n = node.Get())
        if (Scene* s = n->scene.Get()) later->Tags({s->tweenSceneTag});
    // Also when the scene's tweens are stopped before the step comes.
    later->OnFinal([self] {
        if (InstantiatedObject* me = self.Get()) me->InstantRemove();
    });
    later->Start();
}

void InstantiateAction::InstantiatedObject::InstantRemove() {
    // Does not return early when the flag is already set, because this also finishes what Remove
    // began.
    removed_ = true;
    Tween::Stop(Tween::Key(this));
    StopActions();
    // Takes the companion out on a direct call; after Remove it finds nothing and changes nothing.
    if (auto owner = action.lock()) owner->Forget(this);
    Node* copy = node.Get();
    if (copy) {
        // Drops the entry Instantiate made in the parent's list, so that repeated spawning leaves
        // no dead references behind.
        if (BaseBehaviour* parent = copy->parent.Get(); parent && parent->instantiatedChildren) {
            auto& list = *parent->instantiatedChildren;
            auto it = std::find_if(list.begin(), list.end(),
                                   [copy](const Engine::Ref<BaseBehaviour>& r) { return r.Get() == copy; });
            if (it != list.end()) list.erase(it);
        }
    }
    // Comes last, as it destroys the object that carries this very component.
    Engine::Destroy(gameObject());
}

// ---- the action ----

void InstantiateAction::Prepare() {
    BaseAction::Prepare();
    // Cleared first, so that preparing again does not keep a parent from the previous time.
    parentObject = nullptr;
    if (parentObjectId >= 0)
        if (Project* p = project.Get()) parentObject = p->GetObject(parentObjectId);
    // Also reached when the id finds no object. Without a scene the parent stays null, and
    // Instantiate then makes nothing.
    if (!parentObject) parentObject = static_cast<BaseBehaviour*>(scene.Get());
}

void InstantiateAction::Awake() {
    BaseAction::Awake();
    Node* templ = targetNode.Get();
    Scene* s = scene.Get();
    // Other templates stay visible until the first spawn hides them; a unique one is hidden from
    // the beginning.
    if (!isUnique || !templ) return;
    templ->SetVisible(false);
    if (!s) return;
    // The hidden template should not be animated or shown by actions that start by themselves, so
    // those aimed at it lose their automatic start.
    for (const Scene::ActionPtr& a : s->allSceneActions)
        if (a && a->autoStart && TargetsNode(*a, templ)) a->autoStart = false;
}

void InstantiateAction::StopPlaying() {
    BaseAction::StopPlaying();
    // Closes the gate that Instantiate checks. Copies already made are not removed here;
    // ResetAction does that.
    isActive = false;
}

void InstantiateAction::Start() {
    BaseAction::Start();
    isActive = true;
}

void InstantiateAction::ResetAction() {
    BaseAction::ResetAction();
    if (!objects) {
        objects.emplace();
        return;
    }
    // Each InstantRemove calls Forget, which erases from the member list. Walking a list moved out
    // of it keeps those erasures from invalidating the loop.
    std::vector<Engine::Ref<InstantiatedObject>> copies = std::move(*objects);
    // A moved-from vector is valid but its content is unspecified, so it is emptied explicitly.
    objects->clear();
    for (const auto& ref : copies)
        if (InstantiatedObject* o = ref.Get()) o->InstantRemove();
}

std::vector<InstantiateAction::InstantiatedObject*> InstantiateAction::LiveObjects() const {
    std::vector<InstantiatedObject*> out;
    if (!objects) return out;
    // Two checks are needed: a destroyed companion reads as null, while one waiting for its
    // removal step still exists but is marked.
    for (const auto& ref : *objects)
        if (InstantiatedObject* o = ref.Get(); o && !o->removed()) out.push_back(o);
    return out;
}

void InstantiateAction::Forget(const InstantiatedObject* companion) {
    if (!objects) return;
    auto it = std::find_if(objects->begin(), objects->end(),
                           [companion](const Engine::Ref<InstantiatedObject>& r) { return r.Get() == companion; });
    if (it != objects->end()) objects->erase(it);
}

MapPtr InstantiateAction::CopyTable(Node& templateNode) const {
    // The template's own table stays as it is: the copy gets a table of its own.
    auto table = templateNode.data ? std::make_shared<ValueMap>(*templateNode.data) : std::make_shared<ValueMap>();
    MeshComponent* mesh = templateNode.Get<MeshComponent>();
    if (!mesh) return table;
    const MapPtr components = BookData::Map(templateNode.data, "components");
    const char* kind = nullptr;
    // An exact type match, since a dynamic_cast would also accept classes derived from
    // MeshComponent, which are handled separately below.
    if (typeid(*mesh) == typeid(MeshComponent)) kind = "mesh";
    else if (components && components->Contains("frame_animation") && !components->Contains("particles"))
        kind = "frame_animation";
    // Particles and the other kinds of mesh are built again from their data.
    if (!kind) return table;
    // The entry refers to the template's mesh component instead of describing a new one. It
    // replaces the whole "components" table of the copy, so the other components listed for the
    // template are not carried over.
    Value entry = Value::Map({"original", Components::BaseComponent::OriginalValue(mesh)});
    table->Set("components", Value::Map({kind, entry}));
    return table;
}

void InstantiateAction::CopyActions(Node& copy, InstantiatedObject& companion) {
    Scene* s = scene.Get();
    // An id of -1 must not get through: it would match the actions whose own target id is -1.
    if (!s || targetObjectId < 0) return;
    // Walked through a copy, so that a change to the scene's list while clones are prepared cannot
    // disturb the loop.
    const std::vector<Scene::ActionPtr> list = s->allSceneActions;
    for (const Scene::ActionPtr& a : list) {
        if (!a || !AimsAt(*a, targetObjectId) || !CopiedForInstances(*a)) continue;
        std::shared_ptr<BaseAction> made = a->Clone();
        if (!made) continue;
        // The clone is cut off from the original's parent, relations and target ids before
        // Prepare, so that preparing it cannot tie it back to the template.
        made->parent = nullptr;
        made->relations = nullptr;
        made->targetObjectId = -1;
        made->targetObjectIds = nullptr;
        made->Prepare();
        made->Awake();
        // Set after Prepare and Awake, so that nothing they do with the cleared ids can replace
        // the copy as the target.
        made->targetNode = &copy;
        made->targetNodes = {Engine::Ref<Node>(&copy)};
        companion.actions.push_back(std::move(made));
    }
}

InstantiateAction::InstantiatedObject* InstantiateAction::Instantiate(const Engine::Vector3& position) {
    BaseBehaviour* parentNode = parentObject.Get();
    Node* templ = targetNode.Get();
    // A stopped action spawns nothing, and callers have to expect null.
    if (!parentNode || !templ || !isActive) return nullptr;

    MeshComponent* templMesh = templ->Get<MeshComponent>();
    MapPtr table = CopyTable(*templ);
    templ->SetVisible(false);

    Node* copy = parentNode->CreateChild<Node>(table);
    if (!copy) return nullptr;
    copy->Reset();
    if (!parentNode->instantiatedChildren) parentNode->instantiatedChildren.emplace();
    parentNode->instantiatedChildren->emplace_back(copy);

    auto* companion = copy->gameObject()->AddComponent<InstantiatedObject>();
    companion->action = std::static_pointer_cast<InstantiateAction>(weak_from_this().lock());
    companion->node = copy;

    // The template has just been hidden, so the copy is made visible explicitly.
    copy->visible = true;
    copy->UpdateVisibility();
    copy->transform()->SetPosition(position);
    if (MeshComponent* copyMesh = copy->Get<MeshComponent>(); copyMesh && templMesh)
        copyMesh->SetRendererSortingOrder(templMesh->RendererSortingOrder());

    CopyActions(*copy, *companion);

    if (!objects) objects.emplace();
    // Destroyed or removed copies go before the count is taken, so that they do not push a living
    // one over the cap.
    objects->erase(std::remove_if(objects->begin(), objects->end(),
                                  [](const Engine::Ref<InstantiatedObject>& r) { return !r.Get() || r->removed(); }),
                   objects->end());
    objects->emplace_back(companion);
    // New copies are appended, so the front is the oldest. It is erased before Remove is called,
    // so the loop shrinks the list even if that reference is empty, and the Forget inside Remove
    // then finds nothing.
    while (objects->size() > kMaxCopies) {
        Engine::Ref<InstantiatedObject> oldest = objects->front();
        objects->erase(objects->begin());
        if (InstantiatedObject* o = oldest.Get()) o->Remove();
    }
    return companion;
}

}  // namespace ZozuVeradi::Actions
