/*
 * Lets a click or a turning finger drive the transform actions linked to this one, in one of two
 * modes read from the book's table. Start undoes the previous run, then either puts a wheel
 * component on the target's object or registers a click listener on its mesh. The wheel calls back
 * with a progress, which goes to tweens prepared at the first spin start; a click is projected
 * onto the node's plane, and the linked actions are retargeted and restarted. What a start took
 * from a mesh is remembered in a member, and StopPlaying gives it back.
 */
#include "player/actions/InfluenceAction.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/input/EventTrigger.h"
#include "engine/input/PointerEventData.h"
#include "engine/render/Camera.h"
#include "player/actions/InfluenceRotator.h"
#include "player/tree/BookData.h"
#include "player/tree/Node.h"
#include "player/tree/Project.h"

namespace ZozuVeradi::Actions {

namespace {

// Together with the action's address this identifies the click listener, so adding and removing
// must use the same pair.
constexpr int kClickHandler = 1;
constexpr const char* kUpdateExit = "Update";

}  // namespace

InfluenceSettings InfluenceSettings::Read(const MapPtr& data, const BaseAction& owner) {
    InfluenceSettings s;
    const std::string who = "Influence " + std::to_string(owner.id) + ": ";
    // Any other text leaves the default, Spin.
    if (BookData::String(data, "influence_type") == "move") s.type = Type::Move;
    auto number = [&](const char* key) {
        const float v = BookData::Float(data, key, 0.0f);
        // Replaced here once, because a NaN would pass through the later velocity and time
        // arithmetic.
        if (std::isfinite(v)) return v;
        Engine::Log::Error(who + key + " is not a finite number; 0 is used");
        return 0.0f;
    };
    s.friction = number("friction");
    s.sleepVelocity = number("sleep_velocity");
    s.maxVelocity = number("max_velocity");
    s.minVelocity = number("min_velocity");
    s.minForStop = number("min_for_stop");
    s.banRotation = BookData::Bool(data, "ban_rotation", false);
    s.banX = BookData::Bool(data, "ban_x", false);
    s.banY = BookData::Bool(data, "ban_y", false);

    if (s.type == Type::Spin) {
        // These cases are only logged and the fields keep the values as read; SpinUpper and
        // SpinLower do the correcting.
        if (s.maxVelocity < 0.0f)
            Engine::Log::Error(who + "max_velocity is below 0; the wheel does not spin by itself");
        else if (s.minVelocity > s.maxVelocity)
            Engine::Log::Error(who + "min_velocity is above max_velocity; the wheel keeps to max_velocity");
    }
    return s;
}

float InfluenceSettings::SpinUpper() const { return std::max(maxVelocity, 0.0f); }

// std::clamp needs its low bound not to exceed its high one, which SpinUpper guarantees by never
// going below 0. A minimum of 5 with a maximum of 3 gives 3; a maximum of -2 makes both bounds 0.
float InfluenceSettings::SpinLower() const { return std::clamp(minVelocity, 0.0f, SpinUpper()); }

InfluenceAction::~InfluenceAction() {
    // The wheel outlives its action only until its object goes; it lets the view go now.
    if (InfluenceRotator* r = rotator.Get()) r->Detach();
}

std::vector<std::shared_ptr<TransformAction>> InfluenceAction::LinkedTransforms() const {
    std::vector<std::shared_ptr<TransformAction>> out;
    if (!relations) return out;
    Project* p = project.Get();
    for (const Relation& r : *relations) {
        if (r.exitPoint != kUpdateExit) continue;
        std::shared_ptr<BaseAction> target;
        // A relation with a cached action is resolved through that alone: if the action is gone,
        // the id is not tried. The cast below drops a null target as well as other kinds of
        // action.
        if (r.HasCachedAction()) target = r.action.lock();
        else if (p) target = p->GetAction(r.actionId);
        if (auto transform = std::dynamic_pointer_cast<TransformAction>(target)) out.push_back(std::move(transform));
    }
    return out;
}

// Can be called repeatedly: each reference is cleared once its share is given back, so the
// collider count drops once per spin start. The prepared tweens and the click handler stay for the
// next start.
void InfluenceAction::StopPlaying() {
    if (Components::MeshComponent* mesh = clickMesh_.Get())
        mesh->RemoveEvent(Engine::EventTriggerType::PointerClick, {this, kClickHandler});
    clickMesh_.Reset();
    if (InfluenceRotator* r = rotator.Get()) {
        r->Detach();
        // Destroying waits for the end of the frame; until then it must take nothing.
        r->SetEnabled(false);
        Engine::Destroy(r);
    }
    rotator.Reset();
    if (Components::MeshComponent* mesh = spinCollider_.Get())
        mesh->SetColliderReferenceCount(mesh->ColliderReferenceCount() - 1);
    spinCollider_.Reset();
    BaseAction::StopPlaying();
}

void InfluenceAction::Start() {
    // Starting over a running action would otherwise leave a second wheel on the object and the
    // collider count raised twice.
    StopPlaying();
    Node* node = targetNode.Get();
    Components::MeshComponent* mesh = node ? node->Get<Components::MeshComponent>() : nullptr;
    if (!mesh) return;
    if (type == Type::Spin) StartSpin(*node, *mesh);
    else StartMove(*mesh);
}

void InfluenceAction::StartSpin(Node& node, Components::MeshComponent& mesh) {
    mesh.SetColliderReferenceCount(mesh.ColliderReferenceCount() + 1);
    spinCollider_ = &mesh;
    auto* wheel = node.gameObject()->AddComponent<InfluenceRotator>();
    // The wheel keeps only a weak pointer to the action, so it does not prolong the action's life.
    wheel->Setup(&node, std::static_pointer_cast<InfluenceAction>(weak_from_this().lock()));
    rotator = wheel;
    if (!tweens && relations) PrepareTweens();
}

void InfluenceAction::PrepareTweens() {
    // Set before the loop, so that an action with nothing linked also counts as prepared and is
    // not searched again at the next start.
    tweens.emplace();
    for (const std::shared_ptr<TransformAction>& transform : LinkedTransforms()) {
        TransformAction::TweenList* list = transform->SetupTweens();
        if (!list) continue;
        const TweenList prepared = *list;
        // Started and stopped at once, each takes its start values; from then on the wheel
        // scrubs it.
        for (const auto& tween : prepared) {
            if (!tween) continue;
            tween->Start();
            tween->Stop();
        }
        tweens->push_back(prepared);
    }
}

void InfluenceAction::StartMove(Components::MeshComponent& mesh) {
    if (!entry) {
        // The handler is stored in this action, so a shared pointer captured in it would form a
        // cycle and the action would never be freed.
        std::weak_ptr<BaseAction> weak = weak_from_this();
        entry = [weak](Engine::BaseEventData& e) {
            if (auto me = std::static_pointer_cast<InfluenceAction>(weak.lock())) me->ClickEvent(e);
        };
    }
    mesh.AddEvent(Engine::EventTriggerType::PointerClick, {this, kClickHandler}, *entry);
    clickMesh_ = &mesh;
    for (const std::shared_ptr<TransformAction>& transform : LinkedTransforms()) transform->StopPlaying();
}

void InfluenceAction::UpdateSpinProgress(float progress) {
    if (!tweens) return;
    for (const TweenList& list : *tweens)
        for (const auto& tween : list)
            if (tween) tween->SetProgress(progress);
}

void InfluenceAction::ClickEvent(Engine::BaseEventData& eventData) {
    auto* pointer = dynamic_cast<Engine::PointerEventData*>(&eventData);
    Node* node = targetNode.Get();
    if (!pointer || !node) return;
    Engine::Camera* camera = pointer->pressEventCamera();
    if (!camera) return;
    const Engine::Transform* t = node->transform();
    Engine::Vector3 hit;
    // The plane goes through the node's position, across its forward axis. A ray that runs along
    // it or meets it behind the camera gives no point, and the click is dropped.
    if (!InfluenceRotator::CastOnPlane(*camera, pointer->position, t->position(), -t->forward(), hit)) return;
    SetMovePosition(hit);
}

void InfluenceAction::SetMovePosition(const Engine::Vector3& position) {
    // Fired before the linked actions are looked up, so that what "Start" changes already counts
    // for this move.
    InvokeRelations("Start");
    for (const std::shared_ptr<TransformAction>& transform : LinkedTransforms()) {
        Node* first = nullptr;
        // The first target that still exists sets the starting point and the distance; an action
        // with none left is skipped.
        for (const Engine::Ref<Node>& ref : transform->targetNodes)
            if ((first = ref.Get())) break;
        if (!first) continue;

        Engine::Transform* moved = first->transform();
        const Engine::Vector3 from = moved->position();
        Engine::Vector3 to = position;
        if (!banRotation) {
            // Faces the way it goes.
            Engine::Vector3 e = moved->localEulerAngles();
            // Compares with the requested point, before banX is applied, so the node can turn
            // without travelling in x. From x = 3, a point at x = 1 gives 0 degrees and one at x =
            // 5, or at 3 itself, gives 180.
            e.y = position.x < from.x ? 0.0f : 180.0f;
            moved->SetLocalEulerAngles(e);
        }
        if (banX) to.x = from.x;
        if (banY) to.y = from.y;

        transform->StopPlaying();
        transform->initialVector.reset();
        transform->targetVector = to;
        transform->isLocal = false;
        // Distance over speed: 6 units at 2 units per second take 3 seconds. A speed of 0 would
        // divide by zero, so the linked action then keeps the time it has.
        if (maxVelocity != 0.0f) transform->time = (to - from).magnitude() / maxVelocity;
        transform->Start();
    }
}

}  // namespace ZozuVeradi::Actions
