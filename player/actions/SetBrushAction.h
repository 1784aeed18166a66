#pragma once

#include "player/actions/BaseAction.h"

namespace ZozuVeradi::Actions {

struct SetBrushSettings {
    // Negative: leave the current value.
    float radius = -1.0f;
    float hardness = -1.0f;

    static SetBrushSettings Read(const MapPtr& data, const BaseAction& owner);
    bool operator==(const SetBrushSettings&) const = default;
};

// A brush-size button. The brush is shared by every scene (one per App): radius in screen
// pixels and hardness from 0 (soft) to 10 (hard). It starts at 0 and 0, which paints nothing;
// every brush button's awake puts it back to 50 and 5.
class SetBrushAction : public ActionOf<SetBrushAction, SetBrushSettings> {
public:
    static constexpr float kAwakeRadius = 50.0f;
    static constexpr float kAwakeHardness = 5.0f;

    static float Radius();
    static void SetRadius(float value);
    static float Hardness();
    static void SetHardness(float value);

    void Awake() override;
    // Takes the values it has, then fires "Start"; it never completes.
    void Start() override;
};

}  // namespace ZozuVeradi::Actions
