#include "player/components/PlaceholderComponent.h"

#include <utility>

#include "engine/core/Log.h"

namespace ZozuVeradi::Components {

PlaceholderComponent::PlaceholderComponent(std::string className) : className_(std::move(className)) {}

PlaceholderComponent::PlaceholderComponent(const PlaceholderComponent& other)
    : BaseComponent(other), className_(other.className_) {}

void PlaceholderComponent::Initialize(const MapPtr& data) {
    (void)data;
    Engine::Log::Error("Not Implemented: " + className_);
}

}  // namespace ZozuVeradi::Components
