/*
 * Builds game objects, walks the tree they form and searches or copies through it. New objects and
 * copies are handed to a World, which takes them over and places them under a parent, while the
 * component list is kept here. Downward walks go through ForEachInChildren and upward ones through
 * ForEachInParents; the name and tag searches are callbacks run by the static ForEach over each
 * root of the current world. A callback returns false to end its walk.
 */
#include "engine/core/GameObject.h"

#include "engine/core/BlockPool.h"
#include "engine/core/Log.h"
#include "engine/core/Messages.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"

namespace Engine {

GameObject::GameObject(std::string name, std::unique_ptr<Transform> transform) : Object(std::move(name)) {
    // Taken before the move below empties `transform`. The list then owns it at index 0, and this
    // pointer only borrows it.
    transform_ = transform.get();
    transform_->gameObject_ = this;
    // Room for the transform and the few components most objects get, so adding them does
    // not regrow the list one by one.
    components_.reserve(kReservedComponents);
    components_.push_back(std::move(transform));
}

// Pool blocks are meant for exactly one GameObject. The sized delete repeats this test, so a block
// goes back to the allocator it came from.
void* GameObject::operator new(std::size_t size) {
    return size == sizeof(GameObject) ? detail::PoolFor<GameObject>::Allocate() : ::operator new(size);
}

void GameObject::operator delete(void* p, std::size_t size) noexcept {
    if (size == sizeof(GameObject)) detail::PoolFor<GameObject>::Free(p);
    else ::operator delete(p);
}

// Popping from the back destroys components in reverse order of attachment and stops at index 0,
// where the constructor put the transform.
GameObject::~GameObject() {
    // Components go before the transform they may still look at.
    while (components_.size() > 1) components_.pop_back();
    components_.clear();
}

GameObject* GameObject::CreateWith(std::string name, std::unique_ptr<Transform> transform, Transform* parent) {
    // The constructor is private, so make_unique cannot reach it.
    std::unique_ptr<GameObject> go(new GameObject(std::move(name), std::move(transform)));
    return World::Current().Adopt(std::move(go), parent);
}

void GameObject::SetLayer(int layer) {
    if (layer < 0 || layer > 31) {
        Log::Error("A game object's layer must be in the range 0..31, not " + std::to_string(layer));
        return;
    }
    layer_ = layer;
}

// Walks up to the root, and one ancestor that is switched off, being built or being destroyed is
// enough for false. An object with activeSelf_ true under a disabled parent is therefore inactive.
bool GameObject::activeInHierarchy() const {
    for (const Transform* t = transform_; t; t = t->parent()) {
        const GameObject* go = t->gameObject();
        if (!go->activeSelf_ || go->constructing_ || go->destroying_) return false;
    }
    return true;
}

void GameObject::SetActive(bool value) { world_->SetActive(this, value); }

Component* GameObject::Attach(std::unique_ptr<Component> c) {
    // The back pointer and the list entry are both set before the world is told, so ComponentAdded
    // sees a fully attached component.
    c->gameObject_ = this;
    Component* raw = c.get();
    components_.push_back(std::move(c));
    world_->ComponentAdded(raw);
    return raw;
}

void GameObject::ForEachInChildren(const std::function<bool(GameObject*)>& fn, bool includeInactive) const {
    // The full check up the ancestors is needed only for the start; below it each child's own flag
    // is enough, because its parent was already let through.
    if (!includeInactive && !activeInHierarchy()) return;
    // Depth first, self first; an explicit stack keeps deep trees off the call stack.
    std::vector<const GameObject*> stack{this};
    while (!stack.empty()) {
        const GameObject* go = stack.back();
        stack.pop_back();
        if (!fn(const_cast<GameObject*>(go))) return;
        // Read after fn has returned, so children that fn adds to this object are visited too.
        const auto& kids = go->transform_->children();
        // Pushed last to first because the stack reverses them: for children A, B the stack gets B
        // then A, and A's whole subtree is visited before B.
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
            const GameObject* child = (*it)->gameObject();
            if (includeInactive || child->activeSelf_) stack.push_back(child);
        }
    }
}

void GameObject::ForEachInParents(const std::function<bool(GameObject*)>& fn, bool includeInactive) const {
    for (const Transform* t = transform_; t; t = t->parent()) {
        GameObject* go = t->gameObject();
        // An inactive object is skipped without ending the walk, since an ancestor further up may
        // still be active.
        if (!includeInactive && !go->activeInHierarchy()) continue;
        if (!fn(go)) return;
    }
}

void GameObject::ForEach(const std::function<bool(GameObject*)>& fn, bool includeInactive) {
    // A copy of the list, so a callback that creates root objects does not disturb this loop.
    std::vector<GameObject*> roots = World::Current().roots();
    // A false from the inner callback ends the walk of one root only; this flag carries the stop
    // on to the remaining roots.
    bool stop = false;
    for (GameObject* root : roots) {
        root->ForEachInChildren([&](GameObject* go) {
            if (!fn(go)) stop = true;
            return !stop;
        }, includeInactive);
        if (stop) return;
    }
}

bool GameObject::SendMessage(std::string_view method, const std::string& argument, SendMessageOptions options) const {
    return Messages::Send(this, method, argument, options);
}

GameObject* GameObject::Find(std::string_view nameOrPath) {
    if (nameOrPath.find('/') != std::string_view::npos) {
        std::string_view path = nameOrPath;
        while (!path.empty() && path.front() == '/') path.remove_prefix(1);
        // "/a/b/c" gives the root name "a" and the rest "b/c". "/a" has no rest and can match only
        // a root, while a plain "a" is searched for at any depth.
        std::size_t slash = path.find('/');
        std::string_view rootName = path.substr(0, slash);
        std::string_view rest = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        for (GameObject* root : World::Current().roots()) {
            if (!root->activeInHierarchy() || root->name() != rootName) continue;
            if (rest.empty()) return root;
            Transform* t = root->transform()->Find(rest);
            // When the path fails under this root, the loop goes on, as another root may have the
            // same name.
            if (t && t->gameObject()->activeInHierarchy()) return t->gameObject();
        }
        return nullptr;
    }
    GameObject* found = nullptr;
    ForEach([&](GameObject* go) {
        if (go->name() == nameOrPath) found = go;
        return found == nullptr;
    }, false);
    return found;
}

GameObject* GameObject::FindWithTag(std::string_view tag) {
    GameObject* found = nullptr;
    ForEach([&](GameObject* go) {
        if (go->tag_ == tag) found = go;
        return found == nullptr;
    }, false);
    return found;
}

std::vector<GameObject*> GameObject::FindGameObjectsWithTag(std::string_view tag) {
    std::vector<GameObject*> out;
    ForEach([&](GameObject* go) {
        if (go->tag_ == tag) out.push_back(go);
        return true;
    }, false);
    return out;
}

GameObject* Instantiate(const GameObject* original, Transform* parent, bool instantiateInWorldSpace) {
    // Without an original there is no world to ask, so the current one receives the null.
    if (!original) return World::Current().Copy(nullptr, parent, false);
    return original->world().Copy(original, parent, instantiateInWorldSpace);
}

GameObject* Instantiate(const GameObject* original, const Vector3& position, const Quaternion& rotation,
                        Transform* parent) {
    std::pair<Vector3, Quaternion> placement{position, rotation};
    World& w = original ? original->world() : World::Current();
    return w.Copy(original, parent, false, nullptr, &placement);
}

Component* InstantiateComponent(const Component* original, Transform* parent, bool instantiateInWorldSpace) {
    if (!original || !original->gameObject()) {
        Log::Error("Instantiate: the component to copy is null or not attached");
        return nullptr;
    }
    // Copy works on the whole object and records in the map which copy belongs to which original,
    // which is how the matching component is found afterwards.
    CloneMap map;
    GameObject* copy = original->gameObject()->world().Copy(original->gameObject(), parent, instantiateInWorldSpace, &map);
    if (!copy) return nullptr;
    return dynamic_cast<Component*>(map.Find(original));
}

}  // namespace Engine
