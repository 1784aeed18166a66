#pragma once
// One page thumbnail of a pages panel: the page picture inside a button frame, lit while its
// page is the current one, hit by its scene's touch raycaster, and turning to its page on a
// short tap that hardly moved.

#include <cstdint>
#include <memory>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/input/EventInterfaces.h"
#include "engine/math/Vector2.h"
#include "player/IPhysicsRaycastable.h"

namespace Engine {
class Material;
class Mesh;
class MeshRenderer;
class Texture;
}  // namespace Engine

namespace ZozuVeradi {

class Node;
class Scene;

namespace Components {
class PagesPanelComponent;
}

class PagesPanelItem : public Engine::Behaviour,
                       public IPhysicsRaycastable,
                       public Engine::IPointerDownHandler,
                       public Engine::IPointerUpHandler,
                       public Engine::IPointerEnterHandler,
                       public Engine::IPointerExitHandler,
                       public Engine::IPointerClickHandler,
                       public Engine::IBeginDragHandler {
public:
    // A tap turns the page only within this distance (pixels) and time (real seconds).
    static constexpr float kTapDistance = 10.0f;
    static constexpr float kTapTime = 0.25f;

    PagesPanelItem() = default;
    ~PagesPanelItem() override = default;

    // Builds the quad, its material, renderer and collider; after node, panelComponent and
    // sceneId are set.
    void Initialize(float width, float height);

    bool Active() const { return active; }
    void SetActive(bool value);
    void SetImageTexture(std::shared_ptr<Engine::Texture> texture);
    void SetButtonTexture(std::shared_ptr<Engine::Texture> texture);
    void SetRenderSortingOrder(int32_t renderSortingOrder);

    Scene* GetScene() const override;
    // One above the panel's, so that a thumbnail is hit before its panel.
    int32_t GetSortingOrder() const override;

    void OnPointerDown(Engine::PointerEventData& eventData) override;
    void OnPointerUp(Engine::PointerEventData& eventData) override;
    void OnPointerEnter(Engine::PointerEventData& eventData) override;
    void OnPointerExit(Engine::PointerEventData& eventData) override;
    void OnPointerClick(Engine::PointerEventData& eventData) override;
    void OnBeginDrag(Engine::PointerEventData& eventData) override;

    void Update() override;
    void OnDestroy() override;

    Engine::Ref<Node> node;
    int32_t sceneId = 0;
    Engine::Ref<Components::PagesPanelComponent> panelComponent;
    std::shared_ptr<Engine::Material> material;
    std::shared_ptr<Engine::Mesh> mesh;
    Engine::Ref<Engine::MeshRenderer> meshRenderer;

private:
    bool active = false;
    float pressTime = 0.0f;
    Engine::Vector2 pressPosition;
};

}  // namespace ZozuVeradi
