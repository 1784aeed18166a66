/*
 * Defines the constructor and destructor out of line, both defaulted.
 */
#include "player/components/VideoComponent.h"

namespace ZozuVeradi::Components {

VideoComponent::VideoComponent() = default;
VideoComponent::~VideoComponent() = default;

}  // namespace ZozuVeradi::Components
