/*
 * Keeps a rectangle's anchored position, local position and size consistent with its parent's
 * rectangle. Setters that affect the rectangle store their values and call RectDidChange, which
 * places this element, then passes a changed rectangle down to the children and raises the event.
 * ApplyPosition and ReadPosition are the two opposite conversions, and applying_ and
 * attachedParent_ decide which of them may run.
 */
#include "engine/ui/RectTransform.h"

namespace Engine {

RectTransform::RectTransform() = default;

// attachedParent_, the cached rectangle, the version and the listeners are not copied. With
// attachedParent_ null, the copy reads its anchored position from its local one when it first gets
// a parent.
RectTransform::RectTransform(const RectTransform& other)
    : Transform(other),
      anchorMin_(other.anchorMin_),
      anchorMax_(other.anchorMax_),
      pivot_(other.pivot_),
      anchoredPosition_(other.anchoredPosition_),
      sizeDelta_(other.sizeDelta_) {}

RectTransform::~RectTransform() = default;

RectTransform* RectTransform::parentRectTransform() const { return dynamic_cast<RectTransform*>(parent()); }

Rect RectTransform::parentRect() const {
    if (RectTransform* p = parentRectTransform()) return p->rect();
    return Rect::zero;
}

Vector2 RectTransform::AnchorReference(const Rect& p) const {
    const Vector2 lo(p.x + p.width * anchorMin_.x, p.y + p.height * anchorMin_.y);
    const Vector2 hi(p.x + p.width * anchorMax_.x, p.y + p.height * anchorMax_.y);
    // For a parent spanning x -100 to 100 and anchors at 0.25 and 0.75, the anchors lie at -50 and
    // 50, and a pivot of 0.5 picks 0.
    return {lo.x + (hi.x - lo.x) * pivot_.x, lo.y + (hi.y - lo.y) * pivot_.y};
}

Rect RectTransform::rect() const {
    const Rect p = parentRect();
    // Nothing is cached: each call walks up through the rect parents. With a parent width of 200,
    // anchors 0 and 1, sizeDelta -20 and pivot 0.5, the width is 180 and x is -90.
    const Vector2 size(p.width * (anchorMax_.x - anchorMin_.x) + sizeDelta_.x,
                       p.height * (anchorMax_.y - anchorMin_.y) + sizeDelta_.y);
    return {-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
}

void RectTransform::ApplyPosition() {
    const Vector2 ref = AnchorReference(parentRect());
    const Vector3 now = localPosition();
    const Vector3 want(ref.x + anchoredPosition_.x, ref.y + anchoredPosition_.y, now.z);
    if (want.x == now.x && want.y == now.y) return;
    // While this is set, OnLocalTransformChanged doesn't call ReadPosition, so the stored anchored
    // position isn't overwritten by a value computed back from it.
    applying_ = true;
    SetLocalPosition(want);
    applying_ = false;
}

void RectTransform::ReadPosition() {
    const Vector2 ref = AnchorReference(parentRect());
    const Vector3 now = localPosition();
    anchoredPosition_ = {now.x - ref.x, now.y - ref.y};
}

void RectTransform::RectDidChange() {
    // Runs before the comparison because a parent's change can move this element without altering
    // its own rectangle.
    ApplyPosition();
    const Rect r = rect();
    // Ends the descent here when the rectangle is the same: children are placed relative to it, so
    // a mere move carries them along.
    if (r == lastRect_) return;
    lastRect_ = r;
    ++rectVersion_;
    // Children hang on this rectangle: their positions and sizes follow it.
    for (Transform* c : children()) {
        if (auto* rc = dynamic_cast<RectTransform*>(c)) rc->RectDidChange();
    }
    // Raised after the children have followed, so listeners find the subtree already updated.
    rectChanged_.Raise();
}

void RectTransform::SetAnchorMin(const Vector2& v) {
    anchorMin_ = v;
    RectDidChange();
}

void RectTransform::SetAnchorMax(const Vector2& v) {
    anchorMax_ = v;
    RectDidChange();
}

void RectTransform::SetAnchors(const Vector2& min, const Vector2& max) {
    anchorMin_ = min;
    anchorMax_ = max;
    RectDidChange();
}

void RectTransform::SetPivot(const Vector2& v) {
    pivot_ = v;
    RectDidChange();
}

void RectTransform::SetAnchoredPosition(const Vector2& v) {
    anchoredPosition_ = v;
    // The rectangle doesn't depend on the anchored position, so the version, the children and the
    // event are left alone.
    ApplyPosition();
}

Vector3 RectTransform::anchoredPosition3D() const { return {anchoredPosition_.x, anchoredPosition_.y, localPosition().z}; }

void RectTransform::SetAnchoredPosition3D(const Vector3& v) {
    anchoredPosition_ = {v.x, v.y};
    const Vector2 ref = AnchorReference(parentRect());
    // Sets z as well, which ApplyPosition would keep at its old value.
    applying_ = true;
    SetLocalPosition({ref.x + v.x, ref.y + v.y, v.z});
    applying_ = false;
}

void RectTransform::SetSizeDelta(const Vector2& v) {
    sizeDelta_ = v;
    RectDidChange();
}

Vector2 RectTransform::offsetMin() const { return anchoredPosition_ - Vector2::Scale(sizeDelta_, pivot_); }

Vector2 RectTransform::offsetMax() const {
    return anchoredPosition_ + Vector2::Scale(sizeDelta_, Vector2::one - pivot_);
}

void RectTransform::SetOffsetMin(const Vector2& v) {
    // Read before the fields change, so the opposite corner stays put. With position 10, size 100
    // and pivot 0.5 the offsets are -40 and 60; setting the minimum to -20 gives size 80 and
    // position 20, and the maximum is still 60.
    const Vector2 hi = offsetMax();
    sizeDelta_ = hi - v;
    anchoredPosition_ = v + Vector2::Scale(sizeDelta_, pivot_);
    RectDidChange();
}

void RectTransform::SetOffsetMax(const Vector2& v) {
    const Vector2 lo = offsetMin();
    sizeDelta_ = v - lo;
    anchoredPosition_ = lo + Vector2::Scale(sizeDelta_, pivot_);
    RectDidChange();
}

void RectTransform::FillParent(float inset) {
    SetAnchors(Vector2(0.0f, 0.0f), Vector2(1.0f, 1.0f));
    SetPivot(Vector2(0.5f, 0.5f));
    // Each offset setter preserves the other offset, so the pair ends exact whatever came before:
    // an inset of 10 leaves sizeDelta at -20 and the position at 0. Every step may notify
    // listeners, who can see the stages in between.
    SetOffsetMin(Vector2(inset, inset));
    SetOffsetMax(Vector2(-inset, -inset));
}

std::array<Vector3, 4> RectTransform::GetLocalCorners() const {
    const Rect r = rect();
    return {Vector3(r.xMin(), r.yMin(), 0.0f), Vector3(r.xMin(), r.yMax(), 0.0f), Vector3(r.xMax(), r.yMax(), 0.0f),
            Vector3(r.xMax(), r.yMin(), 0.0f)};
}

std::array<Vector3, 4> RectTransform::GetWorldCorners() const {
    std::array<Vector3, 4> c = GetLocalCorners();
    const Matrix4x4& m = localToWorldMatrix();
    for (Vector3& v : c) v = m.MultiplyPoint3x4(v);
    return c;
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
    const int i = static_cast<int>(axis);
    const Rect p = parentRect();
    const float parentSize = i == 0 ? p.width : p.height;
    // Subtracts the part the anchors already span: to get 150 in a parent of 200 with anchors 0
    // and 1, sizeDelta becomes -50.
    sizeDelta_[i] = size - parentSize * (anchorMax_[i] - anchorMin_[i]);
    RectDidChange();
}

void RectTransform::SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size) {
    const int i = (edge == Edge::Top || edge == Edge::Bottom) ? 1 : 0;
    const bool fromEnd = edge == Edge::Top || edge == Edge::Right;
    const float anchor = fromEnd ? 1.0f : 0.0f;
    anchorMin_[i] = anchor;
    anchorMax_[i] = anchor;
    sizeDelta_[i] = size;
    // The position is that of the pivot, so its distance to the near edge is added to the inset.
    // From the right with inset 10, size 40 and pivot 0.25 it is -10 - 30 = -40. The other axis
    // keeps its settings.
    anchoredPosition_[i] = fromEnd ? -inset - size * (1.0f - pivot_[i]) : inset + size * pivot_[i];
    RectDidChange();
}

void RectTransform::OnLocalTransformChanged() {
    // Someone moved the local position directly: the anchored position follows it.
    if (!applying_) ReadPosition();
}

void RectTransform::OnTransformParentChanged() {
    if (parent() != attachedParent_) {
        // Re-parenting keeps the local (or world) placement; the anchored position is read
        // from it under the new parent.
        attachedParent_ = parent();
        ReadPosition();
    }
    // Needed even after ReadPosition, since a stretched rectangle takes a new size from the new
    // parent.
    RectDidChange();
}

void RectTransform::OnTransformChildrenChanged() {
    // A child new to this rectangle (made under it, or moved here) keeps its local placement
    // and reads its anchored position from it.
    for (Transform* c : children()) {
        auto* rc = dynamic_cast<RectTransform*>(c);
        // Children already attached are skipped, because reading again would replace their stored
        // anchored position. The same marker keeps this method and OnTransformParentChanged from
        // both reading for one move.
        if (!rc || rc->attachedParent_ == this) continue;
        rc->attachedParent_ = this;
        rc->ReadPosition();
        rc->RectDidChange();
    }
}

}  // namespace Engine
