#pragma once

#include <string>

#include "engine/core/Ref.h"
#include "engine/input/EventInterfaces.h"
#include "engine/math/Vector3.h"
#include "player/components/MeshComponent.h"

namespace Engine {
class BoxCollider;
class Transform;
}  // namespace Engine

namespace ZozuVeradi {
class Node;
}

namespace ZozuVeradi::Components {

class ScrollButtonComponent;

// The role of a scroll mesh ("type" in its data).
enum class ScrollType {
    Scroll = 0,       // "UIScroll": a window onto taller content
    ScrollPanel = 1,  // "UIScrollPanel": the track of a thumb
    ScrollButton = 2, // "UIScrollButton": a plain mesh (the thumb's look)
};

// What a scroll reads from its table beyond the mesh settings.
struct ScrollSettings {
    ScrollType type = ScrollType::Scroll;
    // Window size in world units.
    float width = 0.0f;
    float height = 0.0f;
    // Content height as a multiple of the window height.
    float heightScale = 1.0f;
    // "shader" of the table the look comes from; a scroll window defaults to "ScrollText".
    std::string scrollShader = "ScrollText";

    static ScrollSettings Read(const MapPtr& data, const BaseComponent& owner);
    bool operator==(const ScrollSettings&) const = default;
};

// A mesh with one of three roles. As a scroll window it shows a part of content taller than
// itself: its shader shifts the content by "_Scroll" and clips it to the window, and dragging
// it scrolls with inertia and a rubber band. As a scroll panel it is the track a thumb runs
// along; as a scroll button it only draws.
class ScrollComponent : public ComponentOf<ScrollComponent, ScrollSettings, MeshComponent>,
                        public Engine::IBeginDragHandler,
                        public Engine::IDragHandler,
                        public Engine::IEndDragHandler {
public:
    using Type = ScrollType;

    ScrollComponent();
    ~ScrollComponent() override;

    void Reset() override;
    void Update() override;
    void UpdateVisibility(bool visible, float opacity) override;
    void SetVisible(bool value) override;

    float Width() const { return width; }
    void SetWidth(float value) { width = value; }
    float Height() const { return height; }
    void SetHeight(float value) { height = value; }
    float Progress() const { return progress; }
    void SetProgressValue(float value) { progress = value; }

    // The pointer's screen position taken through the render camera of the node's scene
    // into the local space of the parent of `t`; false (out untouched) when the scene has no
    // camera that renders it.
    static bool PointerToParentSpace(const Node* node, const Engine::Transform* t, const Engine::Vector2& screen,
                                     Engine::Vector3& out);

    // Sets the progress (0 = top, 1 = bottom); a scroll window also moves its content (with
    // the rubber band past either end) and places its thumb.
    void SetProgress(float value);
    // Shows the thumb's track exactly while there is something to scroll.
    void UpdateScrollVisibility();

    // ---- drags ----
    void OnBeginDrag(Engine::PointerEventData& eventData) override;
    void OnDrag(Engine::PointerEventData& eventData) override;
    void OnEndDrag(Engine::PointerEventData& eventData) override;

    // ---- fields ----
    // Never set on a scroll itself; kept for the thumb's symmetry.
    Engine::Ref<ScrollComponent> scrollPanel;
    Engine::Ref<ScrollComponent> parentScroll;
    // Linked by the thumb.
    Engine::Ref<ScrollButtonComponent> scrollButton;
    float progress = 0.0f;
    float minValue = 0.0f;
    float maxValue = 0.0f;
    bool scrolling = false;
    Engine::Vector3 pressPosition;
    float pressProgress = 0.0f;
    float prevProgress = 0.0f;
    float speed = 0.0f;
    // The window's touch box (made on reset of a scroll window).
    Engine::Ref<Engine::BoxCollider> boxCollider;

protected:
    // The window's box is its collider once made; until then the mesh is (its collider mesh
    // is made from the drawn mesh, which is already as tall as the content).
    void CreateCollider() override;
    std::string GetShaderName(const MeshShape& shape) const override;
    void CreateMesh() override;

private:
    void ApplyBoxColliderState();
    // The offset range is 0 for every role but a scroll window with taller content.
    bool CanScroll() const { return minValue != maxValue; }
};

}  // namespace ZozuVeradi::Components
