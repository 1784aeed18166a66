/*
 * Holds layout sizes set by hand, for LayoutUtility to query and for LayoutGroup to check when it
 * collects its children. The setters only store, so a new value counts from the next time a layout
 * pass reads it. Both readers skip the component while it is disabled, so its sizes and its ignore
 * flag lapse together.
 */
#pragma once

#include "engine/core/Behaviour.h"
#include "engine/ui/LayoutInterfaces.h"

namespace Engine {

// Overrides the sizes a layout group reads for its object (-1 leaves a value to the other
// components), or takes the object out of the layout.
class LayoutElement : public Behaviour, public ILayoutElement, public ILayoutIgnorer {
public:
    LayoutElement() = default;
    LayoutElement(const LayoutElement& other) = default;
    ENGINE_CLONEABLE(LayoutElement)

    bool ignoreLayout() const override { return ignoreLayout_; }
    void SetIgnoreLayout(bool v) { ignoreLayout_ = v; }
    float minWidth() const override { return minWidth_; }
    void SetMinWidth(float v) { minWidth_ = v; }
    float minHeight() const override { return minHeight_; }
    void SetMinHeight(float v) { minHeight_ = v; }
    float preferredWidth() const override { return preferredWidth_; }
    void SetPreferredWidth(float v) { preferredWidth_ = v; }
    float preferredHeight() const override { return preferredHeight_; }
    void SetPreferredHeight(float v) { preferredHeight_ = v; }
    float flexibleWidth() const override { return flexibleWidth_; }
    void SetFlexibleWidth(float v) { flexibleWidth_ = v; }
    float flexibleHeight() const override { return flexibleHeight_; }
    void SetFlexibleHeight(float v) { flexibleHeight_ = v; }
    int layoutPriority() const override { return layoutPriority_; }
    void SetLayoutPriority(int v) { layoutPriority_ = v; }

private:
    bool ignoreLayout_ = false;
    // LayoutUtility skips negative values, so -1 gives way to another component, while 0 is a real
    // size that can override one.
    float minWidth_ = -1.0f;
    float minHeight_ = -1.0f;
    float preferredWidth_ = -1.0f;
    float preferredHeight_ = -1.0f;
    float flexibleWidth_ = -1.0f;
    float flexibleHeight_ = -1.0f;
    // One above the 0 that LayoutGroup reports: with both on an object, a preferred width of 120
    // here beats the group's 300.
    int layoutPriority_ = 1;
};

}  // namespace Engine
