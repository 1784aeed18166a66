#pragma once

#include "engine/math/Color32.h"
#include "player/actions/BaseAction.h"

namespace ZozuVeradi::Actions {

struct SetColorSettings {
    // Opaque white when the data has no colour value under "color".
    Engine::Color32 color{255, 255, 255, 255};

    static SetColorSettings Read(const MapPtr& data, const BaseAction& owner);
    bool operator==(const SetColorSettings&) const = default;
};

// A palette button: makes its colour the one that colouring paints with. The choice is shared
// by every scene (one per App) and kept until another palette button changes it.
class SetColorAction : public ActionOf<SetColorAction, SetColorSettings> {
public:
    // The colour colouring uses now; opaque white until a palette button starts.
    static Engine::Color32& selectedColor();

    // "Start" still sees the old colour, "Complete" the new one.
    void Start() override;
};

}  // namespace ZozuVeradi::Actions
