/*
 * Ties a playback bar in the scene to one node's timeline: buttons play, pause and stop it, and a
 * knob both shows and sets the time. Start finds the timeline, Bind finds the bar's parts by name,
 * and the listeners lead to the click and drag handlers. Knob and time are converted both ways
 * along the progress line, by SeekTo from a point to a time and by Update from the time to a
 * point. Update moves the knob only while isPlaying is set, and resumeAfterDrag carries a running
 * timeline from the pause at the press to the release.
 */
#include "player/actions/TimelineControlsAction.h"

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Transform.h"
#include "engine/input/EventTrigger.h"
#include "engine/input/PointerEventData.h"
#include "engine/math/Mathf.h"
#include "engine/render/Camera.h"
#include "player/components/CameraComponent.h"
#include "player/components/MeshComponent.h"
#include "player/components/TimelineComponent.h"
#include "player/tree/BookData.h"
#include "player/tree/Math.h"
#include "player/tree/Node.h"
#include "player/tree/Scene.h"

namespace ZozuVeradi::Actions {

namespace {

// Listener identities on the bar's event triggers: one per handler.
enum Handler : int { kPlay = 1, kPause, kStop, kProgress, kKnobDrag, kKnobDown, kKnobUp };

using Trigger = Engine::EventTriggerType;

Components::MeshComponent* MeshOf(const Engine::Ref<Node>& ref) {
    Node* n = ref.Get();
    return n ? n->Get<Components::MeshComponent>() : nullptr;
}

std::string NameOf(const BaseBehaviour* b) { return b ? BookData::String(b->data, "name") : std::string(); }

}  // namespace

void TimelineControlsAction::Start() {
    // Fires even when no timeline is found. In that case started_ is not set here and the bar is
    // not bound.
    InvokeRelations("Start");
    Node* target = targetNode.Get();
    Components::TimelineComponent* line = target ? target->Get<Components::TimelineComponent>() : nullptr;
    if (!line) return;
    timeline = line;
    started_ = true;
    Bind();
}

void TimelineControlsAction::Bind() {
    Scene* s = scene.Get();
    if (!s) return;
    BaseBehaviour* controls = nullptr;
    for (BaseBehaviour* b : s->ChildrenEnumerator()) {
        // The first child whose data has this key is taken as the bar; further ones are not looked
        // at.
        if (BookData::Has(b->data, "timeline_controls")) {
            controls = b;
            break;
        }
    }
    if (!controls) return;

    // What a previous start bound listens no more; the listeners go on again below.
    RemoveListeners();
    // The loop overwrites the stored parts, so the removal above had to come first, while the
    // fields still led to the old ones.
    for (const Engine::Ref<BaseBehaviour>& ref : controls->children) {
        auto* child = dynamic_cast<Node*>(ref.Get());
        if (!child) continue;
        const std::string name = NameOf(child);
        if (name == "PlayButton") {
            playButton = child;
        } else if (name == "PauseButton") {
            pauseButton = child;
        } else if (name == "StopButton") {
            stopButton = child;
        } else if (name == "ProgressBar") {
            progressBar = child;
            const std::vector<Engine::Vector3> points = BookData::Vector3s(child->data, "points");
            // A missing point becomes zero. With both at zero the line has no length, and seeking
            // is then ignored.
            point0 = points.size() > 0 ? points[0] : Engine::Vector3::zero;
            point1 = points.size() > 1 ? points[1] : Engine::Vector3::zero;
        } else if (name == "ProgressStateMask") {
            for (const Engine::Ref<BaseBehaviour>& inner : child->children) {
                auto* part = dynamic_cast<Node*>(inner.Get());
                // A part without a mesh cannot receive pointer events, so it is not taken.
                if (!part || !part->Get<Components::MeshComponent>()) continue;
                const std::string partName = NameOf(part);
                if (partName == "ProgressHandler") progressHandler = part;
                else if (partName == "ProgressButton") progressButton = part;
            }
        }
    }
    AddListeners();
}

// Every part is optional: a missing node or mesh just gets no listener. Each handler locks the
// weak pointer anew, because a trigger may outlive the action.
void TimelineControlsAction::AddListeners() {
    std::weak_ptr<BaseAction> weak = weak_from_this();
    auto me = [weak] { return std::static_pointer_cast<TimelineControlsAction>(weak.lock()); };
    auto pointer = [](Engine::BaseEventData& e) { return dynamic_cast<Engine::PointerEventData*>(&e); };

    if (Components::MeshComponent* m = MeshOf(playButton)) {
        m->AddEvent(Trigger::PointerClick, {this, kPlay}, [me](Engine::BaseEventData&) {
            if (auto a = me()) a->PlayClicked();
        });
    }
    if (pauseButton) {
        if (Components::MeshComponent* m = MeshOf(pauseButton)) {
            m->AddEvent(Trigger::PointerClick, {this, kPause}, [me](Engine::BaseEventData&) {
                if (auto a = me()) a->PauseClicked();
            });
        }
        // Sets the bar's first state, with play visible and pause hidden.
        ShowPlay();
    }
    if (Components::MeshComponent* m = MeshOf(progressHandler)) {
        m->AddEvent(Trigger::PointerClick, {this, kProgress}, [me, pointer](Engine::BaseEventData& e) {
            auto a = me();
            if (Engine::PointerEventData* p = pointer(e); a && p) a->ClickOnProgress(*p);
        });
    }
    if (Components::MeshComponent* m = MeshOf(stopButton)) {
        m->AddEvent(Trigger::PointerClick, {this, kStop}, [me](Engine::BaseEventData&) {
            if (auto a = me()) a->StopClicked();
        });
    }
    if (Components::MeshComponent* m = MeshOf(progressButton)) {
        m->AddEvent(Trigger::Drag, {this, kKnobDrag}, [me, pointer](Engine::BaseEventData& e) {
            auto a = me();
            if (Engine::PointerEventData* p = pointer(e); a && p) a->Drag(*p);
        });
        m->AddEvent(Trigger::PointerDown, {this, kKnobDown}, [me, pointer](Engine::BaseEventData& e) {
            auto a = me();
            if (Engine::PointerEventData* p = pointer(e); a && p) a->PointerDown(*p);
        });
        m->AddEvent(Trigger::PointerUp, {this, kKnobUp}, [me](Engine::BaseEventData&) {
            if (auto a = me()) a->PointerUp();
        });
    }
}

// Mirrors AddListeners pair by pair; a listener added there needs its removal here, with the same
// event type and identity.
void TimelineControlsAction::RemoveListeners() {
    if (Components::MeshComponent* m = MeshOf(playButton)) m->RemoveEvent(Trigger::PointerClick, {this, kPlay});
    if (Components::MeshComponent* m = MeshOf(pauseButton)) m->RemoveEvent(Trigger::PointerClick, {this, kPause});
    if (Components::MeshComponent* m = MeshOf(progressHandler)) m->RemoveEvent(Trigger::PointerClick, {this, kProgress});
    if (Components::MeshComponent* m = MeshOf(stopButton)) m->RemoveEvent(Trigger::PointerClick, {this, kStop});
    if (Components::MeshComponent* m = MeshOf(progressButton)) {
        m->RemoveEvent(Trigger::Drag, {this, kKnobDrag});
        m->RemoveEvent(Trigger::PointerDown, {this, kKnobDown});
        m->RemoveEvent(Trigger::PointerUp, {this, kKnobUp});
    }
}

void TimelineControlsAction::StopPlaying() {
    BaseAction::StopPlaying();
    // Without a successful start, the timeline and the bar are left as they are.
    if (!started_) return;
    started_ = false;
    // Cleared so that a knob release after the stop does not set the timeline going again.
    resumeAfterDrag = false;
    StopClicked();
    RemoveListeners();
}

void TimelineControlsAction::ShowPlay() {
    Node* play = playButton.Get();
    Node* pause = pauseButton.Get();
    // Both buttons are needed for the swap. In a bar with only one of them it stays as it is,
    // rather than vanishing with nothing in its place.
    if (!play || !pause) return;
    play->SetVisible(true);
    pause->SetVisible(false);
}

void TimelineControlsAction::ShowPause() {
    Node* play = playButton.Get();
    Node* pause = pauseButton.Get();
    if (!play || !pause) return;
    play->SetVisible(false);
    pause->SetVisible(true);
    pause->SetOpacity(1.0f);
}

void TimelineControlsAction::PlayClicked() {
    Components::TimelineComponent* line = timeline.Get();
    // The bar first: a run with nothing left to play ends inside Play, and its completion
    // must have the last word.
    ShowPause();
    isPlaying = true;
    if (!line) return;
    std::weak_ptr<BaseAction> weak = weak_from_this();
    // Plays from the current time, so a click after a pause goes on from there. The callback turns
    // the button back to play when the run ends.
    line->Play(line->CurrentTime(), [weak] {
        if (auto me = std::static_pointer_cast<TimelineControlsAction>(weak.lock())) me->ShowPlay();
    });
}

void TimelineControlsAction::PauseClicked() {
    if (Components::TimelineComponent* line = timeline.Get()) line->Pause();
    // Runs while isPlaying is still set, so the knob lands on the exact time of the pause; after
    // the flag is cleared, Update would leave it where it was.
    Update();
    ShowPlay();
    isPlaying = false;
}

void TimelineControlsAction::StopClicked() {
    if (Components::TimelineComponent* line = timeline.Get()) {
        line->Stop();
        // The component's stop leaves keyframe tracks where they are; the stop button rewinds
        // the animation to its first pose as well as the knob.
        line->SetTime(0.0f);
    }
    // Set just for the Update below, which would otherwise return early when the stop comes during
    // a pause and leave the knob away from the start.
    isPlaying = true;
    Update();
    ShowPlay();
    isPlaying = false;
}

// The end points are turned into world space on every call, so a bar that has moved or been scaled
// is followed. A length of 0 still returns true: callers that divide by it check it themselves.
bool TimelineControlsAction::Line(Engine::Vector3& a, Engine::Vector3& b, float& length) const {
    Node* bar = progressBar.Get();
    if (!bar) return false;
    const Engine::Transform* t = bar->transform();
    a = t->TransformPoint(point0);
    b = t->TransformPoint(point1);
    length = (b - a).magnitude();
    return true;
}

bool TimelineControlsAction::PointerWorld(const Engine::PointerEventData& eventData, Engine::Vector3& out) const {
    // The camera of the press is preferred, then the one under the pointer, then the scene's own.
    // With none of them the result is false and out is untouched.
    Engine::Camera* camera = eventData.pressEventCamera();
    if (!camera) camera = eventData.enterEventCamera();
    if (!camera) {
        Scene* s = scene.Get();
        Components::CameraComponent* c = s ? s->sceneCamera.Get() : nullptr;
        camera = c ? c->RenderCamera() : nullptr;
    }
    if (!camera) return false;
    // On a perspective page every pointer ray meets the camera at depth 0: take the knob's.
    Node* at = progressButton.Get() ? progressButton.Get() : progressHandler.Get();
    // Screen depth is the distance from the camera, so the converted point lies at the knob's
    // depth. Without a knob or handler it falls back to 0.
    const float depth = at ? camera->WorldToScreenPoint(at->transform()->position()).z : 0.0f;
    out = camera->ScreenToWorldPoint(Engine::Vector3(eventData.position.x, eventData.position.y, depth));
    return true;
}

void TimelineControlsAction::SeekTo(const Engine::Vector3& wanted) {
    Engine::Vector3 a, b;
    float length = 0.0f;
    // Written as a negated comparison, so a NaN length is refused along with 0.
    if (!Line(a, b, length) || !(length > 0.0f)) return;
    const Engine::Vector3 c = Misc::Math::FindClosestPointToLine(a, b, wanted);
    if (Node* knob = progressButton.Get()) knob->transform()->SetPosition(c);
    // The share of the line becomes the same share of the time: a point 4 along a line of 10, with
    // 20 seconds in total, seeks to 8.
    if (Components::TimelineComponent* line = timeline.Get()) line->SetTime((c - a).magnitude() / length * line->TotalTime());
}

void TimelineControlsAction::PointerDown(Engine::PointerEventData& eventData) {
    Node* knob = progressButton.Get();
    Engine::Vector3 p;
    // Keeps the gap between pointer and knob, so the knob does not jump to the pointer when a drag
    // begins. With the knob at 5 and the press at 4.8, Drag adds 0.2.
    if (knob && PointerWorld(eventData, p)) deltaPosition = knob->transform()->position() - p;
    Components::TimelineComponent* line = timeline.Get();
    // Noted before the pause, since afterwards the timeline no longer tells whether it was
    // running.
    resumeAfterDrag = line && line->IsPlaying();
    if (resumeAfterDrag) line->Pause();
}

void TimelineControlsAction::Drag(Engine::PointerEventData& eventData) {
    Engine::Vector3 p;
    if (!PointerWorld(eventData, p)) return;
    SeekTo(p + deltaPosition);
}

void TimelineControlsAction::PointerUp() {
    // A timeline that was not running at the press stays paused where the drag left it.
    if (!resumeAfterDrag) return;
    resumeAfterDrag = false;
    Components::TimelineComponent* line = timeline.Get();
    if (!line) return;
    std::weak_ptr<BaseAction> weak = weak_from_this();
    line->Play(line->CurrentTime(), [weak] {
        if (auto me = std::static_pointer_cast<TimelineControlsAction>(weak.lock())) me->ShowPlay();
    });
}

void TimelineControlsAction::ClickOnProgress(Engine::PointerEventData& eventData) {
    Engine::Vector3 a, b;
    float length = 0.0f;
    // Checked before the pause, so a bar without a usable line does not interrupt playback.
    if (!Line(a, b, length) || !(length > 0.0f)) return;
    Components::TimelineComponent* line = timeline.Get();
    resumeAfterDrag = line && line->IsPlaying();
    if (resumeAfterDrag) line->Pause();
    Engine::Vector3 p;
    if (PointerWorld(eventData, p)) SeekTo(p + deltaPosition);
    // Called even if no pointer position was found, so that the pause made above is undone.
    PointerUp();
}

void TimelineControlsAction::Update() {
    BaseAction::Update();
    Components::TimelineComponent* line = timeline.Get();
    Node* knob = progressButton.Get();
    // The total must be above 0, because it is divided by below.
    if (!isPlaying || !line || !knob || !(line->TotalTime() > 0.0f)) return;
    Engine::Vector3 a, b;
    float length = 0.0f;
    if (!Line(a, b, length)) return;
    // At 7.5 of 10 seconds the knob stands at 0.75 of the line; a time past the end is held at 1,
    // so the knob does not leave the bar.
    const float t = Engine::Mathf::Clamp01(line->CurrentTime() / line->TotalTime());
    knob->transform()->SetPosition(a + (b - a) * t);
}

}  // namespace ZozuVeradi::Actions
