/*
 * Places a copy of a ready-made object under the node while the component is enabled. Both Prepare
 * and OnEnable lead to Place, because either may come first; whichever finds the path and an
 * active component makes the copy, and the other then does nothing. OnDisable undoes all of it, so
 * the next enable starts afresh.
 */
#include "player/components/EngineObjectComponent.h"

#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "player/EngineObjectRegistry.h"
#include "player/RenderOrderManager.h"
#include "player/tree/BookData.h"
#include "player/tree/EngineObject.h"

namespace ZozuVeradi::Components {

EngineObjectSettings EngineObjectSettings::Read(const MapPtr& data, const BaseComponent&) {
    EngineObjectSettings s;
    s.path = BookData::String(data, "path");
    return s;
}

EngineObjectComponent::EngineObjectComponent() = default;
EngineObjectComponent::~EngineObjectComponent() = default;

void EngineObjectComponent::CreateMesh() {}

void EngineObjectComponent::CreateRenderer() {}

void EngineObjectComponent::Prepare() {
    MeshComponent::Prepare();
    // Made on a page that already shows: the enable came before the node and the settings.
    if (!isActiveAndEnabled()) return;
    auto* orders = dynamic_cast<RenderOrderManager*>(context->renderOrder.Get());
    // OnEnable may already have registered this component, so the check prevents a second entry.
    if (node && orders && !orders->IsRegistered(this)) orders->Register(this);
    Place();
}

void EngineObjectComponent::OnEnable() {
    MeshComponent::OnEnable();
    Place();
}

void EngineObjectComponent::Place() {
    if (!objectTemplate && !path.empty())
        objectTemplate = EngineObjectRegistry::Load(std::string(EngineObjectRegistry::kFolder) + path);
    // Ends here for an empty path, a failed load or a copy already in place.
    if (!objectTemplate || instance) return;
    Engine::GameObject* copy = objectTemplate->Instantiate(transform());
    if (!copy) return;
    Engine::Transform* t = copy->transform();
    // Keeps the local values rather than the world placement; they are reset just below anyway.
    if (t->parent() != transform()) t->SetParent(transform(), false);
    t->SetLocalPosition({0.0f, 0.0f, 0.0f});
    t->SetLocalScale({1.0f, 1.0f, 1.0f});
    t->SetLocalEulerAngles({0.0f, 0.0f, 0.0f});
    // Drawn by the camera of the node's scene, whatever layer the template was built on.
    std::vector<Engine::GameObject*> stack{copy};
    // Walks the copy and all its descendants with an explicit stack instead of recursion.
    while (!stack.empty()) {
        Engine::GameObject* g = stack.back();
        stack.pop_back();
        g->SetLayer(gameObject()->layer());
        for (Engine::Transform* child : g->transform()->children()) stack.push_back(child->gameObject());
    }
    instance = copy;
    engineObject = copy->GetComponent<EngineObject>();
}

void EngineObjectComponent::OnDisable() {
    MeshComponent::OnDisable();
    if (Engine::GameObject* copy = instance.Get()) {
        // Off at once, gone at the end of the frame: not drawn again in this one.
        copy->SetActive(false);
        Engine::Destroy(copy);
    }
    instance = nullptr;
    engineObject = nullptr;
    // Must come before UnloadUnused, or this component's own hold would still count the template
    // as used.
    objectTemplate.reset();
    EngineObjectRegistry::UnloadUnused();
}

// The counter is passed by reference, so the orders the marker takes are skipped by whatever is
// sorted next.
void EngineObjectComponent::SetRenderOrder(int32_t& renderOrder) {
    if (EngineObject* marker = engineObject.Get()) marker->SetRenderOrder(renderOrder);
}

}  // namespace ZozuVeradi::Components
