/*
 * Turns a node into the draggable thumb of a scroll or a text. Reset climbs the ancestors to find
 * the track and the target, and the drag handlers convert pointer movement into a progress within
 * 0..1 that they hand to that target. SetProgress goes the other way and places the thumb for a
 * given progress. Without a track, neither dragging nor SetProgress has any effect.
 */
#include "player/components/ScrollButtonComponent.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "player/components/MeshComponent.h"
#include "player/components/ScrollComponent.h"
#include "player/components/UITextComponent.h"
#include "player/tree/BookData.h"
#include "player/tree/Node.h"

namespace ZozuVeradi::Components {

namespace {

float Clamp01(float v) {
    if (!(v > 0.0f)) return 0.0f;  // also NaN
    return v > 1.0f ? 1.0f : v;
}

}  // namespace

ScrollButtonComponent::ScrollButtonComponent() = default;
ScrollButtonComponent::~ScrollButtonComponent() = default;

void ScrollButtonComponent::Reset() {
    BaseComponent::Reset();
    Node* own = node.Get();
    if (!own) return;

    // Nearest first. A text keeps the walk going (a higher text takes over); a scroll ends it.
    bool expanded = false;
    // Starts at the parent, so components on the thumb's own node are not considered. A panel does
    // not end the walk, so a higher panel replaces a nearer one as the track.
    for (BaseBehaviour* up = own->parent.Get(); up; up = up->parent.Get()) {
        auto* ancestor = dynamic_cast<Node*>(up);
        if (!ancestor) break;
        // Once set, the flag holds for the rest of the climb: it covers a text on this same node
        // and those above it.
        if (BookData::Bool(ancestor->data, "ui_text_expanded", false)) expanded = true;
        if (ScrollComponent* scroll = ancestor->Get<ScrollComponent>()) {
            if (scroll->type == ScrollType::ScrollPanel) {
                scrollPanel = scroll;
            } else if (scroll->type == ScrollType::Scroll) {
                scroll->scrollButton = this;
                scroll->UpdateScrollVisibility();
                parentScroll = scroll;
                break;
            }
        }
        if (UITextComponent* text = ancestor->Get<UITextComponent>()) {
            if (expanded) text->expandedScrollButton = this;
            else text->scrollButton = this;
            textComponent = text;
        }
    }
    // Runs after the walk, so only the highest text found is refreshed.
    if (UITextComponent* text = textComponent.Get()) text->UpdateScrollVisibility();
    if (MeshComponent* mesh = own->Get<MeshComponent>()) mesh->SetColliderReferenceCount(1);
}

float ScrollButtonComponent::TrackHeight() const {
    const ScrollComponent* track = scrollPanel.Get();
    return track ? track->Height() : 0.0f;
}

void ScrollButtonComponent::SetProgress(float value) {
    if (!scrollPanel || !transform()) return;
    const float h = TrackHeight();
    if (!std::isfinite(h)) return;
    // Progress runs downwards from the top of a track centred on zero: with h = 200, progress 0
    // gives y = 100, 0.25 gives 50 and 1 gives -100.
    transform()->SetLocalPosition({0.0f, h / 2 - h * Clamp01(value), 0.0f});
}

Engine::GameObject* ScrollButtonComponent::ThumbObject() const { return gameObject(); }

Node* ScrollButtonComponent::TrackNode() const {
    const ScrollComponent* track = scrollPanel.Get();
    return track ? track->node.Get() : nullptr;
}

void ScrollButtonComponent::OnBeginDrag(Engine::PointerEventData& eventData) {
    Engine::Vector3 q;
    // Without a camera there is no point to start from: the drag is not taken up.
    if (!ScrollComponent::PointerToParentSpace(node.Get(), transform(), eventData.position, q)) return;
    pressPosition = q;
    // A scroll takes precedence over a text, in the same order as in OnDrag, so the starting
    // progress and the updates concern the same target.
    if (const ScrollComponent* scroll = parentScroll.Get()) pressProgress = scroll->Progress();
    else if (const UITextComponent* text = textComponent.Get()) pressProgress = text->Progress();
    scrolling = true;
}

void ScrollButtonComponent::OnDrag(Engine::PointerEventData& eventData) {
    if (!scrolling || !scrollPanel) return;
    const float h = TrackHeight();
    // A flat (or broken) track has no length to map the pointer onto.
    if (h == 0.0f || !std::isfinite(h)) return;
    Engine::Vector3 q;
    if (!ScrollComponent::PointerToParentSpace(node.Get(), transform(), eventData.position, q)) return;
    // Moving down lowers y, hence the minus sign. The distance is taken from the press point, not
    // the last event, so nothing accumulates: with h = 200, pressing at 0.5 and moving down 50
    // gives 0.5 + 0.25 = 0.75.
    const float a = -(q.y - pressPosition.y) / h;
    const float target = Clamp01(pressProgress + a);
    if (ScrollComponent* scroll = parentScroll.Get()) scroll->SetProgress(target);
    else if (UITextComponent* text = textComponent.Get()) text->SetProgress(target, false);
}

void ScrollButtonComponent::OnEndDrag(Engine::PointerEventData& eventData) {
    (void)eventData;
    scrolling = false;
}

}  // namespace ZozuVeradi::Components
