#pragma once

#include "engine/core/Behaviour.h"
#include "engine/core/Event.h"
#include "engine/core/Ref.h"
#include "engine/input/EventInterfaces.h"
#include "engine/math/Bounds.h"
#include "engine/math/Vector2.h"

namespace Engine {

class RectTransform;

// A view onto a larger content rectangle that the pointer drags along the allowed axes.
// Past the content's ends an elastic view shows a damped overshoot and springs back
// (smoothing time `elasticity`), a clamped one stops; after a drag the content coasts with
// its velocity decaying by decelerationRate per second (with inertia). Positions are in the
// view's local space; the normalised position runs from 0 (left / bottom) to 1.
class ScrollRect : public Behaviour,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler {
public:
    enum class MovementType { Unrestricted = 0, Elastic = 1, Clamped = 2 };

    ScrollRect() = default;
    ScrollRect(const ScrollRect& other);
    ENGINE_CLONEABLE(ScrollRect)
    void RemapReferences(const CloneMap& map) override;

    RectTransform* content() const { return content_.Get(); }
    void SetContent(RectTransform* c) { content_ = c; }
    // The visible area; this object's rectangle when none is set.
    RectTransform* viewport() const { return viewport_.Get(); }
    void SetViewport(RectTransform* v) { viewport_ = v; }
    RectTransform* viewRect() const;
    bool horizontal() const { return horizontal_; }
    void SetHorizontal(bool v) { horizontal_ = v; }
    bool vertical() const { return vertical_; }
    void SetVertical(bool v) { vertical_ = v; }
    MovementType movementType() const { return movementType_; }
    void SetMovementType(MovementType m) { movementType_ = m; }
    float elasticity() const { return elasticity_; }
    void SetElasticity(float v) { elasticity_ = v; }
    bool inertia() const { return inertia_; }
    void SetInertia(bool v) { inertia_ = v; }
    float decelerationRate() const { return decelerationRate_; }
    void SetDecelerationRate(float v) { decelerationRate_ = v; }
    float scrollSensitivity() const { return scrollSensitivity_; }
    void SetScrollSensitivity(float v) { scrollSensitivity_ = v; }

    Vector2 velocity() const { return velocity_; }
    void SetVelocity(const Vector2& v) { velocity_ = v; }
    bool dragging() const { return dragging_; }
    Vector2 normalizedPosition() const { return {horizontalNormalizedPosition(), verticalNormalizedPosition()}; }
    void SetNormalizedPosition(const Vector2& v);
    float horizontalNormalizedPosition() const;
    void SetHorizontalNormalizedPosition(float v) { SetNormalizedPositionOnAxis(v, 0); }
    float verticalNormalizedPosition() const;
    void SetVerticalNormalizedPosition(float v) { SetNormalizedPositionOnAxis(v, 1); }

    // Raised with the normalised position whenever the content or the bounds moved.
    Event<Vector2>& onValueChanged() { return onValueChanged_; }

    virtual void StopMovement() { velocity_ = Vector2::zero; }
    // Enabled, active and with content.
    virtual bool IsActive() const;

    void OnInitializePotentialDrag(PointerEventData& e) override;
    void OnBeginDrag(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnEndDrag(PointerEventData& e) override;
    void LateUpdate() override;
    void OnEnable() override;
    void OnDisable() override;

protected:
    virtual void SetContentAnchoredPosition(const Vector2& position);
    void SetNormalizedPositionOnAxis(float value, int axis);
    void UpdateBounds() const;
    // How far the content must move (after moving it by delta) to fill the view again.
    Vector2 CalculateOffset(const Vector2& delta) const;
    static float RubberDelta(float overStretching, float viewSize);
    const Bounds& contentBounds() const { return contentBounds_; }
    const Bounds& viewBounds() const { return viewBounds_; }
    void UpdatePrevData();

    Vector2 pointerStartLocalCursor_;
    Vector2 contentStartPosition_;
    Vector2 velocity_;
    bool dragging_ = false;

private:
    Ref<RectTransform> content_;
    Ref<RectTransform> viewport_;
    bool horizontal_ = true;
    bool vertical_ = true;
    MovementType movementType_ = MovementType::Elastic;
    float elasticity_ = 0.1f;
    bool inertia_ = true;
    float decelerationRate_ = 0.135f;
    float scrollSensitivity_ = 1.0f;
    Event<Vector2> onValueChanged_;
    mutable Bounds contentBounds_;
    mutable Bounds viewBounds_;
    Vector2 prevPosition_;
    Bounds prevContentBounds_;
    Bounds prevViewBounds_;
};

}  // namespace Engine
