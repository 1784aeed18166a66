#include "player/tree/ActionFactory.h"

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/Log.h"

namespace ZozuVeradi {

namespace {

// The kinds declared so far, in declaration order, and their makers.
std::vector<ActionFactory::TypeInfo>& Declared() {
    static std::vector<ActionFactory::TypeInfo> types;
    return types;
}

std::vector<ActionFactory::Creator>& Creators() {
    static std::vector<ActionFactory::Creator> creators;
    return creators;
}

struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// Declared names to their place in Declared(): every action of a book is looked up by its
// type name, and the table is long. Written only by Declare, like the table itself.
std::unordered_map<std::string, int, NameHash, std::equal_to<>>& Index() {
    static std::unordered_map<std::string, int, NameHash, std::equal_to<>> index;
    return index;
}

int IndexOf(std::string_view typeName) {
    const auto& index = Index();
    auto it = index.find(typeName);
    return it == index.end() ? -1 : it->second;
}

}  // namespace

std::span<const ActionFactory::TypeInfo> ActionFactory::Types() { return Declared(); }

void ActionFactory::Declare(std::span<const TypeInfo> types) {
    for (const TypeInfo& type : types) {
        if (IndexOf(type.typeName) >= 0) continue;
        Index().emplace(std::string(type.typeName), static_cast<int>(Declared().size()));
        Declared().push_back(type);
        Creators().emplace_back();
    }
}

const ActionFactory::TypeInfo* ActionFactory::Find(std::string_view typeName) {
    int i = IndexOf(typeName);
    return i < 0 ? nullptr : &Declared()[static_cast<std::size_t>(i)];
}

bool ActionFactory::Register(std::string_view typeName, Creator creator) {
    int i = IndexOf(typeName);
    if (i < 0) return false;
    Creators()[static_cast<std::size_t>(i)] = std::move(creator);
    return true;
}

void ActionFactory::Unregister(std::string_view typeName) {
    int i = IndexOf(typeName);
    if (i >= 0) Creators()[static_cast<std::size_t>(i)] = nullptr;
}

bool ActionFactory::IsRegistered(std::string_view typeName) {
    int i = IndexOf(typeName);
    return i >= 0 && static_cast<bool>(Creators()[static_cast<std::size_t>(i)]);
}

namespace {
std::shared_ptr<Actions::BaseAction> CreateAt(std::size_t i) {
    const ActionFactory::Creator& make = Creators()[i];
    if (!make) {
        Engine::Log::Error(std::string("Not Implemented: ") + Declared()[i].className);
        return nullptr;
    }
    return make();
}
}  // namespace

std::shared_ptr<Actions::BaseAction> ActionFactory::Create(std::string_view typeName) {
    int i = IndexOf(typeName);
    if (i < 0) return nullptr;
    return CreateAt(static_cast<std::size_t>(i));
}

std::shared_ptr<Actions::BaseAction> ActionFactory::Create(const TypeInfo& type) {
    const std::vector<TypeInfo>& types = Declared();
    // An entry of the table is used in place; any other is looked up by its name.
    if (!types.empty() && &type >= types.data() && &type < types.data() + types.size())
        return CreateAt(static_cast<std::size_t>(&type - types.data()));
    return Create(type.typeName);
}

}  // namespace ZozuVeradi
