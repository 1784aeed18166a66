/*
 * Turns one comparison into exits of the action graph. Read converts the book's value into engine
 * units once, so that Start can compare it directly with live values. Start picks a single source,
 * a counter or a property of the target node, and hands its value to the matching Compare method.
 * When the source can't be found, no comparison exit fires.
 */
#include "player/actions/ConditionAction.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "player/tree/BookData.h"
#include "player/tree/Node.h"
#include "player/tree/Project.h"
#include "player/actions/CounterAction.h"
#include "player/components/FrameAnimationComponent.h"
#include "player/components/MeshComponent.h"

namespace ZozuVeradi::Actions {

namespace {

constexpr float kRadToDeg = 180.0f / 3.1415927f;
constexpr float kMinRadius = 0.1f;

}  // namespace

ConditionSettings ConditionSettings::Read(const MapPtr& data, const BaseAction&) {
    ConditionSettings s;
    s.intValue = BookData::Int(data, "int_value", 0);
    s.floatValue = BookData::Float(data, "float_value", 0.0f);
    s.counterId = BookData::Int(data, "counter", -1);
    // The floor keeps a missing, zero or negative radius from demanding an exact vector match: 0
    // becomes 0.1, while 0.5 stays.
    s.radius = std::max(BookData::Float(data, "radius", kMinRadius), kMinRadius);
    s.property = BookData::String(data, "property");
    Engine::Vector3 v = BookData::Vector3(data, "vector_value", Engine::Vector3(0.0f, 0.0f, 0.0f));
    s.object2id = BookData::Int(data, "object2", -1);
    // Book rotations are radians and book positions right-handed.
    if (s.property == "rotation") v = Engine::Vector3(v.x * kRadToDeg, v.y * kRadToDeg, v.z * kRadToDeg);
    else if (s.property == "position") v.z = -v.z;
    s.vectorValue = v;
    return s;
}

void ConditionAction::CompareInt(int32_t v) {
    // Equality is reported first and the direction second: 3 against an intValue of 5 fires
    // "Not_Equal", then "Less".
    InvokeRelations(v == intValue ? "Equal" : "Not_Equal");
    if (v < intValue) InvokeRelations("Less");
    else if (v > intValue) InvokeRelations("Greater");
}

// The comparison is exact, as radius applies to vectors only. A NaN fires "Not_Equal" alone, since
// it is neither less nor greater.
void ConditionAction::CompareFloat(float v) {
    InvokeRelations(v == floatValue ? "Equal" : "Not_Equal");
    if (v < floatValue) InvokeRelations("Less");
    else if (v > floatValue) InvokeRelations("Greater");
}

void ConditionAction::CompareVector(const Engine::Vector3& w) {
    // The differences add up over the axes: 0.05, 0.04 and 0.03 make 0.12, which misses a radius
    // of 0.1 although each axis alone is within it.
    const float sum =
        std::fabs(w.x - vectorValue.x) + std::fabs(w.y - vectorValue.y) + std::fabs(w.z - vectorValue.z);
    InvokeRelations(sum <= radius ? "Equal" : "Not_Equal");
}

void ConditionAction::Start() {
    BaseAction::Start();

    // A counter id of 0 or more takes precedence over the property. An entry that is missing or no
    // counter ends the start without a comparison.
    if (counterId >= 0) {
        Project* p = project.Get();
        std::shared_ptr<BaseAction> entry = p ? p->GetAction(counterId) : nullptr;
        if (auto* counter = dynamic_cast<CounterAction*>(entry.get())) CompareInt(counter->Value());
        return;
    }

    Node* node = targetNode.Get();
    if (!node) return;
    Engine::Transform* t = node->transform();

    if (property == "localPositionX") CompareFloat(t->localPosition().x);
    else if (property == "localPositionY") CompareFloat(t->localPosition().y);
    else if (property == "localPositionZ") CompareFloat(t->localPosition().z);
    else if (property == "worldPositionX") CompareFloat(t->position().x);
    else if (property == "worldPositionY") CompareFloat(t->position().y);
    else if (property == "worldPositionZ") CompareFloat(t->position().z);
    else if (property == "position") CompareVector(t->localPosition());
    else if (property == "rotation") {
        const Engine::Vector3 r = node->localRotation();
        // x and y change sign to match the sense of the book's angles, which Read only scales to
        // degrees.
        CompareVector(Engine::Vector3(-r.x, -r.y, r.z));
    } else if (property == "scale") {
        // Zero on both sides takes z out of the sum, so a scale is compared in x and y only.
        vectorValue.z = 0.0f;
        const Engine::Vector3 s = t->localScale();
        CompareVector(Engine::Vector3(s.x, s.y, 0.0f));
    } else if (property == "distance") {
        Project* p = project.Get();
        BaseBehaviour* other = p ? p->GetObject(object2id) : nullptr;
        if (!other) return;
        CompareFloat(Engine::Vector3::Distance(other->transform()->position(), t->position()));
    } else if (property == "visible") {
        Components::MeshComponent* mesh = node->Get<Components::MeshComponent>();
        // A node without a mesh counts as not visible, and the configured values play no part
        // here.
        InvokeRelations(mesh && mesh->VisibleInHierarchy() ? "Equal" : "Not_Equal");
    } else if (property == "currentFrame") {
        // Frames count from 1 in book data; without a frame animation nothing fires.
        auto* frames = node->Get<Components::FrameAnimationComponent>();
        if (!frames) return;
        CompareInt(frames->currentFrame + 1);
    } else {
        Engine::Log::Error("Unknown condition property: " + property);
    }
}

}  // namespace ZozuVeradi::Actions
