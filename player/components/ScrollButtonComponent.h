#pragma once

#include "engine/core/Ref.h"
#include "engine/input/EventInterfaces.h"
#include "engine/math/Vector3.h"
#include "player/components/BaseComponent.h"
#include "player/components/IScrollThumb.h"

namespace ZozuVeradi::Components {

class ScrollComponent;
class UITextComponent;

// The thumb of a scroll window or a scrolled text: on every node reset it links itself to
// the nearest scroll or text above it (and to the scroll panel between them, its track), sits
// on the track where the driven content's progress says, and scrolls the content when it is
// dragged along the track.
class ScrollButtonComponent : public ComponentOf<ScrollButtonComponent>,
                              public IScrollThumb,
                              public Engine::IBeginDragHandler,
                              public Engine::IDragHandler,
                              public Engine::IEndDragHandler {
public:
    ScrollButtonComponent();
    ~ScrollButtonComponent() override;

    // Links the thumb to what is above it.
    void Reset() override;

    // ---- IScrollThumb ----
    // Top of the track at 0, bottom at 1 (clamped); nothing without a track.
    void SetProgress(float value) override;
    Engine::GameObject* ThumbObject() const override;
    Node* TrackNode() const override;

    // ---- drags ----
    void OnBeginDrag(Engine::PointerEventData& eventData) override;
    void OnDrag(Engine::PointerEventData& eventData) override;
    void OnEndDrag(Engine::PointerEventData& eventData) override;

    // ---- fields ----
    Engine::Ref<ScrollComponent> scrollPanel;
    Engine::Ref<ScrollComponent> parentScroll;
    Engine::Ref<UITextComponent> textComponent;
    bool scrolling = false;
    Engine::Vector3 pressPosition;
    float pressProgress = 0.0f;

private:
    // Height of the track; 0 without one.
    float TrackHeight() const;
};

}  // namespace ZozuVeradi::Components
