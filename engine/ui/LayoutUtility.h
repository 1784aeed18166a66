#pragma once

#include <functional>

namespace Engine {

class ILayoutElement;
class RectTransform;

// The layout sizes of an object as its ILayoutElement components report them.
class LayoutUtility {
public:
    static float GetMinSize(const RectTransform* rect, int axis);
    static float GetPreferredSize(const RectTransform* rect, int axis);
    static float GetFlexibleSize(const RectTransform* rect, int axis);
    static float GetMinWidth(const RectTransform* rect) { return GetMinSize(rect, 0); }
    static float GetPreferredWidth(const RectTransform* rect) { return GetPreferredSize(rect, 0); }
    static float GetFlexibleWidth(const RectTransform* rect) { return GetFlexibleSize(rect, 0); }
    static float GetMinHeight(const RectTransform* rect) { return GetMinSize(rect, 1); }
    static float GetPreferredHeight(const RectTransform* rect) { return GetPreferredSize(rect, 1); }
    static float GetFlexibleHeight(const RectTransform* rect) { return GetFlexibleSize(rect, 1); }
    // The value of the enabled element with the highest priority that gives one (>= 0); among
    // equal priorities the largest value.
    static float GetLayoutProperty(const RectTransform* rect, const std::function<float(const ILayoutElement&)>& property,
                                   float defaultValue);
};

}  // namespace Engine
