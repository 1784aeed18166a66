/*
 * Settles which of an object's layout components decides each size. The public size getters pick a
 * property by axis and pass it to GetLayoutProperty, which scans the components afresh on each
 * call and caches nothing. Values therefore reflect the components' current state, and groups must
 * have calculated their inputs beforehand.
 */
#include "engine/ui/LayoutUtility.h"

#include <algorithm>
#include <climits>

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/ui/LayoutInterfaces.h"
#include "engine/ui/RectTransform.h"

namespace Engine {

float LayoutUtility::GetLayoutProperty(const RectTransform* rect, const std::function<float(const ILayoutElement&)>& property,
                                       float defaultValue) {
    if (!rect) return 0.0f;
    float value = defaultValue;
    // Starts at the lowest int so that the first usable element with a higher priority replaces
    // defaultValue, even if its own value is smaller.
    int maxPriority = INT_MIN;
    GameObject* go = rect->gameObject();
    for (std::size_t i = 0; i < go->componentCount(); ++i) {
        Component* c = go->componentAt(i);
        auto* e = dynamic_cast<ILayoutElement*>(c);
        if (!e) continue;
        if (auto* b = dynamic_cast<Behaviour*>(c); b && !b->isActiveAndEnabled()) continue;
        const int priority = e->layoutPriority();
        if (priority < maxPriority) continue;
        const float p = property(*e);
        // Skipped before maxPriority is raised, so an element without an opinion doesn't block
        // lower ones: if priority 1 gives -1 and priority 0 gives 40, the result is 40.
        if (p < 0.0f) continue;
        if (priority > maxPriority) {
            value = p;
            // A higher priority replaces the value outright, even with a smaller one; size only
            // decides between equals.
            maxPriority = priority;
        } else if (p > value) {
            value = p;
        }
    }
    return value;
}

float LayoutUtility::GetMinSize(const RectTransform* rect, int axis) {
    return axis == 0 ? GetLayoutProperty(rect, [](const ILayoutElement& e) { return e.minWidth(); }, 0.0f)
                     : GetLayoutProperty(rect, [](const ILayoutElement& e) { return e.minHeight(); }, 0.0f);
}

float LayoutUtility::GetPreferredSize(const RectTransform* rect, int axis) {
    // Minimum and preferred are resolved separately, possibly from different components, and the
    // preferred size never falls below the minimum: min 80 and preferred 50 give 80.
    if (axis == 0)
        return std::max(GetLayoutProperty(rect, [](const ILayoutElement& e) { return e.minWidth(); }, 0.0f),
                        GetLayoutProperty(rect, [](const ILayoutElement& e) { return e.preferredWidth(); }, 0.0f));
    return std::max(GetLayoutProperty(rect, [](const ILayoutElement& e) { return e.minHeight(); }, 0.0f),
                    GetLayoutProperty(rect, [](const ILayoutElement& e) { return e.preferredHeight(); }, 0.0f));
}

float LayoutUtility::GetFlexibleSize(const RectTransform* rect, int axis) {
    return axis == 0 ? GetLayoutProperty(rect, [](const ILayoutElement& e) { return e.flexibleWidth(); }, 0.0f)
                     : GetLayoutProperty(rect, [](const ILayoutElement& e) { return e.flexibleHeight(); }, 0.0f);
}

}  // namespace Engine
