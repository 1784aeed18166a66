/*
 * Walks the splines of the listed nodes one at a time. PlayOnSpline picks the next node that has
 * one, PlayPath runs a tween over it whose updates go through Place, and the tween's completion
 * hands the next index back to PlayOnSpline until the walk completes. The tween and the next-frame
 * wait are both keyed to this action, so StopPlaying ends whichever is pending.
 */
#include "player/actions/MoveByPathAction.h"

#include <algorithm>
#include <memory>

#include "engine/core/Transform.h"
#include "foundation/tween/Tween.h"
#include "player/components/SplineComponent.h"
#include "player/tree/BookData.h"
#include "player/tree/Node.h"

namespace ZozuVeradi::Actions {

namespace {

// The move stops just short of each path's end point.
constexpr float kMaxValue = 0.999f;

}  // namespace

MoveByPathSettings MoveByPathSettings::Read(const MapPtr& data, const BaseAction&) {
    MoveByPathSettings s;
    s.local = BookData::Bool(data, "local", false);
    s.loop = BookData::Bool(data, "loop", false);
    s.pingpong = BookData::Bool(data, "pingpong", false);
    s.flip = BookData::Bool(data, "flip", false);
    return s;
}

void MoveByPathAction::StopPlaying() {
    BaseAction::StopPlaying();
    // The key is built from the BaseAction pointer here and wherever a tween is targeted; both
    // sides must use the same cast, or the stop could miss the tween.
    Tween::Stop(Tween::Key(static_cast<BaseAction*>(this)));
}

void MoveByPathAction::Start() {
    StopPlaying();
    BaseAction::Start();
    Node* node = targetNode.Get();
    if (!node) return;
    // Taken once only: on a later start the node may still be turned by a path, and reading it
    // again would add one turn on top of another.
    if (!initialized) {
        initialRotation = node->transform()->localEulerAngles();
        initialized = true;
    }
    PlayOnSpline(0, false);
}

void MoveByPathAction::PlayOnSpline(int index, bool reverse) {
    const int count = static_cast<int>(targetNodes.size());
    if (count == 0) return;
    // A second restart within one walk means a whole pass found no path: with "loop" the walk
    // would spin for ever, so it ends as without it.
    int restarts = 0;
    for (;;) {
        if (!(reverse && index < 0)) {
            if (index >= 0 && index < count) {
                Node* node = targetNodes[static_cast<std::size_t>(index)].Get();
                if (auto* spline = node ? node->Get<Components::SplineComponent>() : nullptr) {
                    PlayPath(index, reverse, *spline);
                    return;
                }
                index += reverse ? -1 : 1;
                continue;
            }
            // With three nodes, the forward walk arrives here with index 3 and goes on in reverse
            // from 2, so the last path is itself run back. The way back is over when the index
            // reaches -1.
            if (index >= count && pingpong && !reverse) {
                index = count - 1;
                reverse = true;
                continue;
            }
        }
        if (!loop || ++restarts > 1) {
            Complete();
            return;
        }
        index = 0;
        reverse = false;
    }
}

void MoveByPathAction::Place(Components::SplineComponent& spline, float value, bool reverse) {
    Node* node = targetNode.Get();
    if (!node) return;
    // The value is a share of the length, not of the spline's points. With a total length of 200,
    // a value of 1 is held to 0.999 and looks up length 199.8.
    const float position = spline.LengthToIndex(spline.totalLength * std::clamp(value, 0.0f, kMaxValue));
    node->transform()->SetPosition(spline.GetPointAt(position));
    if (!local) return;
    const Engine::Vector3 reference = flip && reverse ? Engine::Vector3::down : Engine::Vector3::up;
    const float turn = spline.GetRotationAt(position, reference).eulerAngles().z;
    // Only z follows the path; x and y are put back to their first-start values on every update. A
    // first z of 30 and a turn of 45 give 75.
    node->transform()->SetLocalEulerAngles(
        Engine::Vector3(initialRotation.x, initialRotation.y, initialRotation.z + turn));
}

void MoveByPathAction::PlayPath(int index, bool reverse, Components::SplineComponent& spline) {
    const Tween::Key self(static_cast<BaseAction*>(this));
    // Whatever ran before (a restart from a "Start" relation, say) gives way to this path.
    Tween::Stop(self);

    // The callbacks hold the action weakly and check the spline before use, so an update that
    // comes after either is gone moves nothing.
    std::weak_ptr<BaseAction> weak = weak_from_this();
    Engine::Ref<Components::SplineComponent> path(&spline);
    auto tween = Tween::Value(std::max(time, 0.0f));
    tween->From(reverse ? 1.0f : 0.0f).To(reverse ? 0.0f : 1.0f).Target(self);
    tween->OnUpdate([weak, path, reverse](float v) {
        auto me = std::static_pointer_cast<MoveByPathAction>(weak.lock());
        Components::SplineComponent* s = path.Get();
        if (me && s) me->Place(*s, v, reverse);
    });
    tween->OnComplete([weak, index, reverse] {
        auto me = std::static_pointer_cast<MoveByPathAction>(weak.lock());
        if (!me) return;
        const int next = reverse ? index - 1 : index + 1;
        if (!me->startingPath_) {
            me->PlayOnSpline(next, reverse);
            return;
        }
        auto wait = Tween::NextFrame([weak, next, reverse] {
            if (auto again = std::static_pointer_cast<MoveByPathAction>(weak.lock())) again->PlayOnSpline(next, reverse);
        });
        // Under the same key as the path's tween, so that a stop between two paths of no length
        // also cancels the step to the next one.
        wait->Target(Tween::Key(static_cast<BaseAction*>(me.get())));
        wait->Start();
    });
    startingPath_ = true;
    tween->Start();
    startingPath_ = false;
}

}  // namespace ZozuVeradi::Actions
