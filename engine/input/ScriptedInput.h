#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/input/Input.h"

namespace Engine {

// A recorded sequence of input events for tests and headless runs: each event is given on a
// frame counted from Start() (frame 0 is the first App frame after Start). Positions are in
// screen pixels, y up from the bottom left. The script feeds Input while it is alive.
//
//   ScriptedInput s;
//   s.Press(0, {100, 100}).Move(2, {130, 100}).Release(3, {130, 100});
//   s.Start();
class ScriptedInput {
public:
    ScriptedInput();
    ~ScriptedInput();
    ScriptedInput(const ScriptedInput&) = delete;
    ScriptedInput& operator=(const ScriptedInput&) = delete;

    // Mouse button (0 left).
    ScriptedInput& Press(int frame, const Vector2& position, int button = 0);
    ScriptedInput& Move(int frame, const Vector2& position);
    ScriptedInput& Release(int frame, const Vector2& position, int button = 0);
    // A press, moves in equal steps over `frames` frames, and the release one frame later.
    ScriptedInput& Drag(int frame, const Vector2& from, const Vector2& to, int frames, int button = 0);
    // Press on `frame`, release on the next frame at the same place.
    ScriptedInput& Tap(int frame, const Vector2& position);

    ScriptedInput& TouchDown(int frame, int fingerId, const Vector2& position);
    ScriptedInput& TouchMove(int frame, int fingerId, const Vector2& position);
    ScriptedInput& TouchUp(int frame, int fingerId, const Vector2& position);

    ScriptedInput& KeyDown(int frame, KeyCode key);
    ScriptedInput& KeyUp(int frame, KeyCode key);
    // Key down on `frame`, up on the next.
    ScriptedInput& KeyPress(int frame, KeyCode key);
    ScriptedInput& Text(int frame, std::string utf8);

    // Frame 0 is the next App frame.
    void Start();
    void Stop();
    bool running() const { return running_; }
    // Every event has been handed over.
    bool finished() const;
    // Last frame that carries an event (-1 when empty).
    int lastFrame() const;

private:
    struct Item {
        int frame;
        InputEvent event;
    };
    ScriptedInput& Add(int frame, InputEvent e);
    void Feed();

    std::vector<Item> items_;
    std::size_t next_ = 0;
    std::uint64_t base_ = 0;
    bool running_ = false;
    int source_ = 0;
};

}  // namespace Engine
