#include "player/components/ComponentTypes.h"

#include <string>

#include "engine/core/GameObject.h"
#include "player/ComponentFactory.h"
#include "player/PlayerServices.h"
#include "player/components/CameraComponent.h"
#include "player/components/MeshComponent.h"
#include "player/components/PlaceholderComponent.h"

namespace ZozuVeradi::Components {

void ComponentTypes::RegisterAll() {
    if (!ComponentFactory::IsRegistered("mesh"))
        ComponentFactory::RegisterClass<MeshComponent, &BaseBehaviour::meshComponent>("mesh");
    if (!ComponentFactory::IsRegistered("camera"))
        ComponentFactory::RegisterClass<CameraComponent, &BaseBehaviour::cameraComponent>("camera");
    if (!PlayerHooks::clearMeshCache) PlayerHooks::clearMeshCache = [] { MeshComponent::ClearCache(); };
    for (const ComponentFactory::TypeInfo& type : ComponentFactory::Types()) {
        if (ComponentFactory::IsRegistered(type.typeName)) continue;
        std::string className = type.className;
        ComponentFactory::Register(type.typeName, [className](BaseBehaviour& owner) -> BaseComponent* {
            return owner.gameObject()->AddComponent<PlaceholderComponent>(className);
        });
    }
}

}  // namespace ZozuVeradi::Components
