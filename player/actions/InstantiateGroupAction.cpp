/*
 * Clones the action graph under a component action, together with the nodes those actions act on,
 * and keeps each result as a group until it is destroyed. A start resolves the root and fixes the
 * set of nodes once. Each spawn then copies nodes, clones actions and rebinds relations, in that
 * order, because each step reads the source-to-copy map filled by the step before. The delay
 * timer, a Destroy call, the group limit and StopPlaying all end in InstantiateGroup::Destroy.
 * That parks the clones in retired_ for Update to free, so a clone can destroy its own group from
 * inside its own call.
 */
#include "player/actions/InstantiateGroupAction.h"

#include <algorithm>
#include <string_view>
#include <typeinfo>
#include <unordered_set>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "foundation/tween/TweenDelay.h"
#include "player/actions/ComponentAction.h"
#include "player/actions/PlaceholderAction.h"
#include "player/actions/TimelineAction.h"
#include "player/components/ButtonComponent.h"
#include "player/components/EngineObjectComponent.h"
#include "player/components/FrameAnimationComponent.h"
#include "player/components/GlowMeshComponent.h"
#include "player/components/MeshComponent.h"
#include "player/components/PagesPanelComponent.h"
#include "player/components/ParticlesComponent.h"
#include "player/components/ScrollComponent.h"
#include "player/components/TapZoneComponent.h"
#include "player/components/UITextComponent.h"
#include "player/components/VideoComponent.h"
#include "player/tree/BookData.h"
#include "player/tree/Node.h"
#include "player/tree/Project.h"
#include "player/tree/Scene.h"

namespace ZozuVeradi::Actions {

using Components::MeshComponent;

namespace {

// The action kinds a group clones: type name and class. A drag-path action keeps its own class
// (cloned as a plain drag it would lose its path and become a free drag).
struct CloneableKind {
    std::string_view typeName;
    std::string_view className;
};

// className must equal what FullClassName returns, dots included. For a class without a row
// CloneAction logs an error and returns null, which leaves out that action and the whole branch
// below it.
constexpr CloneableKind kCloneable[] = {
    {"Component", "ZozuVeradi.Actions.ComponentAction"},
    {"ComponentIn", "ZozuVeradi.Actions.ComponentInAction"},
    {"ComponentOut", "ZozuVeradi.Actions.ComponentOutAction"},
    {"Particle", "ZozuVeradi.Actions.ParticlesAction"},
    {"Transform", "ZozuVeradi.Actions.TransformAction"},
    {"HideShow", "ZozuVeradi.Actions.HideShowAction"},
    {"Sender", "ZozuVeradi.Actions.SenderAction"},
    {"Trigger", "ZozuVeradi.Actions.TriggerAction"},
    {"Animate", "ZozuVeradi.Actions.AnimateAction"},
    {"ToolTip", "ZozuVeradi.Actions.HintAction"},
    {"TimeLine", "ZozuVeradi.Actions.TimelineAction"},
    {"Timer", "ZozuVeradi.Actions.TimerAction"},
    {"Random", "ZozuVeradi.Actions.RandomAction"},
    {"TapTween", "ZozuVeradi.Actions.TapAction"},
    {"SetParent", "ZozuVeradi.Actions.SetParentAction"},
    {"Condition", "ZozuVeradi.Actions.ConditionAction"},
    {"Tunnel", "ZozuVeradi.Actions.TunnelAction"},
    {"Dispatcher", "ZozuVeradi.Actions.DispatcherAction"},
    {"Audio", "ZozuVeradi.Actions.AudioAction"},
    {"Drag", "ZozuVeradi.Actions.DragAction"},
    {"DragPath", "ZozuVeradi.Actions.DragPathAction"},
};

// The class name in book notation ("ZozuVeradi.Actions.TapAction"); a stand-in answers for
// the class it stands in for.
std::string FullClassName(const BaseAction& action) {
    if (const auto* stand = dynamic_cast<const PlaceholderAction*>(&action)) return stand->className();
    std::string name = Engine::Demangle(typeid(action).name());
    // Resuming at `at + 1` skips just the dot, since the two colons have become one character.
    for (std::size_t at = name.find("::"); at != std::string::npos; at = name.find("::", at + 1))
        name.replace(at, 2, ".");
    return name;
}

// The row a class is cloned as; null for a class that is not cloned.
const CloneableKind* CloneRow(std::string_view className) {
    // The match is exact: a class derived from a listed one does not inherit its row.
    for (const CloneableKind& kind : kCloneable)
        if (kind.className == className) return &kind;
    return nullptr;
}

bool IsTimeline(const BaseAction* action) { return dynamic_cast<const TimelineAction*>(action) != nullptr; }

// The component type that rebuilds `mesh` as a copy: the copy path needs the very class.
const char* MeshKind(const MeshComponent& mesh) {
    // typeid gives the exact dynamic type, so a class derived from one of these falls through to
    // "mesh" instead of being taken for its base.
    const std::type_info& t = typeid(mesh);
    if (t == typeid(Components::FrameAnimationComponent)) return "frame_animation";
    if (t == typeid(Components::ParticlesComponent)) return "particles";
    if (t == typeid(Components::TapZoneComponent)) return "tapzone";
    if (t == typeid(Components::GlowMeshComponent)) return "glow_mesh";
    if (t == typeid(Components::UITextComponent)) return "ui_text";
    if (t == typeid(Components::ButtonComponent)) return "button";
    if (t == typeid(Components::ScrollComponent)) return "scroll";
    if (t == typeid(Components::PagesPanelComponent)) return "pages_panel";
    if (t == typeid(Components::VideoComponent)) return "video";
    if (t == typeid(Components::EngineObjectComponent)) return "engine_object";
    return "mesh";
}

// A node outside the copied set maps to itself, so a cloned action aimed at it goes on acting on
// the source node.
Node* Mapped(const std::unordered_map<const Node*, Node*>& nodes, Node* source) {
    auto it = nodes.find(source);
    return it != nodes.end() ? it->second : source;
}

// Takes back the entry CopyNode made in the parent's instantiatedChildren. It compares live
// pointers, so it has to run before the copy is destroyed.
void Unlist(Node& copy) {
    BaseBehaviour* parent = copy.parent.Get();
    if (!parent || !parent->instantiatedChildren) return;
    auto& list = *parent->instantiatedChildren;
    auto it = std::find_if(list.begin(), list.end(),
                           [&copy](const Engine::Ref<BaseBehaviour>& r) { return r.Get() == &copy; });
    if (it != list.end()) list.erase(it);
}

}  // namespace

// The defaults switch things off: action -1 stands for no root, and a delay of -1 fails the `delay
// > 0` test in Instantiate, so the group gets no timer.
InstantiateGroupSettings InstantiateGroupSettings::Read(const MapPtr& data, const BaseAction&) {
    InstantiateGroupSettings s;
    s.actionId = BookData::Int(data, "action", -1);
    s.spawnAtScane = BookData::Bool(data, "spawn_at_scane", false);
    s.delay = BookData::Float(data, "delay", -1.0f);
    return s;
}

// ---- one group ----

void InstantiateGroupAction::InstantiateGroup::Destroy(std::vector<std::shared_ptr<BaseAction>>& retired) {
    // A pending timer finds nothing to do.
    if (std::shared_ptr<Tween::Base> timer = std::move(destroyTimer)) timer->Stop();
    destroyTimer = nullptr;
    // The walk runs over a copy: if a clone's StopPlaying leads back into this group and clears
    // `actions`, the loop and the clones it visits stay valid.
    const std::vector<std::shared_ptr<BaseAction>> clones = actions;
    for (const auto& clone : clones)
        if (clone) clone->StopPlaying();
    for (const Engine::Ref<Node>& ref : nodes) {
        // A copy that something else has already destroyed reads as null and is skipped.
        Node* copy = ref.Get();
        if (!copy) continue;
        Unlist(*copy);
        Engine::Destroy(copy->gameObject());
    }
    // With the lists emptied, a second Destroy of the same group finds nothing left to stop or
    // free.
    nodes.clear();
    for (auto& clone : actions)
        if (clone) retired.push_back(std::move(clone));
    actions.clear();
    // The root is in `actions` as well, so retired may hold it twice; both references go in the
    // same clear.
    if (baseAction) retired.push_back(std::move(baseAction));
    baseAction = nullptr;
}

// ---- the action ----

void InstantiateGroupAction::InvokeMethod(const std::string& name) {
    if (name == "Destroy") Destroy();
    else BaseAction::InvokeMethod(name);
}

void InstantiateGroupAction::StopPlaying() {
    BaseAction::StopPlaying();
    if (!groups) return;
    // Taken out first: a clone's StopPlaying may reach this action again.
    std::vector<GroupPtr> all = std::move(*groups);
    // A moved-from optional still holds a vector, so it is reset explicitly. Instantiate tests for
    // this after starting a root, to notice that the action was stopped meanwhile.
    groups.reset();
    for (const GroupPtr& group : all) group->Destroy(retired_);
}

void InstantiateGroupAction::Update() {
    BaseAction::Update();
    // Nothing of a group runs by now: the calls that destroyed it have returned.
    retired_.clear();
}

void InstantiateGroupAction::Start() {
    if (!groups) groups.emplace();
    std::shared_ptr<BaseAction> found;
    // The root is looked up again on each start. If the id finds nothing, or something other than
    // a component action, `action` is empty and the next two calls return at once, yet the Start
    // and Complete relations still fire.
    if (Project* p = project.Get()) found = p->GetAction(actionId);
    action = std::dynamic_pointer_cast<ComponentAction>(found);
    PrepareNodes();
    Instantiate();
    InvokeRelations("Start");
    InvokeRelations("Complete");
}

// Walks the action graph depth first to collect target nodes, then keeps only the topmost ones. If
// the actions act on A, on B somewhere below A and on an unrelated C, nodesToClone becomes A, C,
// while subNodesToClone also lists what lies below them. Without a root nodesToClone stays absent,
// so a later start tries again.
void InstantiateGroupAction::PrepareNodes() {
    std::shared_ptr<ComponentAction> root = action.lock();
    if (!root || nodesToClone) return;

    // Every node the sub-graph acts on, once each, in first-seen order. Timelines keep
    // driving the sources, so their targets are not copied.
    std::vector<Node*> collected;
    std::unordered_set<const Node*> seen;
    auto collect = [&](Node* n) {
        if (n && seen.insert(n).second) collected.push_back(n);
    };
    std::vector<BaseAction*> stack{root.get()};
    while (!stack.empty()) {
        BaseAction* a = stack.back();
        stack.pop_back();
        // This skips the timeline's children too, although CloneAction does clone them. A node
        // only they act on is therefore not collected, and their clones keep the source node
        // through Mapped unless the node lies below a copied one.
        if (IsTimeline(a)) continue;
        // A set targetNode takes precedence; targetNodes is read only without one.
        if (Node* n = a->targetNode.Get()) collect(n);
        else
            for (const Engine::Ref<Node>& ref : a->targetNodes) collect(ref.Get());
        // Pushed in reverse so that the first child is popped first: for children x, y the stack
        // receives y, then x, and x is visited next.
        for (auto it = a->actions.rbegin(); it != a->actions.rend(); ++it)
            if (*it) stack.push_back(it->get());
    }

    // A node below another collected node is copied with it.
    nodesToClone.emplace();
    subNodesToClone.clear();
    std::unordered_set<const Node*> inFullSet;
    for (Node* n : collected) {
        bool below = false;
        // Climbs until it meets a collected node or a parent that is not a Node. With A over X
        // over B and A and B collected, B passes X, finds A and is skipped, since copying A brings
        // B along.
        for (auto* up = dynamic_cast<Node*>(n->parent.Get()); up && !below; up = dynamic_cast<Node*>(up->parent.Get()))
            below = seen.count(up) > 0;
        if (below) continue;
        nodesToClone->emplace_back(n);
        if (inFullSet.insert(n).second) subNodesToClone.emplace_back(n);
        for (BaseBehaviour* d : n->ChildrenEnumerator()) {
            auto* dn = dynamic_cast<Node*>(d);
            if (dn && inFullSet.insert(dn).second) subNodesToClone.emplace_back(dn);
        }
    }
}

MapPtr InstantiateGroupAction::CopyTable(const MapPtr& source, const TableMap& copied, TableMap& from,
                                         int depth) const {
    auto table = std::make_shared<ValueMap>(*source);
    // Nodes are found by the address of their table, not by its content. This relies on a node's
    // `data` being the same map object that sits in its parent's "nodes" list.
    auto it = copied.find(source.get());
    Node* sourceNode = it != copied.end() ? it->second : nullptr;
    if (sourceNode) {
        // Keyed by the new table: CopyNode looks up the data pointer of each built node here to
        // learn which source it came from.
        from[table.get()] = sourceNode;
        // The built component tables no longer describe the mesh in full: the copy copies it.
        if (const MeshComponent* mesh = sourceNode->Get<MeshComponent>()) {
            // The whole components entry is replaced. A source with a tap zone mesh gets {tapzone:
            // {original: ...}}; a source without a mesh keeps the entry it had.
            Value entry = Value::Map({"original", Components::BaseComponent::OriginalValue(mesh)});
            table->Set("components", Value::Map({MeshKind(*mesh), entry}));
        }
    }
    // The child tables are copied too, so that the sources' own stay as they are.
    if (ListPtr children = BookData::List(source, "nodes"); children && depth < BaseBehaviour::MAX_DEPTH) {
        Value list = Value::NewList(children->size());
        for (std::size_t i = 0; i < children->size(); ++i) {
            const Value& child = (*children)[i];
            // Entries that are not maps are passed through, so the list keeps its length and
            // order.
            list.AsList()->push_back(child.IsMap() ? Value(CopyTable(child.AsMap(), copied, from, depth + 1)) : child);
        }
        table->Set("nodes", list);
    }
    return table;
}

Node* InstantiateGroupAction::CopyNode(Node& source, const TableMap& copied, NodeMap& nodes) {
    BaseBehaviour* parentObject = spawnAtScane ? static_cast<BaseBehaviour*>(scene.Get()) : source.parent.Get();
    // On null the source stays out of the map, so clones that act on it keep the source node.
    if (!parentObject || !source.data) return nullptr;

    TableMap from;
    MapPtr table = CopyTable(source.data, copied, from, 0);
    // Building from the nested table creates the whole subtree in one call, which is why the
    // tables had to be prepared first.
    Node* copy = parentObject->CreateChild<Node>(table);
    if (!copy) return nullptr;
    if (!parentObject->instantiatedChildren) parentObject->instantiatedChildren.emplace();
    parentObject->instantiatedChildren->emplace_back(copy);
    // Each copy comes from the table made for its source.
    for (BaseBehaviour* d : copy->ChildrenEnumerator()) {
        auto* dn = dynamic_cast<Node*>(d);
        auto it = dn ? from.find(dn->data.get()) : from.end();
        if (it != from.end()) nodes[it->second] = dn;
    }

    Engine::GameObject* object = copy->gameObject();
    // The copy is reset and placed while inactive, and switched on only once it has its final pose
    // and visibility.
    object->SetActive(false);
    copy->Reset();
    Engine::Transform* t = copy->transform();
    Engine::Transform* s = source.transform();
    // The pose is written after Reset so that the source's current values are the last ones set.
    // Position and rotation are not relative to the parent, but the scale is local to whichever
    // parent the copy has.
    t->SetPosition(s->position());
    t->SetRotation(s->rotation());
    t->SetLocalScale(s->localScale());
    // A local rotation means the same thing only under the same parent. With spawnAtScane it is
    // therefore carried over just for sources that sit directly under the scene.
    if (parentObject == source.parent.Get()) copy->_localRotation = source._localRotation;
    copy->opacity = source.opacity;
    // Opacity follows the source but visibility does not: a hidden source still gives a visible
    // copy.
    copy->visible = true;
    copy->UpdateVisibility();
    nodes[&source] = copy;
    object->SetActive(true);
    return copy;
}

// Clones one action and then, recursively, its children, recording each pair in `actions`. Null
// means that this action and its branch are left out.
std::shared_ptr<BaseAction> InstantiateGroupAction::CloneAction(const NodeMap& nodes, ActionMap& actions,
                                                                BaseAction* parentAction, BaseAction& source) {
    const std::string className = FullClassName(source);
    const CloneableKind* row = CloneRow(className);
    if (!row) {
        Engine::Log::Error("Not Implemented: " + className);
        return nullptr;
    }
    std::shared_ptr<BaseAction> clone = source.Clone();
    if (!clone) {
        Engine::Log::Error("Not Implemented: " + className);
        return nullptr;
    }

    // Recorded before the children are cloned, so `order` lists parents ahead of their children.
    actions.order.emplace_back(&source, clone);
    actions.bySource[&source] = clone;
    // The clone shares its source's id, so clones of one action are told apart by pointer, as
    // Destroy does with callingAction.
    clone->id = source.id;
    clone->parent = parentAction;
    clone->scene = scene;
    clone->project = project;
    clone->player = player;
    // Nothing auto-starts a clone: the group starts its root.
    clone->autoStart = false;
    // Stays empty until RebindRelations has the complete map; a source without relations leaves it
    // empty for good.
    clone->relations = nullptr;

    if (!IsTimeline(clone.get())) {
        // The ids are blanked before Prepare and the mapped nodes are assigned after Awake, so the
        // clone's targets come from the source's resolved nodes and not from a lookup by id.
        clone->targetObjectId = -1;
        clone->targetObjectIds = nullptr;
        clone->Prepare();
        clone->Awake();
        if (Node* n = source.targetNode.Get()) clone->targetNode = Mapped(nodes, n);
        clone->targetNodes.clear();
        clone->targetNodes.reserve(source.targetNodes.size());
        for (const Engine::Ref<Node>& ref : source.targetNodes)
            if (Node* n = ref.Get()) clone->targetNodes.emplace_back(Mapped(nodes, n));
    } else {
        clone->Prepare();
        clone->Awake();
    }

    // A copy of the list: cloning runs Prepare and Awake, which must not upset the walk.
    const std::vector<std::shared_ptr<BaseAction>> children = source.actions;
    // Slots keep their positions: if the second of three children cannot be cloned, the list
    // becomes first clone, null, third clone.
    clone->actions.assign(children.size(), nullptr);
    for (std::size_t i = 0; i < children.size(); ++i)
        if (children[i]) clone->actions[i] = CloneAction(nodes, actions, clone.get(), *children[i]);
    return clone;
}

// Has to run after the whole graph is cloned, because a relation may point to an action that is
// cloned later than its owner. Each clone gets a new list, so the source's relations stay
// untouched.
void InstantiateGroupAction::RebindRelations(const ActionMap& actions) const {
    Project* p = project.Get();
    for (const auto& [source, clone] : actions.order) {
        if (!source->relations || source->relations->empty()) continue;
        auto rels = std::make_shared<RelationList>();
        rels->reserve(source->relations->size());
        for (const Relation& r : *source->relations) {
            Relation copy;
            copy.actionId = r.actionId;
            copy.inPoint = r.inPoint;
            copy.exitPoint = r.exitPoint;
            // Inside the group the clones call each other; outside actions are the sources.
            std::shared_ptr<BaseAction> target = p ? p->GetAction(r.actionId) : nullptr;
            if (target) {
                // If the group contains action 12 but not action 40, a relation to 12 leads to
                // this group's clone of it and a relation to 40 leads to the one shared action.
                auto it = actions.bySource.find(target.get());
                copy.action = it != actions.bySource.end() ? it->second : target;
            }
            rels->push_back(std::move(copy));
        }
        clone->relations = std::move(rels);
    }
}

void InstantiateGroupAction::Instantiate() {
    std::shared_ptr<ComponentAction> root = action.lock();
    if (!root) return;
    if (!nodesToClone) PrepareNodes();
    if (!groups) groups.emplace();
    auto group = std::make_shared<InstantiateGroup>();

    // Rebuilt for each spawn, since a source node may have been destroyed since the set was fixed.
    TableMap copied;
    for (const Engine::Ref<Node>& ref : subNodesToClone)
        if (Node* n = ref.Get(); n && n->data) copied.emplace(n->data.get(), n);

    NodeMap nodes;
    for (const Engine::Ref<Node>& ref : *nodesToClone)
        if (Node* source = ref.Get())
            if (Node* copy = CopyNode(*source, copied, nodes)) group->nodes.emplace_back(copy);

    ActionMap actions;
    std::shared_ptr<BaseAction> clone = CloneAction(nodes, actions, nullptr, *root);
    // Taken from `order` rather than from the tree, so the group holds each clone directly and can
    // stop them one by one.
    for (const auto& [source, made] : actions.order) group->actions.push_back(made);
    if (clone) {
        group->baseAction = clone;
        RebindRelations(actions);
    }

    // Listed before the root starts: its start may already destroy the group.
    groups->push_back(group);
    // With 32 groups live, the new one makes 33 and the front of the list, the oldest, is
    // destroyed.
    if (groups->size() > kMaxGroups) {
        Engine::Log::Warning("InstantiateGroup " + std::to_string(id) + ": more than " + std::to_string(kMaxGroups) +
                             " groups live, the oldest is destroyed");
        while (groups->size() > kMaxGroups) DestroyGroup(groups->front());
    }
    if (clone) clone->Start();
    // The root's start may have destroyed this group or stopped the action, so a timer is made
    // only if the group is still listed.
    if (delay > 0.0f && groups && std::find(groups->begin(), groups->end(), group) != groups->end())
        StartDestroyTimer(group);
}

void InstantiateGroupAction::StartDestroyTimer(const GroupPtr& group) {
    std::weak_ptr<BaseAction> self = weak_from_this();
    std::weak_ptr<InstantiateGroup> weakGroup = group;
    // The callback holds weak references only; a pending timer keeps neither the action nor the
    // group alive.
    auto timer = Tween::Delay(delay, [self, weakGroup] {
        auto me = std::static_pointer_cast<InstantiateGroupAction>(self.lock());
        GroupPtr g = weakGroup.lock();
        if (!me || !g || !g->destroyTimer) return;
        // Cleared before DestroyGroup, so that Destroy does not stop the timer from within its own
        // callback.
        g->destroyTimer = nullptr;
        me->DestroyGroup(g);
    });
    Scene* s = scene.Get();
    if (s) timer->Tags({s->tweenSceneTag});
    // Stored before Start, because the callback gives up when destroyTimer is empty.
    group->destroyTimer = timer;
    timer->Start();
    // A group spawned while the scene is paused must not use up its delay during the pause.
    if (s && s->IsPaused()) timer->Pause();
}

void InstantiateGroupAction::DestroyGroup(const GroupPtr& group) {
    // Held for the call: the list may hold the only other reference.
    GroupPtr keep = group;
    // Off the list first, so a call that comes back here while the clones are stopping no longer
    // finds the group.
    if (groups) {
        auto it = std::find(groups->begin(), groups->end(), keep);
        if (it != groups->end()) groups->erase(it);
    }
    keep->Destroy(retired_);
}

// The group is chosen by who calls: with three groups live, a call from the second one's root
// destroys the second. A caller that is not a group's root, or no caller, destroys nothing.
void InstantiateGroupAction::Destroy() {
    if (action.expired() || !groups || !callingAction) return;
    auto it = std::find_if(groups->begin(), groups->end(),
                           [this](const GroupPtr& g) { return g->baseAction.get() == callingAction; });
    if (it != groups->end()) DestroyGroup(*it);
}

}  // namespace ZozuVeradi::Actions
