#pragma once

#include "player/actions/BaseAction.h"

namespace ZozuVeradi::Actions {

struct ComponentSettings {
    // Silence the whole body when the component completes.
    bool stopOnComplete = false;

    static ComponentSettings Read(const MapPtr& data, const BaseAction& owner);
    bool operator==(const ComponentSettings&) const = default;
};

// A reusable sub-graph: the nested actions are its body, its component-in children mark where
// the body begins and its component-out children where it ends (they complete it).
class ComponentAction : public ActionOf<ComponentAction, ComponentSettings> {
public:
    // Fires "Start", then the "Start" exits of the component-in children in order.
    void Start() override;
    // Fires "Stop", then silences every descendant.
    void Stop() override;
    // With stopOnComplete every descendant is silenced first; then fires "Complete".
    void Complete() override;

private:
    // StopPlaying on every descendant, depth first, each before its own children.
    void StopDescendants();
};

}  // namespace ZozuVeradi::Actions
