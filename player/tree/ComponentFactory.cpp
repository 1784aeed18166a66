/*
 * Maps component type names to maker functions through two parallel lists, one of type
 * descriptions and one of makers, where the same index means the same type. Declare grows both
 * lists together with an empty maker, Register fills that maker in, and Create looks the name up
 * and runs it. A type must therefore be declared before it can be registered, and registered
 * before it can be created.
 */
#include "player/tree/ComponentFactory.h"

#include <string>
#include <utility>
#include <vector>

#include "engine/core/Log.h"

namespace ZozuVeradi {

namespace {

// The kinds declared so far, in declaration order, and their makers.
std::vector<ComponentFactory::TypeInfo>& Declared() {
    static std::vector<ComponentFactory::TypeInfo> types;
    return types;
}

std::vector<ComponentFactory::Creator>& Creators() {
    static std::vector<ComponentFactory::Creator> creators;
    return creators;
}

int IndexOf(std::string_view typeName) {
    const std::vector<ComponentFactory::TypeInfo>& types = Declared();
    for (std::size_t i = 0; i < types.size(); ++i)
        if (types[i].typeName == typeName) return static_cast<int>(i);
    return -1;
}

}  // namespace

std::span<const ComponentFactory::TypeInfo> ComponentFactory::Types() { return Declared(); }

void ComponentFactory::Declare(std::span<const TypeInfo> types) {
    for (const TypeInfo& type : types) {
        // A name already present keeps its first description and its maker, so declaring the same
        // table twice changes nothing.
        if (IndexOf(type.typeName) >= 0) continue;
        // The copy holds only a view of the name, so the characters must outlive the table.
        Declared().push_back(type);
        Creators().emplace_back();
    }
}

const ComponentFactory::TypeInfo* ComponentFactory::Find(std::string_view typeName) {
    int i = IndexOf(typeName);
    return i < 0 ? nullptr : &Declared()[static_cast<std::size_t>(i)];
}

bool ComponentFactory::Register(std::string_view typeName, Creator creator) {
    int i = IndexOf(typeName);
    if (i < 0) return false;
    Creators()[static_cast<std::size_t>(i)] = std::move(creator);
    return true;
}

void ComponentFactory::Unregister(std::string_view typeName) {
    int i = IndexOf(typeName);
    // Only the maker is cleared; the type stays declared and can be registered again.
    if (i >= 0) Creators()[static_cast<std::size_t>(i)] = nullptr;
}

bool ComponentFactory::IsRegistered(std::string_view typeName) {
    int i = IndexOf(typeName);
    return i >= 0 && static_cast<bool>(Creators()[static_cast<std::size_t>(i)]);
}

Components::BaseComponent* ComponentFactory::Create(BaseBehaviour& owner, std::string_view typeName) {
    int i = IndexOf(typeName);
    if (i < 0) {
        Engine::Log::Error("Unknown component: " + std::string(typeName));
        return nullptr;
    }
    const Creator& make = Creators()[static_cast<std::size_t>(i)];
    if (!make) {
        Engine::Log::Error(std::string("Not Implemented: ") + Declared()[static_cast<std::size_t>(i)].className);
        return nullptr;
    }
    return make(owner);
}

}  // namespace ZozuVeradi
