#pragma once

#include "engine/core/Ref.h"
#include "engine/math/Vector3.h"
#include "player/actions/BaseAction.h"

namespace Engine {
class BaseEventData;
class PointerEventData;
}  // namespace Engine

namespace ZozuVeradi::Components {
class TimelineComponent;
}

namespace ZozuVeradi::Actions {

// Turns the scene's timeline-controls node into a player bar for its target's timeline: play,
// pause and stop buttons, and a progress line whose knob follows playback, can be dragged to
// seek and jumps to a click on the progress area. It never completes.
class TimelineControlsAction : public ActionOf<TimelineControlsAction> {
public:
    void StopPlaying() override;
    void Start() override;
    void Update() override;

    void PlayClicked();
    void PauseClicked();
    void StopClicked();
    // On the knob.
    void PointerDown(Engine::PointerEventData& eventData);
    void PointerUp();
    void Drag(Engine::PointerEventData& eventData);
    // On the progress area.
    void ClickOnProgress(Engine::PointerEventData& eventData);

    Engine::Ref<Components::TimelineComponent> timeline;
    bool isPlaying = false;
    Engine::Ref<Node> playButton;
    Engine::Ref<Node> pauseButton;
    Engine::Ref<Node> stopButton;
    Engine::Ref<Node> progressHandler;
    Engine::Ref<Node> progressButton;
    Engine::Ref<Node> progressBar;
    Engine::Vector3 point0;
    Engine::Vector3 point1;
    Engine::Vector3 deltaPosition;
    bool resumeAfterDrag = false;

private:
    void Bind();
    void AddListeners();
    void RemoveListeners();
    // The play button shown and the pause button hidden, or the other way round (both bound).
    void ShowPlay();
    void ShowPause();
    // The progress line in world space; false when it cannot be had or has no length.
    bool Line(Engine::Vector3& a, Engine::Vector3& b, float& length) const;
    // The pointer in world space at the depth of the knob (the progress area without one), as
    // the camera that took the press sees it.
    bool PointerWorld(const Engine::PointerEventData& eventData, Engine::Vector3& out) const;
    // Knob to the point of the line nearest to `wanted`, and the timeline to its time there.
    void SeekTo(const Engine::Vector3& wanted);

    // From Start to StopPlaying: a stop before any start, or a second one, changes nothing.
    bool started_ = false;
};

}  // namespace ZozuVeradi::Actions
