#include "player/components/BaseComponent.h"

#include "player/tree/Node.h"

namespace ZozuVeradi::Components {

BaseComponent::BaseComponent() = default;
BaseComponent::~BaseComponent() = default;

// A copy belongs to whatever node it is attached to next; the factory or the copying
// code sets `node` again.
BaseComponent::BaseComponent(const BaseComponent& other) : Engine::Behaviour(other) {}

void BaseComponent::Initialize(const MapPtr& data) { (void)data; }

void BaseComponent::Reset() {}

}  // namespace ZozuVeradi::Components
