#pragma once

#include <functional>

#include "player/actions/BaseAction.h"

namespace ZozuVeradi::Actions {

struct HideShowSettings {
    enum class ActionType { Hide = 0, Show = 1, Toggle = 2 };
    ActionType actionType = ActionType::Hide;

    static HideShowSettings Read(const MapPtr& data, const BaseAction& owner);
    bool operator==(const HideShowSettings&) const = default;
};

// Fades its target nodes out (then hides them), in (after showing them) or the other way
// round, and completes when every fade has ended.
class HideShowAction : public ActionOf<HideShowAction, HideShowSettings> {
public:

    // A zero "time" becomes this when the first fade is set up.
    static constexpr float kMinimumTime = 1.0f / 60.0f;

    void Awake() override;
    void StopPlaying() override;
    void Start() override;
    void Stop() override;

    // Fades one node towards the opacity of `actionType`; `onComplete` runs when it is
    // there (at once for a missing node).
    void AnimateOpacity(Node* node, std::function<void()> onComplete);

    bool isPlaying = false;

private:
    void StopFades();
};

}  // namespace ZozuVeradi::Actions
