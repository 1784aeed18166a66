#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/BlockPool.h"
#include "engine/core/Component.h"
#include "engine/core/EngineScene.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector3.h"

namespace Engine {

class Transform;
class World;

// A scene object: name, layer (0..31), tag, active flag, one Transform and components.
// Game objects are owned by the world (roots) and by their parents (children); hold
// Ref<GameObject> to keep track of one. Create them with GameObject::Create.
class GameObject final : public Object {
public:
    // A new active root object in the active engine scene (or the scene being built), or a
    // child of `parent` (keeping local values zero). TTransform may be a Transform subclass.
    template <class TTransform = Transform>
    static GameObject* Create(std::string name = "New Game Object", Transform* parent = nullptr);

    ~GameObject() override;

    // Made and destroyed by the thousand when a book loads; the blocks come from a pool.
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size) noexcept;

    Transform* transform() const { return transform_; }
    GameObject* gameObject() { return this; }

    int layer() const { return layer_; }
    // Values outside 0..31 are refused with an error.
    void SetLayer(int layer);
    const std::string& tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return tag_ == tag; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const;
    // Calls OnEnable/OnDisable (and a first Awake) on every behaviour whose state changes.
    void SetActive(bool value);

    EngineScene scene() const { return EngineScene(sceneHandle_); }
    // The world that owns this object.
    World& world() const { return *world_; }

    template <class T, class... Args>
    T* AddComponent(Args&&... args);
    template <class T> T* GetComponent() const;
    template <class T> std::vector<T*> GetComponents() const;
    // This object and then its descendants, depth first; inactive ones only when asked.
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    // This object and then its ancestors.
    template <class T> T* GetComponentInParent(bool includeInactive = false) const;
    template <class T> std::vector<T*> GetComponentsInParent(bool includeInactive = false) const;

    std::size_t componentCount() const { return components_.size(); }
    Component* componentAt(std::size_t i) const { return components_[i].get(); }

    // Named message to every behaviour of this object that registered the method
    // (engine/core/Messages.h). Not delivered to an inactive object.
    bool SendMessage(std::string_view method, const std::string& argument = {},
                     SendMessageOptions options = SendMessageOptions::RequireReceiver) const;

    // First active object with this name (or path "a/b/c" from a root), else null.
    static GameObject* Find(std::string_view nameOrPath);
    static GameObject* FindWithTag(std::string_view tag);
    static std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag);

    // Calls fn for every game object in the world, roots in order, each followed by its
    // descendants; inactive subtrees only with includeInactive. fn returns false to stop.
    static void ForEach(const std::function<bool(GameObject*)>& fn, bool includeInactive);

    template <class T> static T* FindObjectOfType(bool includeInactive = false);
    template <class T> static std::vector<T*> FindObjectsOfType(bool includeInactive = false);

private:
    friend class World;
    friend class Transform;
    GameObject(std::string name, std::unique_ptr<Transform> transform);
    static GameObject* CreateWith(std::string name, std::unique_ptr<Transform> transform, Transform* parent);
    Component* Attach(std::unique_ptr<Component> c);
    void ForEachInChildren(const std::function<bool(GameObject*)>& fn, bool includeInactive) const;
    void ForEachInParents(const std::function<bool(GameObject*)>& fn, bool includeInactive) const;

    // The list comes from the block pools, with room from the start for the transform and the
    // few components most objects get: a page picture's object holds five (transform, node,
    // mesh component, renderer, filter).
    static constexpr std::size_t kReservedComponents = 6;
    detail::PooledVector<std::unique_ptr<Component>> components_;
    World* world_ = nullptr;
    // Where the world keeps this object (World::objects_); -1 while not owned by one.
    std::ptrdiff_t worldSlot_ = -1;
    Transform* transform_ = nullptr;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    int sceneHandle_ = 0;
    bool activeSelf_ = true;
    bool constructing_ = false;
    bool destroying_ = false;
};

// Copies an object with its children and components (see ENGINE_CLONEABLE). The copy's name
// is the original's + "(Clone)". With a parent, instantiateInWorldSpace keeps the original's
// world placement, else its local values are kept under the new parent.
GameObject* Instantiate(const GameObject* original, Transform* parent = nullptr, bool instantiateInWorldSpace = false);
GameObject* Instantiate(const GameObject* original, const Vector3& position, const Quaternion& rotation,
                        Transform* parent = nullptr);
Component* InstantiateComponent(const Component* original, Transform* parent, bool instantiateInWorldSpace);

// Copies the component's object and returns the matching component of the copy.
template <class T>
    requires std::is_base_of_v<Component, T>
T* Instantiate(const T* original, Transform* parent = nullptr, bool instantiateInWorldSpace = false) {
    return dynamic_cast<T*>(InstantiateComponent(original, parent, instantiateInWorldSpace));
}

template <class T>
T* FindObjectOfType(bool includeInactive = false) { return GameObject::FindObjectOfType<T>(includeInactive); }
template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive = false) { return GameObject::FindObjectsOfType<T>(includeInactive); }

// ---- templates ----

template <class TTransform>
GameObject* GameObject::Create(std::string name, Transform* parent) {
    static_assert(std::is_base_of_v<Transform, TTransform>, "Create<T>: T must be a Transform");
    return CreateWith(std::move(name), std::make_unique<TTransform>(), parent);
}

template <class T, class... Args>
T* GameObject::AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>, "AddComponent<T>: T must be a Component");
    static_assert(!std::is_base_of_v<Transform, T>, "a game object has exactly one Transform");
    return static_cast<T*>(Attach(std::make_unique<T>(std::forward<Args>(args)...)));
}

template <class T>
T* GameObject::GetComponent() const {
    for (const auto& c : components_)
        if (T* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponents() const {
    std::vector<T*> out;
    for (const auto& c : components_)
        if (T* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    T* found = nullptr;
    ForEachInChildren([&](GameObject* go) {
        found = go->GetComponent<T>();
        return found == nullptr;
    }, includeInactive);
    return found;
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    ForEachInChildren([&](GameObject* go) {
        for (const auto& c : go->components_)
            if (T* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return true;
    }, includeInactive);
    return out;
}

template <class T>
T* GameObject::FindObjectOfType(bool includeInactive) {
    T* found = nullptr;
    ForEach([&](GameObject* go) {
        found = go->GetComponent<T>();
        return found == nullptr;
    }, includeInactive);
    return found;
}

template <class T>
std::vector<T*> GameObject::FindObjectsOfType(bool includeInactive) {
    std::vector<T*> out;
    ForEach([&](GameObject* go) {
        for (const auto& c : go->components_)
            if (T* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return true;
    }, includeInactive);
    return out;
}

template <class T> auto Component::GetComponent() const { return gameObject_ ? gameObject_->GetComponent<T>() : nullptr; }
template <class T> auto Component::GetComponents() const {
    return gameObject_ ? gameObject_->GetComponents<T>() : std::vector<T*>{};
}
template <class T> auto Component::GetComponentInChildren(bool includeInactive) const {
    return gameObject_ ? gameObject_->GetComponentInChildren<T>(includeInactive) : nullptr;
}
template <class T> auto Component::GetComponentsInChildren(bool includeInactive) const {
    return gameObject_ ? gameObject_->GetComponentsInChildren<T>(includeInactive) : std::vector<T*>{};
}
template <class T> auto Component::GetComponentInParent(bool includeInactive) const {
    return gameObject_ ? gameObject_->GetComponentInParent<T>(includeInactive) : nullptr;
}
template <class T> auto Component::GetComponentsInParent(bool includeInactive) const {
    return gameObject_ ? gameObject_->GetComponentsInParent<T>(includeInactive) : std::vector<T*>{};
}

template <class T>
T* GameObject::GetComponentInParent(bool includeInactive) const {
    T* found = nullptr;
    ForEachInParents([&](GameObject* go) {
        found = go->GetComponent<T>();
        return found == nullptr;
    }, includeInactive);
    return found;
}

template <class T>
std::vector<T*> GameObject::GetComponentsInParent(bool includeInactive) const {
    std::vector<T*> out;
    ForEachInParents([&](GameObject* go) {
        for (const auto& c : go->components_)
            if (T* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return true;
    }, includeInactive);
    return out;
}

}  // namespace Engine

#include "engine/core/Transform.h"
