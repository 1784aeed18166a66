#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string_view>

#include "engine/core/BlockPool.h"

namespace ZozuVeradi {

namespace Actions {
class BaseAction;
}

// The action classes by the type names of book data ("TapTween", "Group" ...). The
// action classes live in a library above the tree; its one table of kinds (type name, class
// name, maker) is declared and registered here at start-up (Actions::ActionTypes::RegisterAll).
// Scene::ParseActions uses it.
class ActionFactory {
public:
    struct TypeInfo {
        std::string_view typeName;  // as in book data
        const char* className;      // full class name, for log lines
    };

    using Creator = std::function<std::shared_ptr<Actions::BaseAction>()>;

    // The declared type names, in declaration order (the 58 of the book format once
    // RegisterAll has run). Declaring more invalidates the span and Find's pointers.
    static std::span<const TypeInfo> Types();
    // Adds the names not declared yet, without makers.
    static void Declare(std::span<const TypeInfo> types);
    // Null for a name outside the table (matched exactly, case-sensitive).
    static const TypeInfo* Find(std::string_view typeName);

    // Replaces the maker of a declared type; false (nothing stored) for other names.
    static bool Register(std::string_view typeName, Creator creator);
    static void Unregister(std::string_view typeName);
    static bool IsRegistered(std::string_view typeName);

    template <class T>
    static bool RegisterClass(std::string_view typeName) {
        // From the engine's block pools, as the built-in classes are (Actions::NewAction).
        return Register(typeName, [] {
            return std::shared_ptr<Actions::BaseAction>(Engine::detail::MakePooled<T>());
        });
    }

    // A new action for a listed type, null for other names. A listed type without a maker
    // logs "Not Implemented: " + its class name and gives null.
    static std::shared_ptr<Actions::BaseAction> Create(std::string_view typeName);
    // The same for an entry that Find gave (no second search of the table).
    static std::shared_ptr<Actions::BaseAction> Create(const TypeInfo& type);
};

}  // namespace ZozuVeradi
