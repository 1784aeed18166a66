/*
 * Keeps input events in a list ordered by frame and hands them to Input as their frames come up.
 * The building calls all end in Add, and gestures such as Drag and Tap are put together from the
 * simpler ones. Start fixes frame 0 and rewinds next_; from then on Feed, called by Input as a
 * source, queues what is due and moves next_ forward.
 */
#include "engine/input/ScriptedInput.h"

#include <algorithm>

#include "engine/core/Time.h"

namespace Engine {
namespace {

InputEvent PointerEvent(InputEvent::Type type, const Vector2& position, int button = 0, int fingerId = 0) {
    InputEvent e;
    e.type = type;
    e.position = position;
    e.button = button;
    e.fingerId = fingerId;
    return e;
}

}  // namespace

ScriptedInput::ScriptedInput() {
    // The callback holds this object's address, so the destructor has to unregister it. Until
    // Start is called, Feed returns at once.
    source_ = Input::AddSource([this] { Feed(); });
}

ScriptedInput::~ScriptedInput() { Input::RemoveSource(source_); }

ScriptedInput& ScriptedInput::Add(int frame, InputEvent e) {
    // A negative frame counts as 0, which also keeps the unsigned cast in Feed correct. The search
    // begins at next_, so an event added during a run never lands among those already handed over.
    // With frames 0, 2, 5 waiting, a new event for 2 goes just before 5.
    Item item{std::max(frame, 0), std::move(e)};
    // Stable by frame: events of one frame keep the order they were given in.
    auto it = std::upper_bound(items_.begin() + static_cast<std::ptrdiff_t>(next_), items_.end(), item.frame,
                               [](int f, const Item& i) { return f < i.frame; });
    items_.insert(it, std::move(item));
    return *this;
}

ScriptedInput& ScriptedInput::Press(int frame, const Vector2& position, int button) {
    return Add(frame, PointerEvent(InputEvent::Type::MouseDown, position, button));
}

ScriptedInput& ScriptedInput::Move(int frame, const Vector2& position) {
    return Add(frame, PointerEvent(InputEvent::Type::MouseMove, position));
}

ScriptedInput& ScriptedInput::Release(int frame, const Vector2& position, int button) {
    return Add(frame, PointerEvent(InputEvent::Type::MouseUp, position, button));
}

ScriptedInput& ScriptedInput::Drag(int frame, const Vector2& from, const Vector2& to, int frames, int button) {
    Press(frame, from, button);
    // At least one move keeps the division valid. Drag(10, from, to, 4) presses on 10, moves on 11
    // to 14 at 1/4, 2/4, 3/4 and 4/4 of the way, and releases on 15.
    const int n = std::max(frames, 1);
    for (int i = 1; i <= n; ++i) Move(frame + i, Vector2::Lerp(from, to, static_cast<float>(i) / static_cast<float>(n)));
    return Release(frame + n + 1, to, button);
}

ScriptedInput& ScriptedInput::Tap(int frame, const Vector2& position) {
    Press(frame, position);
    return Release(frame + 1, position);
}

ScriptedInput& ScriptedInput::TouchDown(int frame, int fingerId, const Vector2& position) {
    return Add(frame, PointerEvent(InputEvent::Type::TouchDown, position, 0, fingerId));
}

ScriptedInput& ScriptedInput::TouchMove(int frame, int fingerId, const Vector2& position) {
    return Add(frame, PointerEvent(InputEvent::Type::TouchMove, position, 0, fingerId));
}

ScriptedInput& ScriptedInput::TouchUp(int frame, int fingerId, const Vector2& position) {
    return Add(frame, PointerEvent(InputEvent::Type::TouchUp, position, 0, fingerId));
}

ScriptedInput& ScriptedInput::KeyDown(int frame, KeyCode key) {
    InputEvent e;
    e.type = InputEvent::Type::KeyDown;
    e.key = key;
    return Add(frame, e);
}

ScriptedInput& ScriptedInput::KeyUp(int frame, KeyCode key) {
    InputEvent e;
    e.type = InputEvent::Type::KeyUp;
    e.key = key;
    return Add(frame, e);
}

ScriptedInput& ScriptedInput::KeyPress(int frame, KeyCode key) {
    KeyDown(frame, key);
    return KeyUp(frame + 1, key);
}

ScriptedInput& ScriptedInput::Text(int frame, std::string utf8) {
    InputEvent e;
    e.type = InputEvent::Type::Text;
    e.text = std::move(utf8);
    return Add(frame, e);
}

void ScriptedInput::Start() {
    // Feed runs inside the next frame, after the frame counter advanced.
    base_ = Time::frameCount() + 1;
    next_ = 0;
    running_ = true;
}

void ScriptedInput::Stop() { running_ = false; }

// Also true for a script with no events; stopping early leaves it false.
bool ScriptedInput::finished() const { return next_ >= items_.size(); }

int ScriptedInput::lastFrame() const { return items_.empty() ? -1 : items_.back().frame; }

void ScriptedInput::Feed() {
    if (!running_) return;
    const std::uint64_t now = Time::frameCount();
    // Must come before the subtraction, which is unsigned and would wrap to a huge frame number.
    if (now < base_) return;
    const std::uint64_t frame = now - base_;
    // Less-or-equal also delivers events whose frame has already passed, still in list order.
    while (next_ < items_.size() && static_cast<std::uint64_t>(items_[next_].frame) <= frame) {
        Input::Queue(items_[next_].event);
        ++next_;
    }
}

}  // namespace Engine
