#pragma once

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "foundation/formats/Value.h"
#include "player/PlayerServices.h"

namespace ZozuVeradi {
class Node;
}

namespace ZozuVeradi::Components {

// Base of every page component: a behaviour on a node's scene object, made by the
// component factory from one entry of the node's "components" table.
class BaseComponent : public Engine::Behaviour {
public:
    BaseComponent();
    ~BaseComponent() override;

    // Called once by the factory after `node` is set; data is null when the entry's value
    // is not a table.
    virtual void Initialize(const MapPtr& data);
    // Called when the node is reset, after its transform is restored from its data.
    virtual void Reset();

    // The node that owns the component; null for a scene's own components.
    Engine::Ref<Node> node;
    // The player's services, set by the factory before Initialize.
    BookContext context;

protected:
    BaseComponent(const BaseComponent& other);
};

}  // namespace ZozuVeradi::Components
