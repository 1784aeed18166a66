#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/math/Vector3.h"
#include "foundation/formats/Value.h"

namespace ZozuVeradi {

class INodeMesh;
class Node;
class Player;
class Project;
class Scene;

namespace Components {
class AudioComponent;
class BaseComponent;
class ButtonComponent;
class CameraComponent;
class FrameAnimationComponent;
class KaraokeComponent;
class MaskComponent;
class MazeComponent;
class MeshComponent;
class ParticlesComponent;
class TapZoneComponent;
}  // namespace Components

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

    // Every descendant through `children`, depth first, each before its own children.
    std::vector<BaseBehaviour*> ChildrenEnumerator() const;

    // The rotation in the book's Euler convention (three.js-style degrees, x-y-z order).
    Engine::Vector3 localRotation() const { return _localRotation; }
    void SetLocalRotation(const Engine::Vector3& rotation);

    // Nesting level below the object that made the project (see MAX_DEPTH).
    int depth() const { return depth_; }

    int32_t id = 0;
    Engine::Ref<Player> player;
    Engine::Ref<Project> project;
    Engine::Ref<Scene> scene;
    Engine::Ref<BaseBehaviour> parent;
    std::vector<Engine::Ref<BaseBehaviour>> children;
    // Copies added at run time by actions; destroyed by Reset.
    std::optional<std::vector<Engine::Ref<BaseBehaviour>>> instantiatedChildren;
    Engine::Ref<Components::MeshComponent> meshComponent;
    Engine::Ref<Components::CameraComponent> cameraComponent;
    Engine::Ref<Components::FrameAnimationComponent> frameAnimationComponent;
    Engine::Ref<Components::AudioComponent> audioComponent;
    Engine::Ref<Components::KaraokeComponent> karaokeComponent;
    Engine::Ref<Components::ParticlesComponent> particlesComponent;
    Engine::Ref<Components::TapZoneComponent> tapZoneComponent;
    Engine::Ref<Components::ButtonComponent> buttonComponent;
    Engine::Ref<Components::MazeComponent> mazeComponent;
    Engine::Ref<Components::MaskComponent> maskComponent;
    // Every component the factory made, in creation order.
    std::vector<Engine::Ref<Components::BaseComponent>> components;
    // The object's table, shared with the decoded book tree.
    MapPtr data;
    Engine::Vector3 _localRotation;
    // The mesh component as the tree drives it (set together with meshComponent).
    Engine::Ref<INodeMesh> nodeMesh;

protected:
    // Appends a child node to `children` for every map of the list.
    void CreateNodes(const ListPtr& nodes);

private:
    enum class ChildKind { Node, Scene, Project };
    BaseBehaviour* MakeChild(const MapPtr& h, ChildKind kind);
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
