/*
 * Collects SDL events, events from registered sources and events queued by other code into one
 * queue, and turns them once per frame into a state that the getters read. Update first clears
 * what lasts a single frame, then fills the queue, then applies it in order. A press and its
 * release are never merged into one frame: Apply refuses a release that comes too early, and
 * Update keeps it, with the later events of the same button, finger or key, for the next frame. A
 * finger can also drive the left mouse button, so code that reads just the mouse works with
 * touches. All of it lives in one State object that Reset replaces.
 */
#include "engine/input/Input.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <map>
#include <utility>

#include "engine/core/App.h"
#include "engine/core/Time.h"
#include "engine/render/Display.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Screen.h"

namespace Engine {
namespace {

constexpr int kButtons = 3;
constexpr int kKeys = static_cast<int>(KeyCode::Count);
// Lies outside the finger ids, which start at 0, so it also means "no finger" as a result of
// FingerFor and in State::mouseFinger.
constexpr int kMouseFinger = -1;

// held lasts from press to release; down and up mark the change itself and are cleared at the
// start of the next Update.
struct ButtonState {
    bool held = false;
    bool down = false;
    bool up = false;
};

struct State {
    std::array<ButtonState, kButtons> buttons{};
    Vector2 mouse;
    bool mouseSeen = false;
    std::vector<Touch> touches;
    std::array<ButtonState, kKeys> keys{};
    bool anyKeyDown = false;
    std::string text;
    bool multiTouch = true;
    bool simulateMouse = true;
    bool textInput = false;
    bool touchSeen = false;
    // The finger that drives the simulated mouse, or kMouseFinger.
    int mouseFinger = kMouseFinger;
    // Fingers that went down while multi-touch was off and another finger was down: they are
    // never reported, and while any of them is still down no new finger is taken either.
    std::vector<int> ignoredFingers;
    // Events not yet applied: those held back by the last Update come first, then whatever was
    // added since.
    std::vector<InputEvent> queue;
    std::vector<std::pair<int, Input::Source>> sources;
    int nextSource = 1;
    // SDL finger ids -> our small finger ids.
    std::map<SDL_FingerID, int> fingers;
};

// Built on the first call, so it is ready even for code that runs during static initialisation.
State& S() {
    static State s;
    return s;
}

// Registration happens during static initialisation, so no other code has to call it. The callback
// clears old state before it hooks Update into the Input phase.
const bool kInstalled = [] {
    App::RegisterSystem("input", [](App& app) {
        Input::Reset();
        app.AddFrameHook(FramePhase::Input, [] { Input::Update(); }, -1000);
    });
    return true;
}();

// Letters and digits are mapped by their distance from the first one, so KeyCode must keep A to Z
// and Alpha0 to Alpha9 consecutive: SDLK_c lies 2 after SDLK_a and gives A + 2. Keys without a
// mapping give None, which PumpSdl drops.
KeyCode FromSdl(SDL_Keycode k) {
    if (k >= SDLK_a && k <= SDLK_z) return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (k - SDLK_a));
    if (k >= SDLK_0 && k <= SDLK_9) return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (k - SDLK_0));
    switch (k) {
        case SDLK_BACKSPACE: return KeyCode::Backspace;
        case SDLK_TAB: return KeyCode::Tab;
        case SDLK_RETURN: return KeyCode::Return;
        // The Android back button counts as Escape, so one check serves both.
        case SDLK_ESCAPE:
        case SDLK_AC_BACK: return KeyCode::Escape;
        case SDLK_SPACE: return KeyCode::Space;
        case SDLK_DELETE: return KeyCode::Delete;
        case SDLK_LEFT: return KeyCode::LeftArrow;
        case SDLK_RIGHT: return KeyCode::RightArrow;
        case SDLK_UP: return KeyCode::UpArrow;
        case SDLK_DOWN: return KeyCode::DownArrow;
        case SDLK_HOME: return KeyCode::Home;
        case SDLK_END: return KeyCode::End;
        case SDLK_KP_ENTER: return KeyCode::KeypadEnter;
        case SDLK_LSHIFT: return KeyCode::LeftShift;
        case SDLK_RSHIFT: return KeyCode::RightShift;
        case SDLK_LCTRL: return KeyCode::LeftControl;
        case SDLK_RCTRL: return KeyCode::RightControl;
        default: return KeyCode::None;
    }
}

// Window coordinates (y down, points) to screen pixels (y up).
Vector2 FromWindow(int x, int y) {
    float sx = 1.0f, sy = 1.0f;
    // On high-density displays the window size in points is smaller than the screen in pixels.
    // With a window 400 high and a screen 800 high, sy is 2 and y = 100 becomes 800 - 200 = 600.
    // Without a window, or with a size of zero, the scale stays 1, which also avoids dividing by
    // zero.
    if (RenderSystem* rs = RenderSystem::current()) {
        if (SDL_Window* w = rs->display().window()) {
            int ww = 0, wh = 0;
            SDL_GetWindowSize(w, &ww, &wh);
            if (ww > 0 && wh > 0) {
                sx = static_cast<float>(Screen::width()) / static_cast<float>(ww);
                sy = static_cast<float>(Screen::height()) / static_cast<float>(wh);
            }
        }
    }
    return {static_cast<float>(x) * sx, static_cast<float>(Screen::height()) - static_cast<float>(y) * sy};
}

// SDL gives finger positions as fractions of the window with y down. On a 1000 x 800 screen (0.25,
// 0.25) becomes (250, 600).
Vector2 FromNormalised(float x, float y) {
    return {x * static_cast<float>(Screen::width()), (1.0f - y) * static_cast<float>(Screen::height())};
}

int FingerFor(SDL_FingerID id, bool create) {
    State& s = S();
    auto it = s.fingers.find(id);
    if (it != s.fingers.end()) return it->second;
    if (!create) return kMouseFinger;
    // Takes the smallest id not in use: with 0 and 2 taken, a new finger gets 1. Ids therefore
    // stay small and are used again after a finger lifts.
    int n = 0;
    for (;;) {
        bool used = false;
        for (const auto& [sdl, ours] : s.fingers) used = used || ours == n;
        if (!used) break;
        ++n;
    }
    s.fingers[id] = n;
    return n;
}

void PumpSdl() {
    // Without SDL video there is nothing to poll, and input comes just from Queue and the sources.
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return;
    State& s = S();
    SDL_Event ev;
    // Drains everything SDL has. Inside the switch, break leads to the push at the end of the
    // loop, while continue goes to the next SDL event and queues nothing.
    while (SDL_PollEvent(&ev)) {
        InputEvent e;
        switch (ev.type) {
            case SDL_QUIT:
                if (App* app = App::Current()) app->Quit();
                continue;
            case SDL_APP_WILLENTERBACKGROUND:
                if (App* app = App::Current()) app->SetPaused(true);
                continue;
            case SDL_APP_DIDENTERFOREGROUND:
                if (App* app = App::Current()) app->SetPaused(false);
                continue;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                if (ev.button.which == SDL_TOUCH_MOUSEID) continue;  // touches drive the mouse themselves
                int b = ev.button.button == SDL_BUTTON_LEFT ? 0 : ev.button.button == SDL_BUTTON_RIGHT ? 1
                        : ev.button.button == SDL_BUTTON_MIDDLE                                      ? 2
                                                                                                      : -1;
                if (b < 0) continue;
                e.type = ev.type == SDL_MOUSEBUTTONDOWN ? InputEvent::Type::MouseDown : InputEvent::Type::MouseUp;
                e.button = b;
                e.position = FromWindow(ev.button.x, ev.button.y);
                break;
            }
            case SDL_MOUSEMOTION:
                if (ev.motion.which == SDL_TOUCH_MOUSEID) continue;
                e.type = InputEvent::Type::MouseMove;
                e.position = FromWindow(ev.motion.x, ev.motion.y);
                break;
            case SDL_FINGERDOWN:
                e.type = InputEvent::Type::TouchDown;
                e.fingerId = FingerFor(ev.tfinger.fingerId, true);
                e.position = FromNormalised(ev.tfinger.x, ev.tfinger.y);
                break;
            case SDL_FINGERMOTION:
                // Moves and lifts never create an id: a finger whose press was not seen, or was
                // forgotten by Reset, is ignored.
                e.type = InputEvent::Type::TouchMove;
                e.fingerId = FingerFor(ev.tfinger.fingerId, false);
                if (e.fingerId == kMouseFinger) continue;
                e.position = FromNormalised(ev.tfinger.x, ev.tfinger.y);
                break;
            case SDL_FINGERUP:
                e.type = InputEvent::Type::TouchUp;
                e.fingerId = FingerFor(ev.tfinger.fingerId, false);
                if (e.fingerId == kMouseFinger) continue;
                // The id must be read before this erase. From here on a new finger may get the
                // same id while this lift is still queued; Update keeps the two in order because
                // it compares finger ids.
                s.fingers.erase(ev.tfinger.fingerId);
                e.position = FromNormalised(ev.tfinger.x, ev.tfinger.y);
                break;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                // Auto-repeat is dropped, so a key held down counts as one press.
                if (ev.key.repeat) continue;
                e.type = ev.type == SDL_KEYDOWN ? InputEvent::Type::KeyDown : InputEvent::Type::KeyUp;
                e.key = FromSdl(ev.key.keysym.sym);
                if (e.key == KeyCode::None) continue;
                break;
            case SDL_TEXTINPUT:
                e.type = InputEvent::Type::Text;
                e.text = ev.text.text;
                break;
            default:
                continue;
        }
        s.queue.push_back(std::move(e));
    }
}

// Finds just fingers that are still down; lifted ones stay in the list for the rest of their last
// frame. The pointer goes into the touches vector, so adding a touch may invalidate it.
Touch* FindTouch(int fingerId) {
    for (Touch& t : S().touches)
        if (t.fingerId == fingerId && t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled) return &t;
    return nullptr;
}

void MouseDown(int button, const Vector2& p) {
    State& s = S();
    s.mouse = p;
    s.mouseSeen = true;
    ButtonState& b = s.buttons[button];
    // A press of a button already held, for example by a finger driving the mouse, moves the
    // position but gives no second down.
    if (b.held) return;
    b.held = true;
    b.down = true;
}

// False when the release has to wait for the next frame (pressed in this one).
bool MouseUp(int button, const Vector2& p) {
    State& s = S();
    ButtonState& b = s.buttons[button];
    // A release without a press is used up here; returning false would keep it in the queue for
    // good.
    if (!b.held) return true;
    // Releasing now would clear held in the frame of the press, and code that polls GetMouseButton
    // would miss the click.
    if (b.down) return false;
    s.mouse = p;
    b.held = false;
    b.up = true;
    return true;
}

// Returns false when the event has to wait for the next frame.
bool Apply(const InputEvent& e) {
    State& s = S();
    switch (e.type) {
        case InputEvent::Type::MouseDown:
            if (e.button < 0 || e.button >= kButtons) return true;
            MouseDown(e.button, e.position);
            return true;
        case InputEvent::Type::MouseUp:
            if (e.button < 0 || e.button >= kButtons) return true;
            return MouseUp(e.button, e.position);
        case InputEvent::Type::MouseMove:
            s.mouse = e.position;
            s.mouseSeen = true;
            return true;
        case InputEvent::Type::TouchDown: {
            s.touchSeen = true;
            if (FindTouch(e.fingerId)) return true;
            // A finger that lifted this frame is still listed as Ended: its new press waits.
            for (const Touch& t : s.touches)
                if (t.fingerId == e.fingerId) return false;
            // With multi-touch off, one finger at a time is accepted. If a second finger lands
            // while the first is down, it is ignored; when the first lifts, a third is ignored
            // too, until the second is up. A finger that has just lifted does not count as busy,
            // so the list can hold it and its successor for one frame.
            if (!s.multiTouch) {
                bool busy = !s.ignoredFingers.empty();
                for (const Touch& t : s.touches)
                    busy = busy || (t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled);
                if (busy) {
                    if (std::find(s.ignoredFingers.begin(), s.ignoredFingers.end(), e.fingerId) == s.ignoredFingers.end())
                        s.ignoredFingers.push_back(e.fingerId);
                    return true;
                }
            }
            Touch t;
            t.fingerId = e.fingerId;
            t.position = e.position;
            t.phase = TouchPhase::Began;
            s.touches.push_back(t);
            // The first finger takes over the left button unless it is already held. Later fingers
            // leave it alone, and when the driving finger lifts, one that is still down does not
            // inherit it; the next new press does.
            if (s.simulateMouse && s.mouseFinger == kMouseFinger && !s.buttons[0].held) {
                s.mouseFinger = e.fingerId;
                MouseDown(0, e.position);
            }
            return true;
        }
        case InputEvent::Type::TouchMove: {
            Touch* t = FindTouch(e.fingerId);
            if (!t) return true;
            // Several moves in one frame add up: from 10 to 14 and on to 20 gives 4 + 6 = 10.
            // Began is kept, so readers do not miss the start of a touch that moves in its first
            // frame.
            t->deltaPosition += e.position - t->position;
            t->position = e.position;
            if (t->phase != TouchPhase::Began) t->phase = TouchPhase::Moved;
            if (s.mouseFinger == e.fingerId) s.mouse = e.position;
            return true;
        }
        case InputEvent::Type::TouchUp:
        case InputEvent::Type::TouchCancel: {
            Touch* t = FindTouch(e.fingerId);
            // No live touch means that the finger was ignored or is unknown. Taking it off the
            // ignored list is what lets new fingers in again while multi-touch is off.
            if (!t) {
                s.ignoredFingers.erase(std::remove(s.ignoredFingers.begin(), s.ignoredFingers.end(), e.fingerId),
                                       s.ignoredFingers.end());
                return true;
            }
            // Ended would overwrite Began before anyone saw it. Nothing has been changed yet, so
            // the whole event can be applied again next frame.
            if (t->phase == TouchPhase::Began) return false;
            t->deltaPosition += e.position - t->position;
            t->position = e.position;
            t->phase = e.type == InputEvent::Type::TouchUp ? TouchPhase::Ended : TouchPhase::Canceled;
            if (s.mouseFinger == e.fingerId) {
                if (!MouseUp(0, e.position)) return false;
                s.mouseFinger = kMouseFinger;
            }
            return true;
        }
        case InputEvent::Type::KeyDown: {
            // The index fits because Queue refuses None and values from Count up, and PumpSdl
            // drops None.
            ButtonState& k = s.keys[static_cast<int>(e.key)];
            if (!k.held) {
                k.held = true;
                k.down = true;
                s.anyKeyDown = true;
            }
            return true;
        }
        case InputEvent::Type::KeyUp: {
            ButtonState& k = s.keys[static_cast<int>(e.key)];
            if (!k.held) return true;
            // As with the mouse, a key tapped within one frame shows down now and up in the next.
            if (k.down) return false;
            k.held = false;
            k.up = true;
            return true;
        }
        case InputEvent::Type::Text:
            s.text += e.text;
            return true;
    }
    return true;
}

}  // namespace

// Must run once per frame, before code that reads input, since down, up, text and touch phases
// describe just the latest pass.
void Input::Update() {
    (void)kInstalled;
    State& s = S();
    for (auto& b : s.buttons) b.down = b.up = false;
    for (auto& k : s.keys) k.down = k.up = false;
    s.anyKeyDown = false;
    s.text.clear();
    // Lifted fingers leave the list one frame after their Ended phase.
    s.touches.erase(std::remove_if(s.touches.begin(), s.touches.end(),
                                   [](const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled; }),
                    s.touches.end());
    // Fingers still down start as Stationary with no movement, and a move applied below turns them
    // into Moved. The unscaled time keeps deltaTime independent of the game's time scale.
    for (Touch& t : s.touches) {
        t.phase = TouchPhase::Stationary;
        t.deltaPosition = Vector2::zero;
        t.deltaTime = Time::unscaledDeltaTime();
    }

    // SDL and the sources fill the queue before it is taken, so their events count in this same
    // frame, after those that waited from the last one.
    PumpSdl();
    auto sources = s.sources;  // a source may remove itself
    for (auto& [id, fn] : sources) fn();

    // The queue is emptied before events are applied, so anything added during the loop stays
    // apart from the batch being read.
    std::vector<InputEvent> pending = std::move(s.queue);
    s.queue.clear();
    std::vector<InputEvent> later;
    for (const InputEvent& e : pending) {
        // Keep the order of a device's events: once one waits, the rest of that device waits too.
        bool wait = false;
        for (const InputEvent& l : later) {
            const bool sameMouse = (l.type == InputEvent::Type::MouseDown || l.type == InputEvent::Type::MouseUp) &&
                                   (e.type == InputEvent::Type::MouseDown || e.type == InputEvent::Type::MouseUp) &&
                                   l.button == e.button;
            // The range test relies on the touch kinds standing together in InputEvent::Type, from
            // TouchDown to TouchCancel.
            const bool touchL = l.type >= InputEvent::Type::TouchDown && l.type <= InputEvent::Type::TouchCancel;
            const bool touchE = e.type >= InputEvent::Type::TouchDown && e.type <= InputEvent::Type::TouchCancel;
            const bool sameFinger = touchL && touchE && l.fingerId == e.fingerId;
            const bool sameKey = (l.type == InputEvent::Type::KeyDown || l.type == InputEvent::Type::KeyUp) &&
                                 (e.type == InputEvent::Type::KeyDown || e.type == InputEvent::Type::KeyUp) && l.key == e.key;
            if (sameMouse || sameFinger || sameKey) wait = true;
        }
        // A waiting event must not reach Apply. For press, release, press, release of one button
        // in a single batch, the first frame shows down, the second up and down together, and the
        // third up. A finger needs one frame more for its second press, as its Ended entry has to
        // leave the list first.
        if (wait || !Apply(e)) later.push_back(e);
    }
    // Events queued while applying (none today) go after the ones that wait.
    later.insert(later.end(), s.queue.begin(), s.queue.end());
    s.queue = std::move(later);
}

// Settings return to their defaults as well: multi-touch and mouse simulation are on again. Queued
// events are dropped, and a finger still down is forgotten until it presses anew.
void Input::Reset() {
    State& s = S();
    // Sources belong to the objects that added them and stay registered.
    auto sources = std::move(s.sources);
    // Restarting the count could give a new source the id of one that was kept, and RemoveSource
    // would then take out both.
    const int next = s.nextSource;
    s = State();
    s.sources = std::move(sources);
    s.nextSource = next;
}

bool Input::GetMouseButtonDown(int button) { return button >= 0 && button < kButtons && S().buttons[button].down; }
bool Input::GetMouseButton(int button) { return button >= 0 && button < kButtons && S().buttons[button].held; }
bool Input::GetMouseButtonUp(int button) { return button >= 0 && button < kButtons && S().buttons[button].up; }
Vector3 Input::mousePosition() { return {S().mouse.x, S().mouse.y, 0.0f}; }
// Also true when SDL video runs but no mouse event has come yet.
bool Input::mousePresent() { return S().mouseSeen || SDL_WasInit(SDL_INIT_VIDEO) != 0; }

// Includes fingers that lifted in this frame, so a count above 0 does not mean that one is still
// down.
int Input::touchCount() { return static_cast<int>(S().touches.size()); }
Touch Input::GetTouch(int index) {
    const auto& t = S().touches;
    if (index < 0 || index >= static_cast<int>(t.size())) return Touch{};
    return t[static_cast<std::size_t>(index)];
}
// The reference shows the live list, whose content changes with the next Update.
const std::vector<Touch>& Input::touches() { return S().touches; }
// A touch fed in through Queue is enough, even without a touch device.
bool Input::touchSupported() { return S().touchSeen || SDL_GetNumTouchDevices() > 0; }
bool Input::multiTouchEnabled() { return S().multiTouch; }
// Affects new presses only; fingers already down stay reported.
void Input::SetMultiTouchEnabled(bool value) { S().multiTouch = value; }
bool Input::simulateMouseWithTouches() { return S().simulateMouse; }
// A finger that already drives the mouse goes on doing so until it lifts, so the left button still
// gets its release.
void Input::SetSimulateMouseWithTouches(bool value) { S().simulateMouse = value; }

// The range is checked before the array is read, so None and values from Count up give false.
bool Input::GetKeyDown(KeyCode key) { return key != KeyCode::None && key < KeyCode::Count && S().keys[static_cast<int>(key)].down; }
bool Input::GetKey(KeyCode key) { return key != KeyCode::None && key < KeyCode::Count && S().keys[static_cast<int>(key)].held; }
bool Input::GetKeyUp(KeyCode key) { return key != KeyCode::None && key < KeyCode::Count && S().keys[static_cast<int>(key)].up; }
bool Input::anyKeyDown() { return S().anyKeyDown; }
const std::string& Input::inputString() { return S().text; }

void Input::SetTextInputActive(bool active) {
    State& s = S();
    if (s.textInput == active) return;
    s.textInput = active;
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return;
    if (active) SDL_StartTextInput();
    else SDL_StopTextInput();
}
bool Input::textInputActive() { return S().textInput; }

// Called from a source, the event is applied in the same Update; called later in the frame, it
// waits for the next. Button numbers are checked in Apply instead.
void Input::Queue(const InputEvent& e) {
    if (e.type == InputEvent::Type::KeyDown || e.type == InputEvent::Type::KeyUp) {
        if (e.key == KeyCode::None || e.key >= KeyCode::Count) return;
    }
    S().queue.push_back(e);
}

int Input::AddSource(Source source) {
    State& s = S();
    const int id = s.nextSource++;
    s.sources.emplace_back(id, std::move(source));
    return id;
}

// An unknown id changes nothing. Update runs a copy of the list, so a source removed by another
// during that pass may still be called once more.
void Input::RemoveSource(int id) {
    auto& v = S().sources;
    v.erase(std::remove_if(v.begin(), v.end(), [id](const auto& p) { return p.first == id; }), v.end());
}

}  // namespace Engine
