/*
 * Fades the children of the panel's node in and out together, and for MoveFromCenter also moves
 * them between the centre and their places in the book data. Taps, Show, Hide and SetProgress all
 * go through SetVisible, which acts only on a change of state. OnEnable puts the children into the
 * hidden state that visible = false stands for.
 */
#include "player/hud/PanelToggle.h"

#include "engine/core/Transform.h"
#include "foundation/tween/Tween.h"
#include "foundation/tween/TweenMove.h"
#include "foundation/tween/TweenValue.h"
#include "player/tree/BookData.h"
#include "player/tree/Node.h"

namespace ZozuVeradi::Misc {

namespace {

void SetOpacityOfChildren(Node* n, float opacity) {
    if (!n) return;
    for (const Engine::Ref<BaseBehaviour>& r : n->children)
        if (auto* child = dynamic_cast<Node*>(r.Get())) child->SetOpacity(opacity);
}

}  // namespace

void PanelToggle::OnEnable() {
    HUDPanel::OnEnable();
    visible = false;
    Node* n = node.Get();
    if (!n || n->children.empty()) return;
    for (const Engine::Ref<BaseBehaviour>& r : n->children) {
        BaseBehaviour* child = r.Get();
        if (!child) continue;
        if (type == Type::MoveFromCenter) child->transform()->SetLocalPosition(Engine::Vector3::zero);
        if (auto* childNode = dynamic_cast<Node*>(child)) childNode->SetOpacity(0.0f);
    }
}

void PanelToggle::SetVisible(bool value) {
    if (value == visible) return;
    // Set before the children are looked at, so the state changes even when there is nothing to
    // animate.
    visible = value;
    Node* n = node.Get();
    if (!n || n->children.empty()) return;
    if (type == Type::MoveFromCenter) {
        for (const Engine::Ref<BaseBehaviour>& r : n->children) {
            BaseBehaviour* child = r.Get();
            if (!child) continue;
            // The open place is read from the child's data, because its current position may be
            // the centre or somewhere along an unfinished move.
            const Engine::Vector3 target =
                value ? BookData::Vector3(child->data, "position", Engine::Vector3::zero) : Engine::Vector3::zero;
            Tween::Move(child->transform(), kMoveTime)->To(target).Tags({"hud-panel"}).Start();
        }
    }
    // The first child with a mesh supplies the starting opacity for the whole group. Without one,
    // or if it is not a Node, there is no fade.
    Node* first = nullptr;
    for (const Engine::Ref<BaseBehaviour>& r : n->children) {
        BaseBehaviour* child = r.Get();
        if (child && child->nodeMesh) {
            first = dynamic_cast<Node*>(child);
            break;
        }
    }
    if (!first) return;
    // Ends a fade still running, so that two don't write the same opacities. A reversal at 0.4
    // then continues from 0.4 instead of jumping to an end value.
    Tween::Stop(Tween::Key(this));
    Engine::Ref<Node> owner(n);
    Tween::Value(kFadeTime)
        ->From(first->Opacity())
        .To(value ? 1.0f : 0.0f)
        .OnUpdate([owner](float opacity) { SetOpacityOfChildren(owner.Get(), opacity); })
        .Ease(Tween::EaseType::linear)
        .Target(Tween::Key(this))
        .Tags({"hud-panel"})
        .Start();
}

void PanelToggle::OnPointerClick(Engine::PointerEventData& eventData) {
    (void)eventData;
    SetVisible(!visible);
}

}  // namespace ZozuVeradi::Misc
