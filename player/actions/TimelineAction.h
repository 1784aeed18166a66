#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/Ref.h"
#include "foundation/tween/Tween.h"
#include "player/actions/BaseAction.h"

namespace ZozuVeradi::Components {
class TimelineComponent;
}

namespace ZozuVeradi::Actions {

struct TimelineActionSettings {
    bool loop = false;
    bool pingPong = false;
    // Frames of a frame-by-frame animation, whole seconds of keyframe tracks; both 0: all.
    int32_t fromFrame = 0;
    int32_t toFrame = 0;
    // Within 0.001..100.
    float speed = 1.0f;

    static TimelineActionSettings Read(const MapPtr& data, const BaseAction& owner);
    bool operator==(const TimelineActionSettings&) const = default;
};

// Plays a stretch of its target node's timeline, from "from" to "to" at a speed, once,
// looping or there and back, and completes at the end of a run that ends. One timeline action
// drives a node at a time: starting one stops the others on the same node.
class TimelineAction : public ActionOf<TimelineAction, TimelineActionSettings> {
public:
    static constexpr const char* kTweenTag = "timeline";

    void StopPlaying() override;
    void Start() override;

    bool isPlaying = false;
    Engine::Ref<Components::TimelineComponent> timeline;
    std::shared_ptr<Tween::Base> tween;

private:
    // Starts the run on `component`; false when there is nothing to run.
    bool Play(Components::TimelineComponent& component);
    void OnRunComplete();

    // Set while the run's tween starts: a run of no length ends there, and its completion
    // waits for the next frame so that "Start" comes first and a restart from "Complete"
    // cannot recurse.
    bool starting_ = false;
    std::shared_ptr<Tween::Base> pendingComplete_;
};

}  // namespace ZozuVeradi::Actions
