#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/CloneMap.h"
#include "engine/core/Object.h"
#include "engine/core/Ref.h"

namespace Engine {

class Behaviour;
class GameObject;
class Transform;

enum class SendMessageOptions { RequireReceiver, DontRequireReceiver };

// Copying rule for Instantiate: every concrete component class that may be copied puts
// ENGINE_CLONEABLE(ClassName) in its public section, which copies it through its copy
// constructor (so copy constructors must copy the fields that matter and nothing that ties
// the original to its object). Fields that refer into the copied hierarchy are redirected in
// RemapReferences. A class without a Clone is left out of copies with a logged error.
#define ENGINE_CLONEABLE(Class)                                                  \
    std::unique_ptr<::Engine::Component> Clone() const override {                \
        return std::make_unique<Class>(*this);                                   \
    }

// Something attached to a game object. The object owns its components.
class Component : public Object {
public:
    ~Component() override;

    // Components are made and destroyed by the thousand when a book loads; their blocks come
    // from per-size pools (engine/core/BlockPool.h). Over-aligned classes use the heap.
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size) noexcept;
    static void* operator new(std::size_t size, std::align_val_t align) { return ::operator new(size, align); }
    static void operator delete(void* p, std::size_t, std::align_val_t align) noexcept {
        ::operator delete(p, align);
    }

    GameObject* gameObject() const { return gameObject_; }
    Transform* transform() const;

    // A component's name is its game object's name.
    const std::string& name() const override;
    void SetName(std::string name) override;
    const std::string& tag() const;
    bool CompareTag(std::string_view tag) const;

    // The game object's lookups (T* or std::vector<T*>). They are defined in
    // engine/core/GameObject.h, which a file using them includes: the deduced return types
    // make a use without the definitions a compile error.
    template <class T> auto GetComponent() const;
    template <class T> auto GetComponents() const;
    template <class T> auto GetComponentInChildren(bool includeInactive = false) const;
    template <class T> auto GetComponentsInChildren(bool includeInactive = false) const;
    template <class T> auto GetComponentInParent(bool includeInactive = false) const;
    template <class T> auto GetComponentsInParent(bool includeInactive = false) const;

    bool SendMessage(std::string_view method, const std::string& argument = {},
                     SendMessageOptions options = SendMessageOptions::RequireReceiver) const;

    // A new component of the same dynamic type with the same settings, not yet attached.
    // See ENGINE_CLONEABLE. The default returns null (not copyable).
    virtual std::unique_ptr<Component> Clone() const;
    // Called on every copy after Instantiate has copied a whole hierarchy.
    virtual void RemapReferences(const CloneMap& map) { (void)map; }

    // The parent of this object or of one of its ancestors changed.
    virtual void OnTransformParentChanged() {}
    // A child was added to or removed from this object's transform.
    virtual void OnTransformChildrenChanged() {}

protected:
    Component() = default;
    Component(const Component& other) : Object(other) {}

private:
    friend class Behaviour;
    friend class GameObject;
    friend class World;
    GameObject* gameObject_ = nullptr;
    // Set by Behaviour's constructors, so the frame loop finds behaviours without a cast.
    Behaviour* behaviour_ = nullptr;
    bool destroying_ = false;
};

}  // namespace Engine
