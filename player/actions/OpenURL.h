#pragma once

#include <string>

#include "player/actions/BaseAction.h"

namespace Engine {
class BaseEventData;
}

namespace ZozuVeradi::Actions {

struct OpenURLSettings {
    std::string url;

    static OpenURLSettings Read(const MapPtr& data, const BaseAction& owner);
    bool operator==(const OpenURLSettings&) const = default;
};

// Makes its target node a link while started: each accepted tap hands the link to the store
// side (which asks the parents first) and fires "Start" and "Complete". The link is never
// opened from here.
class OpenURL : public ActionOf<OpenURL, OpenURLSettings> {
public:
    // A release nearer than this to its press (in square screen pixels) is a tap.
    static constexpr float kMaxTapDistanceSquared = 600.0f;

    void StopPlaying() override;
    void Start() override;

    // The click handler registered on the target's mesh component.
    void Click(Engine::BaseEventData& eventData);
    // `url` without the white space around it.
    std::string TrimmedUrl() const;

    bool eventAssigned = false;
};

}  // namespace ZozuVeradi::Actions
