#pragma once

#include <functional>

#include "engine/math/Vector3.h"
#include "player/actions/BaseAction.h"
#include "player/actions/ISwipeAction.h"

namespace ZozuVeradi::Actions {

// Watches for one quick one-finger swipe while armed and fires "Up", "Down", "Left" or
// "Right". A swipe must cover more than a sixth of the screen width in under a second of
// real time; one swipe per arming. The page-turn buttons inject left and right swipes.
class SwipeAction : public ActionOf<SwipeAction>, public ISwipeAction {
public:
    void StopPlaying() override;
    void Start() override;
    void ResetAction() override;
    void Update() override;

    ISwipeAction* AsSwipeAction() override { return this; }
    bool IsActive() const override { return isActive; }
    void SetIsActive(bool value) { isActive = value; }
    void Swipe(Direction direction) override;
    void StopSwipe() override { pressed = false; }

    // The exit point fired for a direction.
    static const char* DirectionName(Direction direction);
    // The direction of a movement d on screen: horizontal only when |d.x| > |d.y|.
    static Direction DirectionOf(float dx, float dy);

    // Set by the app around the book: true while one of its overlays or popups is up (a
    // blocking overlay, the rate popup, the parents' gate, the connection error). Empty: none.
    static inline std::function<bool()> appOverlayShown;

    Engine::Vector3 initialPosition;
    Engine::Vector3 position;
    Engine::Vector3 speed;
    float pressTime = 0.0f;
    bool pressed = false;

private:
    // Something in front of the book takes the input: the pointer is left alone entirely.
    bool InputHeldElsewhere() const;
    // Armed, and not on a page that a popup covers.
    bool Listening() const;
    void Release(const Engine::Vector3& pointer);

    bool isActive = false;
};

}  // namespace ZozuVeradi::Actions
