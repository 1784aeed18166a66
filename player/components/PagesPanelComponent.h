#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/input/EventInterfaces.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "player/components/MeshComponent.h"

namespace Engine {
class Camera;
class Texture2D;
class Transform;
}  // namespace Engine

namespace ZozuVeradi {
class PagesPanelItem;
class Scene;
}  // namespace ZozuVeradi

namespace ZozuVeradi::Components {

// What a pages panel reads from its table.
struct PagesPanelSettings {
    // "image": the button frame drawn around every thumbnail.
    std::optional<std::string> image;
    bool anchored = false;
    Engine::Vector2 size;
    // "step" as written: the gap between thumbnails; its larger component picks the axis.
    Engine::Vector2 gap;

    static PagesPanelSettings Read(const MapPtr& data, const BaseComponent& owner);
    bool operator==(const PagesPanelSettings&) const = default;
};

// A scrollable strip of page thumbnails, one per page scene that has a thumbnail, in a row or
// a column, with the current page lit. Dragging scrolls it with half-strength overshoot at the
// ends and coasting after release; pages left out of the current reading mode are hidden and
// the others close up. It draws nothing itself; its collider is a box around the strip.
class PagesPanelComponent : public ComponentOf<PagesPanelComponent, PagesPanelSettings, MeshComponent>,
                            public Engine::IBeginDragHandler,
                            public Engine::IDragHandler,
                            public Engine::IEndDragHandler,
                            public Engine::IPointerClickHandler {
public:
    static constexpr float kReferenceAspect = 1.7777778f;
    static constexpr float kSpeedDecay = 0.8f;
    static constexpr float kEasing = 8.0f;

    PagesPanelComponent();
    ~PagesPanelComponent() override;

    void Reset() override;
    int32_t RendererSortingOrder() const override;
    void SetRendererSortingOrder(int32_t value) override;

    void OnBeginDrag(Engine::PointerEventData& eventData) override;
    void OnDrag(Engine::PointerEventData& eventData) override;
    void OnEndDrag(Engine::PointerEventData& eventData) override;
    void OnPointerClick(Engine::PointerEventData& eventData) override;

    void OnEnable() override;
    void Update() override;
    void OnDestroy() override;

    // How many thumbnails the last layout showed.
    int ShownCount() const { return shownCount_; }

    bool updateRequired = false;
    Engine::Vector2 step;
    Engine::Vector2 start;
    bool horizontal = false;
    std::vector<Engine::Ref<PagesPanelItem>> items;
    Engine::Ref<Engine::Transform> scroller;
    Engine::Ref<Scene> currentScene;
    Engine::Vector3 pressPosition;
    Engine::Vector3 startPosition;
    Engine::Vector3 scrollTargetPosition;
    Engine::Vector3 speed;
    Engine::Rect scrollArea;
    bool scrolling = false;

protected:
    void Prepare() override;
    void CreateMesh() override {}
    void CreateRenderer() override {}
    void CreateCollider() override;

private:
    void CreateThumbnail(int index, int32_t sceneId);
    void Layout();
    void Scroll();
    Engine::Camera* SceneCamera() const;
    // A screen point on the panel's plane, in the panel's local space.
    Engine::Vector3 ToLocal(Engine::Camera* camera, const Engine::Vector3& screenOrViewport, bool viewport) const;
    float Clamp(float v, float extent) const;

    std::shared_ptr<Engine::Texture2D> buttonTexture_;
    Engine::Vector3 colliderSize_;
    int shownCount_ = 0;
};

}  // namespace ZozuVeradi::Components
