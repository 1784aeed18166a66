#pragma once

#include <memory>

#include "engine/core/Event.h"
#include "engine/ui/ScrollRect.h"
#include "foundation/tween/Tween.h"
#include "foundation/widgets/Scrollbar.h"

namespace Widgets {

// A scroll view that can settle with a child of the content at its left edge, hands drags
// across its own axis to the nearest enclosing CustomScrollRect, switches off axes on which
// the content fits, and scrolls by animation on the own tween engine.
class CustomScrollRect : public Engine::ScrollRect {
public:
    CustomScrollRect() = default;
    CustomScrollRect(const CustomScrollRect& other);
    ENGINE_CLONEABLE(CustomScrollRect)

    Engine::Event<>& onScrollStart() { return onScrollStart_; }
    Engine::Event<>& onScrollEnd() { return onScrollEnd_; }
    Engine::Event<int>& onCenterOnChild() { return onCenterOnChild_; }
    Engine::Event<Engine::Vector2>& onScrollTo() { return onScrollTo_; }

    bool centerOnChild() const { return centerOnChild_; }
    void SetCenterOnChild(bool v) { centerOnChild_ = v; }
    bool disableIfFits() const { return disableIfFits_; }
    void SetDisableIfFits(bool v) { disableIfFits_ = v; }
    bool hideScrollBars() const { return hideScrollBars_; }
    void SetHideScrollBars(bool v) { hideScrollBars_ = v; }
    bool horizontalEnabled() const { return horizontalEnabled_; }
    bool verticalEnabled() const { return verticalEnabled_; }
    Scrollbar* horizontalScrollbar() const { return horizontalScrollbar_.Get(); }
    void SetHorizontalScrollbar(Scrollbar* bar) { LinkScrollbar(horizontalScrollbar_, horizontalBarHandle_, bar, 0); }
    Scrollbar* verticalScrollbar() const { return verticalScrollbar_.Get(); }
    void SetVerticalScrollbar(Scrollbar* bar) { LinkScrollbar(verticalScrollbar_, verticalBarHandle_, bar, 1); }
    void RemapReferences(const Engine::CloneMap& map) override;

    bool ScrollBarsVisible() const { return scrollbarsVisible_; }
    virtual void SetScrollBarsVisible(bool visible);

    bool useParent() const { return useParent_; }
    CustomScrollRect* parentScroll() const { return parentScroll_.Get(); }
    Engine::Vector2 localPressPosition() const { return localPressPosition_; }
    const std::shared_ptr<Tween::Base>& scrollTween() const { return scrollTween_; }

    Engine::Vector2 GetAnchoredPosition() const;
    std::shared_ptr<Tween::Base> ScrollTo(float x, float y, float time);
    std::shared_ptr<Tween::Base> AddScroll(float x, float y);
    bool ScrollNext();
    bool ScrollPrevious();
    bool ScrollTo(int index);

    // Where the content would rest from its current bounds: the range correction, or with
    // centring the offset that brings the chosen child to the left edge (raises
    // onCenterOnChild with its index).
    Engine::Vector2 CalculateChildOffset();

    bool IsActive() const override;
    void OnInitializePotentialDrag(Engine::PointerEventData& e) override;
    void OnBeginDrag(Engine::PointerEventData& e) override;
    void OnDrag(Engine::PointerEventData& e) override;
    void OnEndDrag(Engine::PointerEventData& e) override;
    void LateUpdate() override;
    void OnEnable() override;
    void OnDisable() override;

protected:
    void SetContentAnchoredPosition(const Engine::Vector2& position) override;

private:
    void LinkScrollbar(Engine::Ref<Scrollbar>& slot, Engine::EventHandle& handle, Scrollbar* bar, int axis);
    void UpdateScrollbars();
    bool TakesPart(int axis) const;
    float ChildOffset(Engine::Transform* child) const;
    // Index of the candidate child nearest its resting place within [first, last], -1 if none.
    int NearestChild(int first, int last, float* offset) const;
    void RefreshBounds();
    std::shared_ptr<Tween::Base> AnimateTo(const Engine::Vector2& target, float time, Tween::EaseType ease, bool endFirst);
    void StepScroll(const Engine::Vector2& position);
    void EndScroll(const Tween::Base* tween, bool endFirst);
    void ScrollStarted();
    void ScrollFinished();

    Engine::Event<> onScrollStart_;
    Engine::Event<> onScrollEnd_;
    Engine::Event<int> onCenterOnChild_;
    Engine::Event<Engine::Vector2> onScrollTo_;
    Engine::Ref<Scrollbar> horizontalScrollbar_;
    Engine::Ref<Scrollbar> verticalScrollbar_;
    Engine::EventHandle horizontalBarHandle_ = 0;
    Engine::EventHandle verticalBarHandle_ = 0;
    bool hideScrollBars_ = false;
    bool centerOnChild_ = false;
    bool disableIfFits_ = false;
    bool useParent_ = false;
    Engine::Ref<CustomScrollRect> parentScroll_;
    bool verticalEnabled_ = true;
    bool horizontalEnabled_ = true;
    Engine::Vector2 localPressPosition_;
    bool scrollbarsVisible_ = true;
    std::shared_ptr<Tween::Base> scrollTween_;
    // Animated scrolls may overlap (AddScroll does not stop a running one): the enabled state
    // is saved by the first to start and restored by the last to end.
    Engine::Vector2 lastPosition_;
    Engine::Bounds lastContentBounds_;
    Engine::Bounds lastViewBounds_;
    int scrollsRunning_ = 0;
    bool enabledBeforeScroll_ = true;
};

}  // namespace Widgets
