#pragma once
// A HUD panel that slides between a closed and an open position: a tap toggles it, a drag moves
// it along the line between the two and releases it to the nearer end, and linked panels follow
// its progress.

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/input/EventInterfaces.h"
#include "engine/math/Vector3.h"
#include "player/hud/HUDPanel.h"

namespace Engine {
class Transform;
}

namespace ZozuVeradi::Misc {

class PanelMovement : public HUDPanel,
                      public Engine::IPointerDownHandler,
                      public Engine::IPointerUpHandler,
                      public Engine::IPointerClickHandler,
                      public Engine::IBeginDragHandler,
                      public Engine::IDragHandler,
                      public Engine::IEndDragHandler {
public:
    static constexpr float kSlideTime = 0.5f;

    PanelMovement() = default;
    // The resolved links are not copied: the copy resolves its own.
    PanelMovement(const PanelMovement& other)
        : HUDPanel(other),
          openPosition(other.openPosition),
          closedPosition(other.closedPosition),
          linkedPanelIds(other.linkedPanelIds) {}
    ENGINE_CLONEABLE(PanelMovement)

    void Show() override;
    void Hide() override;
    void Toggle();
    void SetProgress(float progress) override;
    void UpdateLinkedPanels();

    void OnPointerDown(Engine::PointerEventData& eventData) override;
    void OnPointerUp(Engine::PointerEventData& eventData) override;
    void OnPointerClick(Engine::PointerEventData& eventData) override;
    void OnBeginDrag(Engine::PointerEventData& eventData) override;
    void OnDrag(Engine::PointerEventData& eventData) override;
    void OnEndDrag(Engine::PointerEventData& eventData) override;

    void OnEnable() override;

    // Open or opening (the last target).
    bool IsVisible() const { return visible; }
    bool Movable() const { return !(openPosition == closedPosition); }

    Engine::Vector3 openPosition;
    Engine::Vector3 closedPosition;
    std::optional<std::vector<int32_t>> linkedPanelIds;

private:
    static bool Cascading(const HUDPanel* panel);
    void ShowPanel();
    void HidePanel();
    void SlideTo(const Engine::Vector3& target);
    Engine::Transform* PanelTransform() const;
    // A world point in the space the panel's local position is given in.
    Engine::Vector3 ToParentSpace(const Engine::Vector3& world) const;

    Engine::Vector3 deltaPosition;
    bool dragged = false;
    bool visible = false;
    bool dragging = false;
    std::optional<std::vector<Engine::Ref<HUDPanel>>> linkedPanels;
    // Set while this panel passes a show or hide on to its links, so that panels linking each
    // other do not pass it back and forth for ever.
    bool cascading_ = false;
};

}  // namespace ZozuVeradi::Misc
