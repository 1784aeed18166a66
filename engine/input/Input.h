#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/input/KeyCode.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"

namespace Engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vector2 position;
    Vector2 deltaPosition;
    float deltaTime = 0.0f;
    int tapCount = 1;
    TouchPhase phase = TouchPhase::Began;
};

// One raw input happening, in screen pixels (y up from the bottom left).
struct InputEvent {
    enum class Type { MouseDown, MouseUp, MouseMove, TouchDown, TouchMove, TouchUp, TouchCancel, KeyDown, KeyUp, Text };
    Type type = Type::MouseMove;
    int button = 0;    // mouse: 0 left, 1 right, 2 middle
    int fingerId = 0;  // touches
    Vector2 position;
    KeyCode key = KeyCode::None;
    std::string text;  // UTF-8, Text events
};

// Polled input state of the current frame, fed in the App's Input phase from the SDL event
// queue (when SDL video is running), from queued events and from scripted sources. Mouse
// buttons and touches that go down and up within one frame are reported down in that frame
// and up in the next, so a quick tap is never lost. With simulateMouseWithTouches (the
// default) the first finger also drives mouse button 0, as on a phone.
class Input {
public:
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButton(int button);
    static bool GetMouseButtonUp(int button);
    static Vector3 mousePosition();
    static bool mousePresent();

    static int touchCount();
    static Touch GetTouch(int index);
    static const std::vector<Touch>& touches();
    static bool touchSupported();
    // Off: only the first finger down is reported (and drives the mouse); fingers put down
    // beside it are ignored until every finger has lifted. Fingers already reported when it
    // is switched off are reported until they lift. On (the default): every finger.
    static bool multiTouchEnabled();
    static void SetMultiTouchEnabled(bool value);
    static bool simulateMouseWithTouches();
    static void SetSimulateMouseWithTouches(bool value);

    static bool GetKeyDown(KeyCode key);
    static bool GetKey(KeyCode key);
    static bool GetKeyUp(KeyCode key);
    static bool anyKeyDown();
    // Text typed this frame (UTF-8).
    static const std::string& inputString();

    // Text entry (the on-screen keyboard on phones) is wanted while an input field is focused.
    static void SetTextInputActive(bool active);
    static bool textInputActive();

    // Queues an event for the next Input phase.
    static void Queue(const InputEvent& e);
    // Called in each Input phase before the events are applied: scripted sources push theirs.
    using Source = std::function<void()>;
    static int AddSource(Source source);
    static void RemoveSource(int id);

    // Applies queued events now (the Input phase calls it; tests without an App may too).
    static void Update();
    // Forgets all state and queued events (every new App starts clean).
    static void Reset();
};

}  // namespace Engine
