#pragma once

#include <cstdint>
#include <string>

#include "player/actions/BaseAction.h"

namespace ZozuVeradi::Actions {

// Counts its starts: "Start" counts up, "Decrement" down (each fires "Complete"),
// "Reset" goes back to 0 and fires "Reset". Condition actions read the count.
class CounterAction : public ActionOf<CounterAction> {
public:
    void InvokeMethod(const std::string& name) override;
    void Start() override;
    void ResetAction() override;

    int32_t Value() const { return value; }

    int32_t value = 0;
};

}  // namespace ZozuVeradi::Actions
