/*
 * Turns the layout's placement of a child into a glide. The base class first computes the
 * destination, the child is put back, and a move tween on the one axis takes it there. Glides are
 * tracked per child and axis, so repeated layout passes leave an unchanged glide alone and replace
 * one whose destination moved.
 */
#include "foundation/widgets/AnimatedLayoutGroup.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/RectTransform.h"
#include "foundation/tween/TweenMove.h"

using namespace Engine;

void AnimatedHorizontalOrVerticalLayoutGroup::PlaceChildAlongAxis(RectTransform* rect, int axis, float pos, float size) {
    const auto& children = rectChildren();
    const auto it = std::find(children.begin(), children.end(), rect);
    SetChildAlongAxisAnimated(it == children.end() ? -1 : static_cast<int>(it - children.begin()), rect, axis, pos, size);
}

void AnimatedHorizontalOrVerticalLayoutGroup::SetChildAlongAxisAnimated(int /*index*/, RectTransform* rect, int axis,
                                                                        float pos, float size) {
    if (!rect) return;
    const Vector2 before = rect->anchoredPosition();
    LayoutGroup::PlaceChildAlongAxis(rect, axis, pos, size);
    if (!animate) return;
    const float to = rect->anchoredPosition()[axis];
    // The base placement served to find the destination; the child returns to where it was so the
    // tween starts there.
    rect->SetAnchoredPosition(before);

    const auto key = std::make_pair(static_cast<const RectTransform*>(rect), axis);
    auto found = glides_.find(key);
    std::shared_ptr<Tween::Base> running;
    if (found != glides_.end()) {
        running = found->second.tween.lock();
        // A tween that has expired or stopped no longer counts as a glide, so its entry is
        // dropped.
        if (running && running->stop) running.reset();
        if (!running) glides_.erase(found);
    }
    if (running) {
        if (std::fabs(glides_[key].to - to) < 1e-3f) return;
        // The old tween must stop before the new one starts, or both would drive the same axis.
        running->Stop();
    } else if (std::fabs(before[axis] - to) < 1e-3f) {
        return;
    }
    auto move = Tween::Move(rect, time);
    if (axis == 0) move->ToX(to);
    else move->ToY(to);
    move->Anchored();
    glides_[key] = Glide{to, move->Start()};
}

void AnimatedHorizontalLayoutGroup::CalculateLayoutInputHorizontal() {
    LayoutGroup::CalculateLayoutInputHorizontal();
    CalcAlongAxis(0, false);
}

void AnimatedHorizontalLayoutGroup::CalculateLayoutInputVertical() { CalcAlongAxis(1, false); }
void AnimatedHorizontalLayoutGroup::SetLayoutHorizontal() { SetChildrenAlongAxis(0, false); }
void AnimatedHorizontalLayoutGroup::SetLayoutVertical() { SetChildrenAlongAxis(1, false); }
