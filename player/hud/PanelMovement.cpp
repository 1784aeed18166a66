/*
 * Slides a panel between closedPosition and openPosition and keeps its linked panels in step.
 * Taps, drag releases and outside calls all end in ShowPanel or HidePanel, which record the new
 * target in visible, start the slide and pass the same call on to the links. A drag instead writes
 * the position directly and sends the links a progress value through UpdateLinkedPanels. The
 * pointer handlers share dragging, dragged and deltaPosition, which OnPointerDown has to set up
 * before OnDrag can move anything.
 */
#include "player/hud/PanelMovement.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/input/PointerEventData.h"
#include "engine/render/Camera.h"
#include "engine/render/Ray.h"
#include "foundation/tween/Tween.h"
#include "foundation/tween/TweenMove.h"
#include "player/tree/Node.h"
#include "player/tree/Project.h"

namespace ZozuVeradi::Misc {

Engine::Transform* PanelMovement::PanelTransform() const {
    if (Node* n = node.Get()) return n->transform();
    return transform();
}

Engine::Vector3 PanelMovement::ToParentSpace(const Engine::Vector3& world) const {
    Engine::Transform* t = PanelTransform();
    Engine::Transform* p = t ? t->parent() : nullptr;
    return p ? p->InverseTransformPoint(world) : world;
}

// Starts the panel closed without a slide, then brings the links to that position too. The links
// may not resolve yet at this point, which is why the later entry points call UpdateLinkedPanels
// again.
void PanelMovement::OnEnable() {
    HUDPanel::OnEnable();
    dragged = false;
    visible = false;
    dragging = false;
    if (Engine::Transform* t = PanelTransform()) t->SetLocalPosition(closedPosition);
    UpdateLinkedPanels();
}

void PanelMovement::Show() { ShowPanel(); }
void PanelMovement::Hide() { HidePanel(); }

void PanelMovement::Toggle() {
    if (visible) HidePanel();
    else ShowPanel();
}

void PanelMovement::SlideTo(const Engine::Vector3& target) {
    Engine::Transform* t = PanelTransform();
    if (!t) return;
    Tween::Move(t, kSlideTime)->To(target).Ease(Tween::EaseType::easeOutQuart).Tags({"hud-panel"}).Start();
}

bool PanelMovement::Cascading(const HUDPanel* panel) {
    const auto* m = dynamic_cast<const PanelMovement*>(panel);
    return m && m->cascading_;
}

// Resolves the links before reading them, since linkedPanels stays empty until UpdateLinkedPanels
// succeeds. A panel whose two positions are equal doesn't slide but still records its state and
// opens its links.
void PanelMovement::ShowPanel() {
    UpdateLinkedPanels();
    visible = true;
    if (Movable()) SlideTo(openPosition);
    if (cascading_ || !linkedPanels) return;
    // If A and B link each other, A sets its flag and shows B; B finds A cascading and skips it,
    // so the chain ends there.
    cascading_ = true;
    // A copy: a linked panel may be destroyed or re-resolved while it opens.
    const std::vector<Engine::Ref<HUDPanel>> links = *linkedPanels;
    for (const Engine::Ref<HUDPanel>& r : links) {
        HUDPanel* p = r.Get();
        if (!p || p == this) continue;
        // A linked panel that is passing its own show on right now is not shown again.
        if (Cascading(p)) continue;
        p->Show();
    }
    cascading_ = false;
}

void PanelMovement::HidePanel() {
    UpdateLinkedPanels();
    visible = false;
    if (Movable()) SlideTo(closedPosition);
    if (cascading_ || !linkedPanels) return;
    cascading_ = true;
    const std::vector<Engine::Ref<HUDPanel>> links = *linkedPanels;
    for (const Engine::Ref<HUDPanel>& r : links) {
        HUDPanel* p = r.Get();
        if (!p || p == this) continue;
        if (Cascading(p)) continue;
        p->Hide();
    }
    cascading_ = false;
}

// Takes a leader's progress and doesn't pass it on to this panel's own links. The clamp applies to
// the position only; visible flips at 0.5, even on a panel that cannot move.
void PanelMovement::SetProgress(float progress) {
    visible = progress >= 0.5f;
    if (!Movable()) return;
    Engine::Transform* t = PanelTransform();
    if (!t) return;
    const float k = std::clamp(progress, 0.0f, 1.0f);
    t->SetLocalPosition(closedPosition + (openPosition - closedPosition) * k);
}

void PanelMovement::UpdateLinkedPanels() {
    if (!linkedPanelIds || linkedPanelIds->empty()) return;
    if (!linkedPanels) {
        Node* n = node.Get();
        Project* project = n ? n->project.Get() : nullptr;
        std::vector<Engine::Ref<HUDPanel>> resolved;
        resolved.reserve(linkedPanelIds->size());
        for (int32_t id : *linkedPanelIds) {
            BaseBehaviour* object = project ? project->GetObject(id) : nullptr;
            Engine::GameObject* go = object ? object->gameObject() : nullptr;
            // An id without an object or a HUD panel leaves an empty entry, which the loops over
            // the links skip.
            resolved.emplace_back(go ? go->GetComponent<HUDPanel>() : nullptr);
        }
        // The book's objects may not all exist yet: try again next time.
        if (resolved.empty() || !resolved.front()) return;
        // Kept from here on: once the first link has been found, the ids are not looked up again.
        linkedPanels = std::move(resolved);
    }
    if (!Movable()) return;
    Engine::Transform* t = PanelTransform();
    if (!t) return;
    // Movable was checked above, so this is not zero. Both lengths are squared: a panel halfway
    // along its path reports 0.25, not 0.5.
    const float length2 = (openPosition - closedPosition).sqrMagnitude();
    const float progress = (t->localPosition() - closedPosition).sqrMagnitude() / length2;
    // The panel whose show or hide is being passed on leads; it does not follow back.
    for (const Engine::Ref<HUDPanel>& r : *linkedPanels)
        if (HUDPanel* p = r.Get(); p && !Cascading(p)) p->SetProgress(progress);
}

void PanelMovement::OnPointerDown(Engine::PointerEventData& eventData) {
    dragged = false;
    if (!Movable()) return;
    Engine::Transform* t = PanelTransform();
    if (!t) return;
    // Remembers where on the panel it was grabbed, so that it doesn't jump to the pointer when the
    // drag starts.
    deltaPosition = ToParentSpace(eventData.pointerPressRaycast.worldPosition) - t->localPosition();
    dragging = true;
}

void PanelMovement::OnPointerUp(Engine::PointerEventData& eventData) {
    (void)eventData;
    dragging = false;
}

void PanelMovement::OnPointerClick(Engine::PointerEventData& eventData) {
    (void)eventData;
    // dragged outlives the release and is cleared by the next press, so a click that ends a drag
    // doesn't also toggle the panel.
    if (!dragged) Toggle();
}

void PanelMovement::OnBeginDrag(Engine::PointerEventData& eventData) { (void)eventData; }

void PanelMovement::OnDrag(Engine::PointerEventData& eventData) {
    if (!dragging) return;
    dragged = true;
    Engine::Camera* camera = eventData.pressEventCamera();
    Engine::Transform* t = PanelTransform();
    if (!camera || !t) return;
    const Engine::Ray ray = camera->ScreenPointToRay(Engine::Vector3(eventData.position.x, eventData.position.y, 0.0f));
    const Engine::Vector3 normal = t->forward();
    const float facing = Engine::Vector3::Dot(normal, ray.direction);
    // A ray almost parallel to the panel's plane has no usable hit point, and the division below
    // would blow up.
    if (std::fabs(facing) < 1e-6f) return;
    const float distance = Engine::Vector3::Dot(normal, t->position() - ray.origin) / facing;
    // The plane lies behind the ray's origin.
    if (distance < 0.0f) return;
    const Engine::Vector3 p = ToParentSpace(ray.GetPoint(distance));
    const Engine::Vector3 path = openPosition - closedPosition;
    const float length = path.magnitude();
    const Engine::Vector3 e = path / length;
    // Projects the pointer onto the path and keeps it between the ends. With closed (0, 0, 0),
    // open (0, 200, 0) and a grab-corrected point of (30, 150, 0), k is 150 and the sideways 30 is
    // dropped.
    const float k = std::clamp(Engine::Vector3::Dot(e, p - deltaPosition - closedPosition), 0.0f, length);
    t->SetLocalPosition(closedPosition + e * k);
    UpdateLinkedPanels();
}

void PanelMovement::OnEndDrag(Engine::PointerEventData& eventData) {
    (void)eventData;
    if (Movable()) {
        if (Engine::Transform* t = PanelTransform()) {
            const Engine::Vector3 here = t->localPosition();
            // Settles at the nearer end; an exact tie opens. On a path of 200, a release at 90
            // compares 12100 with 8100 and closes.
            if ((here - openPosition).sqrMagnitude() > (here - closedPosition).sqrMagnitude()) HidePanel();
            else ShowPanel();
        }
    }
    dragging = false;
}

}  // namespace ZozuVeradi::Misc
