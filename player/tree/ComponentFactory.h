#pragma once

#include <functional>
#include <span>
#include <string_view>
#include <type_traits>

#include "engine/core/GameObject.h"
#include "player/tree/BaseBehaviour.h"
#include "player/tree/INodeMesh.h"

namespace ZozuVeradi {

// The component factory of the book object tree: turns a component type name of the
// book data ("mesh", "button" ...) into a page component on the object's scene object.
// The component classes live in a library above the tree and register their makers here
// at start-up (Components::ComponentTypes::RegisterAll).
class ComponentFactory {
public:
    struct TypeInfo {
        std::string_view typeName;   // as in book data
        const char* className;       // full class name, for log lines
    };

    // Adds the component to owner's scene object and returns it.
    using Creator = std::function<Components::BaseComponent*(BaseBehaviour& owner)>;

    // The 20 component type names, in the order of the book format's table.
    static std::span<const TypeInfo> Types();
    // Null for a name outside the table (matched exactly).
    static const TypeInfo* Find(std::string_view typeName);

    // Replaces the maker of a listed type; false (nothing stored) for other names.
    static bool Register(std::string_view typeName, Creator creator);
    static void Unregister(std::string_view typeName);
    static bool IsRegistered(std::string_view typeName);

    // Maker for class T that also sets the owner's nodeMesh when T implements INodeMesh.
    template <class T>
    static bool RegisterClass(std::string_view typeName) {
        return Register(typeName, [](BaseBehaviour& owner) -> Components::BaseComponent* {
            T* c = owner.gameObject()->template AddComponent<T>();
            if constexpr (std::is_base_of_v<INodeMesh, T>) owner.nodeMesh = static_cast<INodeMesh*>(c);
            return c;
        });
    }

    // Makes the component for `typeName` on `owner`. A name outside the table logs the
    // error "Unknown component: " + name; a listed type without a maker logs
    // "Not Implemented: " + its class name. Both give null.
    static Components::BaseComponent* Create(BaseBehaviour& owner, std::string_view typeName);
};

}  // namespace ZozuVeradi
