/*
 * Plays one tween per target node toward the target vector. Start builds the list through
 * SetupTweens, hangs the repeat, reverse and completion callbacks on the last tween that exists,
 * then starts them all. SetupTweens records each node's value in initialVector before anything
 * moves; offsets, loop repeats and the reset in Stop all work from that record, matched by index
 * to targetNodes. StopTweens and the run counter keep a finished or stopped run from disturbing
 * the next one.
 */
#include "player/actions/TransformAction.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "engine/core/Transform.h"
#include "player/tree/BookData.h"
#include "player/tree/Node.h"
#include "player/RenderOrderManager.h"
#include "player/tree/Scene.h"
#include "player/hud/TweenRotate.h"
#include "player/actions/EaseNames.h"
#include "player/components/MeshComponent.h"

namespace ZozuVeradi::Actions {

namespace {

constexpr float kPi = 3.1415927f;
const std::string kBounceTag = "tap-bounce";

}  // namespace

// A missing type and an unknown word both give None. SetupTweens then leaves every entry null and
// Start completes at once.
TransformAction::Kind TransformAction::TypeKind() const {
    if (!transformType) return Kind::None;
    if (*transformType == "position") return Kind::Position;
    if (*transformType == "rotation") return Kind::Rotation;
    if (*transformType == "scale") return Kind::Scale;
    return Kind::None;
}

TransformSettings TransformSettings::Read(const MapPtr& data, const BaseAction&) {
    TransformSettings s;
    if (BookData::IsString(data, "transform_type")) s.transformType = BookData::String(data, "transform_type");
    s.loop = BookData::Bool(data, "loop", false);
    s.pingPong = BookData::Bool(data, "ping_pong", false);
    s.isLocal = BookData::Bool(data, "is_local", true);
    s.isOffset = BookData::Bool(data, "is_offset", false);
    s.resetOnStop = BookData::Bool(data, "reset_on_stop", false);

    const EaseNames::Result ease = EaseNames::Read(data);
    s.easeType = ease.ease;
    // When readOn is false the target vector keeps its default and the unit conversion is skipped;
    // the fields read so far are still returned.
    if (!ease.readOn) return s;

    s.targetVector = BookData::Vector3(data, "target_vector", Engine::Vector3(0, 0, 0));
    // The data gives rotations in radians while the nodes turn in degrees, so 1.5707964 becomes
    // about 90. Positions and scales are taken as they are.
    if (s.transformType == "rotation") {
        s.targetVector.x = s.targetVector.x * 180.0f / kPi;
        s.targetVector.y = s.targetVector.y * 180.0f / kPi;
        s.targetVector.z = s.targetVector.z * 180.0f / kPi;
    }
    return s;
}

TransformAction::TweenList* TransformAction::SetupTweens() {
    // An existing list is handed back as it is, without recording the start values again. A
    // missing target returns null before the list is created, so a later call can try afresh.
    if (tweens) return &*tweens;
    for (const Engine::Ref<Node>& ref : targetNodes)
        if (!ref) return nullptr;

    const Kind kind = TypeKind();
    // One slot per target, so that index i means the same node in targetNodes, initialVector and
    // tweens.
    tweens.emplace(targetNodes.size());
    if (kind == Kind::None) return &*tweens;

    // A tap bounce under way would fight the scale tween and put its own start back when it
    // ends; it is finished first, so that the start values below are the resting ones.
    if (kind == Kind::Scale) {
        for (const Engine::Ref<Node>& ref : targetNodes)
            if (Node* node = ref.Get()) Tween::Finish(Tween::Key(node), kBounceTag);
    }

    std::vector<Engine::Vector3> start;
    start.reserve(targetNodes.size());
    for (const Engine::Ref<Node>& ref : targetNodes) {
        Node* node = ref.Get();
        if (!node) {
            // The zero only holds the place, to keep later indices aligned.
            start.emplace_back(0, 0, 0);
            continue;
        }
        switch (kind) {
            case Kind::Rotation: start.push_back(node->localRotation()); break;
            case Kind::Position: start.push_back(node->transform()->localPosition()); break;
            default: start.push_back(node->transform()->localScale()); break;
        }
    }
    // These are local values, because ResetState writes them back through the local setters.
    initialVector = std::move(start);

    Scene* s = scene.Get();
    Tween::TagList tags{"transform"};
    if (s) tags.push_back(s->tweenSceneTag);
    const bool paused = s && s->IsPaused();

    for (std::size_t i = 0; i < targetNodes.size(); ++i) {
        Node* node = targetNodes[i].Get();
        if (!node) continue;
        Engine::Vector3 end = targetVector;
        // The offset is added for each kind, scale included: a start of (1, 0, 0) with a target of
        // (0, 2, 0) ends at (1, 2, 0).
        if (isOffset) end = end + (*initialVector)[i];

        std::shared_ptr<Tween::TweenVector3> tween;
        if (kind == Kind::Rotation) {
            auto rotate = ZozuVeradi::TweenRotate::Rotate(node, 1.0f, 0.0f);
            // Exactly from here to the end, never the shorter way round.
            rotate->DisableAngleFixing().From(node->localRotation());
            tween = rotate;
        } else if (kind == Kind::Scale) {
            tween = Tween::Scale(Tween::Key(node), 1.0f, 0.0f);
        } else {
            auto move = Tween::Move(Tween::Key(node), time, 0.0f);
            move->SetLocal(isLocal);
            if (node->Get<Components::MeshComponent>()) {
                // Depth changes the drawing order.
                Engine::Ref<Node> target(node);
                Engine::Ref<IRenderOrderManager> manager = context->renderOrder;
                // The callback holds references to the node and the manager instead of the action,
                // and does nothing once the node is gone.
                move->OnUpdate(Tween::Action([target, manager] {
                    Node* n = target.Get();
                    if (!n) return;
                    if (auto* orders = dynamic_cast<RenderOrderManager*>(manager.Get())) orders->UpdateHierarchy(n);
                }));
            }
            tween = move;
        }
        // The end values given at creation are placeholders; To and Time set the ones that count
        // for all three kinds.
        tween->To(end);
        tween->SetLoop(loop).SetPingPong(pingPong).Ease(easeType).Time(time).Tags(tags);
        if (paused) tween->Pause();
        (*tweens)[i] = tween;
    }
    return &*tweens;
}

// Uses the shorter of the two lists, in case the targets changed after the values were recorded.
// The record outlives the tweens, so this also works after a run has ended.
void TransformAction::ResetState() {
    if (!initialVector) return;
    const Kind kind = TypeKind();
    const std::size_t n = std::min(initialVector->size(), targetNodes.size());
    for (std::size_t i = 0; i < n; ++i) {
        Node* node = targetNodes[i].Get();
        if (!node) continue;
        const Engine::Vector3& v = (*initialVector)[i];
        switch (kind) {
            case Kind::Rotation: node->SetLocalRotation(v); break;
            case Kind::Position: node->transform()->SetLocalPosition(v); break;
            case Kind::Scale: node->transform()->SetLocalScale(v); break;
            case Kind::None: break;
        }
    }
}

void TransformAction::StopTweens() {
    if (!tweens) return;
    // The list is moved out and cleared before any Stop call, so code that runs from a tween's
    // callbacks finds no list to stop a second time.
    TweenList list = std::move(*tweens);
    tweens.reset();
    for (const auto& t : list)
        if (t) t->Stop();
}

void TransformAction::Start() {
    // A start during a run is ignored entirely: not even "Start" fires.
    if (targetNodes.empty() || playing) return;
    playing = true;
    // Each run keeps its own number. If run 1 is stopped and run 2 begins, a late final callback
    // from run 1 compares 1 with 2 and leaves playing set.
    const uint64_t run = ++run_;
    InvokeRelations("Start");

    // SetupTweens would return an older list unchanged; dropping it makes the new run start from
    // where the nodes stand now.
    StopTweens();
    TweenList* list = SetupTweens();
    if (!list) return;

    // All tweens share the same time, so the last one can speak for the whole group and each
    // relation fires once rather than once per node.
    std::shared_ptr<Tween::Base> last;
    for (const auto& t : *list)
        if (t) last = t;
    if (!last) {
        Complete();
        return;
    }

    // The action owns the tweens, so their callbacks hold it weakly; a strong pointer would keep
    // both alive in a cycle.
    std::weak_ptr<BaseAction> weak = weak_from_this();
    auto self = [weak] { return std::static_pointer_cast<TransformAction>(weak.lock()); };
    if (loop) {
        // Nodes return to their recorded start before "Repeat" fires. A looping run gets no
        // completion callback here.
        last->OnRepeat([self] {
            if (auto me = self()) {
                me->ResetState();
                me->InvokeRelations("Repeat");
            }
        });
    } else {
        last->OnFinal([self, run] {
            auto me = self();
            if (me && me->run_ == run) me->playing = false;
        });
        last->OnComplete([self] {
            auto me = self();
            if (!me) return;
            // Other tweens may not have ended when this one does, so they are finished before
            // "Complete" fires. The list is taken out first, which leaves the action free for a
            // new run started by a relation.
            if (me->tweens) {
                TweenList ended = std::move(*me->tweens);
                me->tweens.reset();
                for (const auto& t : ended)
                    if (t) t->Finish();
            }
            me->Complete();
        });
    }
    if (pingPong) {
        last->OnReverse([self] {
            if (auto me = self()) me->InvokeRelations("Reverse");
        });
    }

    // A copy: a zero-length run completes inside Start and forgets the list.
    const TweenList toStart = *list;
    for (const auto& t : toStart)
        if (t) t->Start();
}

void TransformAction::Stop() {
    // Values are put back only if there is still one for each target. A Stop after the run has
    // ended resets the nodes too, since the record is kept.
    if (resetOnStop && initialVector && initialVector->size() == targetNodes.size()) ResetState();
    BaseAction::Stop();
}

void TransformAction::StopPlaying() {
    BaseAction::StopPlaying();
    playing = false;
    StopTweens();
}

// Clears only the flag that blocks Start; tweens still listed are stopped by the next Start.
void TransformAction::ResetAction() {
    BaseAction::ResetAction();
    playing = false;
}

}  // namespace ZozuVeradi::Actions
