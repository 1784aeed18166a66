/*
 * Turns a press, drag and release of the pointer into a direction and runs the relation of that
 * name. Start arms the action, Update tracks the pointer frame by frame, Release judges the
 * finished gesture, and Swipe disarms and fires. Swipe can also be called directly, which bypasses
 * the gesture checks and the armed state. Two flags carry the state: isActive for being armed and
 * pressed for a gesture under way.
 */
#include "player/actions/SwipeAction.h"

#include <cmath>
#include <vector>

#include "engine/core/Time.h"
#include "engine/input/EventSystem.h"
#include "engine/input/Input.h"
#include "engine/math/Mathf.h"
#include "engine/render/Screen.h"
#include "player/Player.h"
#include "player/tree/Scene.h"

namespace ZozuVeradi::Actions {

namespace {

// A swipe is quicker than this, in seconds of real time.
constexpr float kMaxSwipeSeconds = 1.0f;
// The pointer speed follows its movement with this weight per second of frame time.
constexpr float kSpeedSmoothing = 0.15f;

}  // namespace

const char* SwipeAction::DirectionName(Direction direction) {
    switch (direction) {
        case Direction::Up: return "Up";
        case Direction::Down: return "Down";
        case Direction::Left: return "Left";
        case Direction::Right: return "Right";
    }
    return "";
}

SwipeAction::Direction SwipeAction::DirectionOf(float dx, float dy) {
    // A tie counts as vertical: (-40, 10) is Left, while (30, 30) is Up.
    if (std::fabs(dx) > std::fabs(dy)) return dx < 0.0f ? Direction::Left : Direction::Right;
    return dy < 0.0f ? Direction::Down : Direction::Up;
}

void SwipeAction::StopPlaying() { isActive = false; }

void SwipeAction::ResetAction() {
    isActive = false;
    BaseAction::ResetAction();
}

void SwipeAction::Start() {
    // One armed swipe per page: starting this one disarms the first other one there. The
    // main menu is no page, and then there is nothing to disarm.
    Player* p = player.Get();
    if (Scene* page = p ? p->GetCurrentPage() : nullptr) {
        const std::vector<Scene::ActionPtr> list = page->allSceneActions;
        for (const Scene::ActionPtr& action : list) {
            auto* other = dynamic_cast<SwipeAction*>(action.get());
            if (!other || other == this) continue;
            other->StopPlaying();
            break;
        }
    }
    isActive = true;
    // A press begun before arming is forgotten, so its release cannot fire.
    pressed = false;
}

void SwipeAction::Swipe(Direction direction) {
    const char* exit = DirectionName(direction);
    // A direction without a relation leaves the action armed for another swipe.
    if (!HasRelation(exit)) return;
    if (Scene* s = scene.Get(); s && s->IsPaused()) return;
    // Disarming comes first, so a relation that starts this action again leaves it armed.
    StopPlaying();
    InvokeRelations(exit);
}

bool SwipeAction::InputHeldElsewhere() const {
    if (appOverlayShown && appOverlayShown()) return true;
    if (Scene* s = scene.Get(); s && s->IsPaused()) return true;
    return Engine::EventSystem::current() == nullptr;
}

bool SwipeAction::Listening() const {
    if (!isActive) return false;
    Engine::EventSystem* events = Engine::EventSystem::current();
    if (!events || !events->isActiveAndEnabled()) return false;
    Player* p = player.Get();
    // A popup silences the actions of the current page; an action that belongs to another scene
    // still listens.
    if (p && scene.Get() && scene.Get() == p->GetCurrentPage() && p->GetCurrentPopup()) return false;
    return true;
}

void SwipeAction::Update() {
    // This return leaves pressed as it was, whereas the one below drops the gesture.
    if (InputHeldElsewhere()) return;
    if (!Listening()) {
        pressed = false;
        return;
    }
    const Engine::Vector3 pointer = Engine::Input::mousePosition();
    if (Engine::Input::GetMouseButtonDown(0)) {
        initialPosition = pointer;
        position = pointer;
        pressTime = Engine::Time::realtimeSinceStartup();
        pressed = true;
    } else if (Engine::Input::GetMouseButton(0)) {
        const Engine::Vector3 delta = pointer - position;
        const float k = Engine::Mathf::Clamp01(Engine::Time::deltaTime() * kSpeedSmoothing);
        // The newest movement dominates: with a frame of 0.02 s, k is 0.003, so the old speed
        // keeps 0.3% of the weight. The result is in pixels per frame.
        speed = delta + (speed - delta) * k;
        position = pointer;
    } else if (Engine::Input::GetMouseButtonUp(0) && pressed) {
        Release(pointer);
    }
}

void SwipeAction::Release(const Engine::Vector3& pointer) {
    const float dx = pointer.x - initialPosition.x;
    const float dy = pointer.y - initialPosition.y;
    const float distance = std::sqrt(dx * dx + dy * dy);
    // Integer division rounds down: a width of 1000 gives 166, and the straight-line distance must
    // be greater than that.
    const int minimum = Engine::Screen::width() / 6;
    const bool quick = Engine::Time::realtimeSinceStartup() - pressTime < kMaxSwipeSeconds;
    const bool moving = speed.x != 0.0f || speed.y != 0.0f;
    // A release that does not qualify keeps the press until the next one.
    if (!(distance > static_cast<float>(minimum)) || !quick || !moving) return;
    pressed = false;
    Swipe(DirectionOf(dx, dy));
}

}  // namespace ZozuVeradi::Actions
