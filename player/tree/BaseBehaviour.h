#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/BlockPool.h"
#include "engine/core/Ref.h"
#include "engine/math/Vector3.h"
#include "foundation/formats/Value.h"
#include "player/PlayerServices.h"
#include "player/components/BaseComponent.h"

namespace ZozuVeradi {

class INodeMesh;
class Node;
class Player;
class Project;
class Scene;
class BaseBehaviour;

// A node's children: most lists are short, so their buffers come from the block pools.
using BehaviourList = Engine::detail::PooledVector<Engine::Ref<BaseBehaviour>>;

// Base of every object of a loaded book (the project, its scenes and their nodes): a
// behaviour on a scene object of its own, made from one table of the book data and
// linked to the player, the project, its scene and its parent.
class BaseBehaviour : public Engine::Behaviour {
public:
    // Deepest nesting of book objects below the object that makes the project (project 1,
    // scene 2, top-level node 3). Deeper tables are left out with a logged error, so that a
    // hostile book cannot exhaust the stack.
    static constexpr int MAX_DEPTH = 128;

    BaseBehaviour();
    ~BaseBehaviour() override;

    // Puts the object back into the state its data describes.
    virtual void Reset();
    // Builds the components and child nodes described by `data`.
    virtual void Initialize();

    // Makes, links, initialises and registers a child object (Node, Scene or Project) from
    // the table `h`. Null (with a logged error) when `h` is null or nested too deeply.
    template <class T>
    T* CreateChild(const MapPtr& h);

    // The component of class T (or a subclass: Get<MeshComponent>() also finds a button's
    // or a text's mesh) made last by the factory; null when there is none. The last one,
    // because a later component of the same kind takes over from an earlier one.
    template <class T>
    T* Get() const {
        for (auto it = components.rbegin(); it != components.rend(); ++it)
            if (T* found = dynamic_cast<T*>(it->Get())) return found;
        return nullptr;
    }

    // Every descendant through `children`, depth first, each before its own children.
    std::vector<BaseBehaviour*> ChildrenEnumerator() const;

    // The rotation in the book's Euler convention (three.js-style degrees, x-y-z order).
    Engine::Vector3 localRotation() const { return _localRotation; }
    void SetLocalRotation(const Engine::Vector3& rotation);

    // The services the object's components and actions get when they are made.
    SharedBookContext Context() const { return ContextOf(player.Get(), scene.Get()); }
    // Those of a player (null: none) for a scene (null: no tween scope).
    static SharedBookContext ContextOf(Player* player, Scene* scene);

    // Nesting level below the object that made the project (see MAX_DEPTH).
    int depth() const { return depth_; }

    int32_t id = 0;
    Engine::Ref<Player> player;
    Engine::Ref<Project> project;
    Engine::Ref<Scene> scene;
    Engine::Ref<BaseBehaviour> parent;
    BehaviourList children;
    // Copies added at run time by actions; destroyed by Reset.
    std::optional<std::vector<Engine::Ref<BaseBehaviour>>> instantiatedChildren;
    // Every component the factory made, in creation order.
    Engine::detail::PooledVector<Engine::Ref<Components::BaseComponent>> components;
    // The object's table, shared with the decoded book tree.
    MapPtr data;
    Engine::Vector3 _localRotation;
    // The mesh component as the tree drives it, kept apart from `components` because the
    // visibility and render-order walks reach it for every node.
    Engine::Ref<INodeMesh> nodeMesh;

protected:
    // Appends a child node to `children` for every map of the list.
    void CreateNodes(const ListPtr& nodes);

private:
    enum class ChildKind { Node, Scene, Project };
    BaseBehaviour* MakeChild(MapPtr h, ChildKind kind);
    void CreateComponents(const MapPtr& table);

    int depth_ = 0;
};

template <>
Node* BaseBehaviour::CreateChild<Node>(const MapPtr& h);
template <>
Scene* BaseBehaviour::CreateChild<Scene>(const MapPtr& h);
template <>
Project* BaseBehaviour::CreateChild<Project>(const MapPtr& h);

}  // namespace ZozuVeradi
