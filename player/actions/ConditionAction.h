#pragma once

#include <cstdint>
#include <string>

#include "engine/math/Vector3.h"
#include "player/actions/BaseAction.h"

namespace ZozuVeradi::Actions {

struct ConditionSettings {
    int32_t intValue = 0;
    float floatValue = 0.0f;
    // A counter action to read; negative for none.
    int32_t counterId = -1;
    // Tolerance of vector comparisons (sum of absolute differences).
    float radius = 0.1f;
    std::string property;
    // In engine units: degrees for "rotation", left-handed for "position".
    Engine::Vector3 vectorValue;
    // The second node of "distance".
    int32_t object2id = -1;

    static ConditionSettings Read(const MapPtr& data, const BaseAction& owner);
    bool operator==(const ConditionSettings&) const = default;
};

// The branch of the action graph: compares a counter's value or a property of the target
// node with a value of its data and fires "Equal" or "Not_Equal", and for numbers then
// "Less" or "Greater".
class ConditionAction : public ActionOf<ConditionAction, ConditionSettings> {
public:
    void Start() override;

private:
    void CompareInt(int32_t v);
    void CompareFloat(float v);
    void CompareVector(const Engine::Vector3& w);
};

}  // namespace ZozuVeradi::Actions
