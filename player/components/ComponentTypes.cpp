#include "player/components/ComponentTypes.h"

#include <string>

#include "engine/core/GameObject.h"
#include "player/tree/ComponentFactory.h"
#include "player/PhysicsRaycaster2D.h"
#include "player/PlayerServices.h"
#include "player/tree/Project.h"
#include "player/components/AudioComponent.h"
#include "player/components/ButtonComponent.h"
#include "player/components/CameraComponent.h"
#include "player/components/KaraokeComponent.h"
#include "player/components/MeshComponent.h"
#include "player/components/PlaceholderComponent.h"
#include "player/components/TapZoneComponent.h"
#include "player/components/UITextComponent.h"

namespace ZozuVeradi::Components {

void ComponentTypes::RegisterAll() {
    if (!ComponentFactory::IsRegistered("mesh"))
        ComponentFactory::RegisterClass<MeshComponent>("mesh");
    if (!ComponentFactory::IsRegistered("ui_text"))
        ComponentFactory::RegisterClass<UITextComponent>("ui_text");
    if (!Misc::PhysicsRaycaster2D::collapseExpandedTexts) {
        Misc::PhysicsRaycaster2D::collapseExpandedTexts = [](Project* project) {
            Engine::GameObject* root = project ? project->gameObject() : nullptr;
            if (!root) return;
            for (UITextComponent* text : root->GetComponentsInChildren<UITextComponent>(false))
                if (text->isActiveAndEnabled()) text->SetIsExpanded(false);
        };
    }
    if (!ComponentFactory::IsRegistered("camera"))
        ComponentFactory::RegisterClass<CameraComponent>("camera");
    if (!ComponentFactory::IsRegistered("audio"))
        ComponentFactory::RegisterClass<AudioComponent>("audio");
    if (!ComponentFactory::IsRegistered("karaoke"))
        ComponentFactory::RegisterClass<KaraokeComponent>("karaoke");
    if (!ComponentFactory::IsRegistered("button"))
        ComponentFactory::RegisterClass<ButtonComponent>("button");
    if (!ComponentFactory::IsRegistered("tapzone"))
        ComponentFactory::RegisterClass<TapZoneComponent>("tapzone");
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
