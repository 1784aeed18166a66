/*
 * Turns a component's table into a working component, either by reading settings from it or by
 * copying those of another component. A copy is asked for with a one-entry table whose record,
 * made by OriginalValue, carries an instance id; FromOriginal looks that id up in a registry
 * shared by all components. Initialize picks the path, and the remaining virtual methods are the
 * plain ends of chains that derived classes extend.
 */
#include "player/components/BaseComponent.h"

#include <typeinfo>
#include <unordered_map>

#include "engine/core/Log.h"
#include "player/tree/Node.h"

namespace ZozuVeradi::Components {

namespace {

constexpr const char* kOriginalModule = "ZozuVeradi.Components";
constexpr const char* kOriginalType = "Component";

// Components named by an "original" entry, by instance id. Only those are listed: a book
// makes thousands of components and copies few of them.
std::unordered_map<int, BaseComponent*>& LiveComponents() {
    static std::unordered_map<int, BaseComponent*> live;
    return live;
}

}  // namespace

BaseComponent::BaseComponent() = default;

BaseComponent::~BaseComponent() {
    // Erasing the entry means the id of a destroyed component finds nothing instead of a dangling
    // pointer.
    if (listed_) LiveComponents().erase(GetInstanceID());
}

// A copy belongs to whatever node it is attached to next; the factory or the copying
// code sets `node` again.
BaseComponent::BaseComponent(const BaseComponent& other) : Engine::Behaviour(other) {}

Value BaseComponent::OriginalValue(const BaseComponent* c) {
    if (!c) return Value();
    if (!c->listed_) {
        // Listed on the first request only; listed_ tells the destructor that there is an entry to
        // erase.
        LiveComponents()[c->GetInstanceID()] = const_cast<BaseComponent*>(c);
        c->listed_ = true;
    }
    auto record = std::make_shared<ValueRecord>();
    record->module = kOriginalModule;
    record->typeName = kOriginalType;
    record->fields.emplace_back("instance", Value(static_cast<int32_t>(c->GetInstanceID())));
    return Value(record);
}

BaseComponent* BaseComponent::FromOriginal(const Value& value) {
    if (value.kind() != ValueKind::Record) return nullptr;
    const RecordPtr& r = value.AsRecord();
    if (!r || r->module != kOriginalModule || r->typeName != kOriginalType) return nullptr;
    const Value* id = r->Field("instance");
    if (!id || id->kind() != ValueKind::Int) return nullptr;
    auto it = LiveComponents().find(id->AsInt());
    return it == LiveComponents().end() ? nullptr : it->second;
}

bool BaseComponent::IsCopyTable(const MapPtr& data) {
    // A second entry makes it an ordinary settings table, in which "original" is not followed.
    return data && data->size() == 1 && data->EntryAt(0).first == std::string_view("original");
}

void BaseComponent::Initialize(const MapPtr& data) {
    if (IsCopyTable(data)) {
        BaseComponent* source = FromOriginal(data->EntryAt(0).second);
        // A failed copy returns before Prepare, so the component gets no run-time part.
        if (!source || source == this || !CopySettings(*source)) {
            Engine::Log::Error("Component: \"original\" does not name a live component of the same class");
            return;
        }
        Prepare();
        CarryOver(*source);
        return;
    }
    ReadSettings(data);
    Prepare();
}

void BaseComponent::ReadSettings(const MapPtr& data) { (void)data; }

// typeid demands the exact class: a button passes ComponentOf's dynamic_cast to a mesh component
// but is turned down here, before any settings are assigned.
bool BaseComponent::CopySettings(const BaseComponent& source) { return typeid(*this) == typeid(source); }

bool BaseComponent::SettingsEqual(const BaseComponent& other) const { return typeid(*this) == typeid(other); }

bool BaseComponent::SameSettings(const BaseComponent& other) const { return SettingsEqual(other); }

void BaseComponent::Prepare() {}

void BaseComponent::CarryOver(const BaseComponent& source) { (void)source; }

void BaseComponent::Reset() {}

}  // namespace ZozuVeradi::Components
