/*
 * While enabled, this keeps a set of dot objects in step with a scroll view. Enabling subscribes
 * to the view's centring event and clones the template once per content child; disabling undoes
 * both. In between, the event recolours the dots by child order, so the template has to stay at
 * child index 0.
 */
#include "foundation/widgets/ScrollRectDots.h"

#include <vector>

#include "engine/core/GameObject.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "foundation/widgets/CustomScrollRect.h"

using namespace Engine;

// The subscription and the highlighted index keep their defaults, so a copy never holds a handle
// that belongs to the original.
ScrollRectDots::ScrollRectDots(const ScrollRectDots& other)
    : Behaviour(other),
      scrollRect(other.scrollRect),
      dotTemplate(other.dotTemplate),
      colorActive(other.colorActive),
      color(other.color) {}

void ScrollRectDots::RemapReferences(const CloneMap& map) {
    map.Remap(scrollRect);
    map.Remap(dotTemplate);
}

void ScrollRectDots::OnEnable() {
    Widgets::CustomScrollRect* scroll = scrollRect.Get();
    if (!scroll) return;
    subscription_ = scroll->onCenterOnChild().Add(this, &ScrollRectDots::OnCenterOnChild);
    // The public scrollRect may be reassigned while this is enabled; OnDisable has to unsubscribe
    // from the view that was really used here.
    subscribedTo_ = scroll;
    GameObject* tpl = dotTemplate.Get();
    RectTransform* content = scroll->content();
    if (!tpl || !content) return;
    for (int i = 0; i < content->childCount(); ++i) {
        GameObject* dot = Instantiate(tpl, transform(), false);
        if (!dot) continue;
        Transform* t = dot->transform();
        t->SetLocalScale(Vector3::one);
        t->SetLocalRotation(Quaternion::identity);
        t->SetLocalPosition(Vector3::zero);
        dot->SetActive(true);
    }
}

void ScrollRectDots::OnDisable() {
    if (Widgets::CustomScrollRect* scroll = subscribedTo_.Get()) scroll->onCenterOnChild().Remove(subscription_);
    subscribedTo_ = nullptr;
    subscription_ = 0;
    std::vector<Transform*> doomed;
    // Collected first, because detaching children inside this loop would shift the indices still
    // to be visited.
    for (int i = 0; i < transform()->childCount(); ++i) {
        Transform* child = transform()->GetChild(i);
        if (child && child->gameObject() != dotTemplate.Get()) doomed.push_back(child);
    }
    // Detached first so the child count is right before the deferred destruction.
    for (Transform* child : doomed) {
        child->SetParent(nullptr, false);
        Object::Destroy(child->gameObject());
    }
    // Forgets the highlight, so the next event recolours freshly built dots even when it brings
    // the same index as before.
    activeIndex = -1;
}

void ScrollRectDots::Highlight(GameObject* dot, bool active) const {
    if (!dot) return;
    if (auto* graphic = dot->GetComponent<Graphic>()) graphic->SetColor(active ? colorActive : color);
}

void ScrollRectDots::OnCenterOnChild(int index) {
    const int count = transform()->childCount();
    if (index == activeIndex || index < 0 || index >= count) return;
    // Child 0 is the template, so the dot for index i is child i + 1: with four children and index
    // 1, child 2 gets the active colour, children 1 and 3 the plain one.
    for (int i = 0; i + 1 < count; ++i) Highlight(transform()->GetChild(i + 1)->gameObject(), i == index);
    activeIndex = index;
}
