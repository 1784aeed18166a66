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
// The component classes live in a library above the tree; its one table of kinds (type name,
// class name, maker) is declared and registered here at start-up
// (Components::ComponentTypes::RegisterAll).
class ComponentFactory {
public:
    struct TypeInfo {
        std::string_view typeName;   // as in book data
        const char* className;       // full class name, for log lines
    };

    // Adds the component to owner's scene object and returns it.
    using Creator = std::function<Components::BaseComponent*(BaseBehaviour& owner)>;

    // The declared type names, in declaration order (the 20 of the book format, in the order
    // of its table, once RegisterAll has run). Declaring more invalidates the span and Find's
    // pointers.
    static std::span<const TypeInfo> Types();
    // Adds the names not declared yet, without makers.
    static void Declare(std::span<const TypeInfo> types);
    // Null for a name outside the table (matched exactly).
    static const TypeInfo* Find(std::string_view typeName);

    // Replaces the maker of a declared type; false (nothing stored) for other names.
    static bool Register(std::string_view typeName, Creator creator);
    static void Unregister(std::string_view typeName);
    static bool IsRegistered(std::string_view typeName);

    // The maker of class T: adds it to the owner's object, and makes it the owner's nodeMesh
    // when T implements INodeMesh.
    template <class T>
    static Components::BaseComponent* Add(BaseBehaviour& owner) {
        T* c = owner.gameObject()->template AddComponent<T>();
        // Through a Ref of the class itself: it reaches the object's token without a cast.
        if constexpr (std::is_base_of_v<INodeMesh, T>) owner.nodeMesh = Engine::Ref<T>(c);
        return c;
    }
    template <class T>
    static bool RegisterClass(std::string_view typeName) {
        return Register(typeName, &Add<T>);
    }

    // Makes the component for `typeName` on `owner`. A name outside the table logs the
    // error "Unknown component: " + name; a listed type without a maker logs
    // "Not Implemented: " + its class name. Both give null.
    static Components::BaseComponent* Create(BaseBehaviour& owner, std::string_view typeName);
};

}  // namespace ZozuVeradi
