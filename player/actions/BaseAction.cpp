/*
 * Carries an action from its data table to its run. Initialize and Clone put settings and context
 * in place and end in Subscribe; Prepare then resolves target ids to nodes, and like Awake and
 * ResetAction it goes on to the sub-actions. Start, Stop and Complete name an exit point to
 * InvokeRelations, which calls an entry point of the matching targets. Such a chain can lead back
 * to its first action, so a shared guard limits the calls.
 */
#include "player/actions/BaseAction.h"

#include <cstddef>
#include <string_view>
#include <typeinfo>

#include "engine/core/App.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "foundation/tween/Tween.h"
#include "player/actions/ActionCycleGuard.h"
#include "player/tree/BookData.h"
#include "player/tree/Node.h"
#include "player/tree/Project.h"
#include "player/tree/Scene.h"

namespace ZozuVeradi::Actions {

namespace {

// Clears the target's calling action also when its entry point throws.
struct CallingScope {
    BaseAction& target;
    // Leaving the scope sets null and does not bring back an earlier caller, so an action entered
    // again during its own entry point has no callingAction once the inner call returns.
    CallingScope(BaseAction& t, BaseAction* caller) : target(t) { target.callingAction = caller; }
    ~CallingScope() { target.callingAction = nullptr; }
};

}  // namespace

BaseAction::BaseAction() = default;
BaseAction::~BaseAction() = default;

namespace {

// BookData::List without a copy of the list's pointer: the table keeps the list alive while
// it is read.
const ValueList* ListIn(const MapPtr& data, std::string_view key) {
    const Value* v = BookData::Find(data, key);
    if (v && v->IsList()) return v->AsList().get();
    if (v) BookData::NoteWrongKind(data, key, "a list", *v);
    return nullptr;
}

// Nearly every action has relations: the list, its counts and (for a short list) its
// entries come from the engine's block pools.
template <class List>
std::shared_ptr<List> NewList(std::size_t capacity) {
    auto v = Engine::detail::MakePooled<List>();
    v->reserve(capacity);
    return v;
}

// ActionSettings::Read written over `out` in place: an action reads its settings once,
// and a whole temporary moved in would cost as much again.
void ReadSettingsInto(ActionSettings& out, const MapPtr& data, float defaultTime) {
    out.time = defaultTime;
    out.relations = nullptr;
    if (const ValueList* list = ListIn(data, "relations")) {
        auto rels = NewList<RelationList>(list->size());
        for (const Value& entry : *list)
            if (entry.IsMap()) rels->emplace_back().ReadFrom(entry.AsMap());
        out.relations = std::move(rels);
    }
    if (const Value* t = BookData::Find(data, "time")) {
        // The default serves a missing time alone: with a default of 0.5, no "time" gives 0.5, but
        // a text value gives 0 and is noted.
        out.time = t->IsNumber() ? static_cast<float>(t->ToDouble()) : 0.0f;
        if (!t->IsNumber()) BookData::NoteWrongKind(data, "time", "a number", *t);
    }
    out.targetObjectIds = nullptr;
    if (const ValueList* list = ListIn(data, "objects")) {
        auto ids = NewList<std::vector<int32_t>>(list->size());
        for (const Value& entry : *list)
            if (entry.IsNumber()) ids->push_back(BookData::ToInt(entry, 0));
        out.targetObjectIds = std::move(ids);
    }
    out.targetObjectId = BookData::Int(data, "object", -1);
}

}  // namespace

ActionSettings ActionSettings::Read(const MapPtr& data, float defaultTime) {
    ActionSettings out;
    ReadSettingsInto(out, data, defaultTime);
    return out;
}

void BaseAction::Initialize(const MapPtr& data) {
    context = BaseBehaviour::ContextOf(player.Get(), scene.Get());
    ReadSettings(data);
    Subscribe();
}

// The time already in the action, which a subclass may have set, is the default. It goes in by
// value, so writing the settings into the same object cannot disturb it.
void BaseAction::ReadSettings(const MapPtr& data) { ReadSettingsInto(*this, data, time); }

void BaseAction::Subscribe() {}

std::shared_ptr<BaseAction> BaseAction::NewWithSettings() const { return nullptr; }

bool BaseAction::SettingsEqual(const BaseAction& other) const {
    // The defaulted comparison takes the two lists by pointer. A clone shares them and compares
    // equal; two actions that each read a list of their own differ even when the entries match.
    return typeid(*this) == typeid(other) &&
           static_cast<const ActionSettings&>(*this) == static_cast<const ActionSettings&>(other);
}

std::shared_ptr<BaseAction> BaseAction::Clone() const {
    std::shared_ptr<BaseAction> copy = NewWithSettings();
    if (!copy) return nullptr;
    static_cast<ActionSettings&>(*copy) = *this;
    copy->autoStart = autoStart;
    copy->player = player;
    copy->project = project;
    copy->scene = scene;
    copy->parent = parent;
    copy->context = context;
    // Last, because an override may use the context and links set above. Target nodes are not
    // copied, so the clone needs its own Prepare.
    copy->Subscribe();
    return copy;
}

bool BaseAction::SameSettings(const BaseAction& other) const { return SettingsEqual(other); }

void BaseAction::Prepare() {
    callingAction = nullptr;
    Project* p = project.Get();
    if (targetObjectId >= 0) targetNode = p ? p->GetNode(targetObjectId) : nullptr;
    targetNodes.clear();
    if (targetObjectIds && p) {
        targetNodes.reserve(targetObjectIds->size());
        // Ids the project does not know are dropped, so positions can shift: ids 4, 9 and 12
        // without a node 9 give two entries, and index 1 is node 12.
        for (int32_t nodeId : *targetObjectIds)
            if (Node* n = p->GetNode(nodeId)) targetNodes.emplace_back(n);
    }
    // Walking by index with the size read again each round stays valid if a child's call makes the
    // vector grow.
    for (std::size_t i = 0; i < actions.size(); ++i)
        if (actions[i]) actions[i]->Prepare();
}

void BaseAction::Awake() {
    for (std::size_t i = 0; i < actions.size(); ++i)
        if (actions[i]) actions[i]->Awake();
}

void BaseAction::AutoStart() {
    callingAction = nullptr;
    if (autoStart) Start();
    if (passAutoStartToChildren) {
        for (std::size_t i = 0; i < actions.size(); ++i)
            if (actions[i]) actions[i]->AutoStart();
    }
}

void BaseAction::InvokeMethod(const std::string& name) {
    if (name == "Start" || name == "On") Start();
    else if (name == "Stop" || name == "Off") Stop();
    else if (name == "In") In();
}

void BaseAction::StopPlaying() {}

void BaseAction::In() {}

void BaseAction::Start() { InvokeRelations("Start"); }

void BaseAction::Stop() {
    // Playing ends before the relations run, so a target that starts this action again does not
    // have its new run stopped here.
    StopPlaying();
    InvokeRelations("Stop");
}

void BaseAction::Complete() {
    StopPlaying();
    InvokeRelations("Complete");
}

void BaseAction::ResetAction() {
    StopPlaying();
    for (std::size_t i = 0; i < actions.size(); ++i)
        if (actions[i]) actions[i]->ResetAction();
}

void BaseAction::Pause() {
    if (Scene* s = scene.Get()) Tween::Pause(Tween::TagList{s->tweenSceneTag});
}

void BaseAction::Unpause() {
    if (Scene* s = scene.Get()) Tween::Unpause(Tween::TagList{s->tweenSceneTag});
}

void BaseAction::Update() {}

bool BaseAction::HasRelation(std::string_view exitPoint) const {
    if (!relations) return false;
    for (const Relation& r : *relations)
        if (r.exitPoint == exitPoint) return true;
    return false;
}

void BaseAction::InvokeRelations(std::string_view exitPoint) {
    // The array as it is now; a target that replaces our relations does not upset the walk.
    std::shared_ptr<const RelationList> rels = relations;
    if (!rels) return;
    for (const Relation& r : *rels) {
        if (r.exitPoint != exitPoint) continue;
        std::shared_ptr<BaseAction> target;
        if (r.HasCachedAction()) {
            target = r.action.lock();
        } else if (Project* p = project.Get()) {
            target = p->GetAction(r.actionId);
        }
        if (!target) continue;

        // A refusal ends the whole walk, so the later relations of this exit are dropped as well.
        // Relations without a live target were skipped before asking.
        if (!ActionCycleGuard::Admit()) return;
        CallingScope calling(*target, this);
        target->InvokeMethod(r.inPoint);
    }
}

}  // namespace ZozuVeradi::Actions
