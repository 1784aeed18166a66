#pragma once

#include <vector>

#include "engine/math/Vector3.h"

namespace Engine {

class App;

// One reading of the device's acceleration in units of g, along the device's axes as its
// screen is held (x right, y up, z through the screen).
struct AccelerationEvent {
    Vector3 acceleration;
};

// The accelerometer as an input source of the App (App::Get<Accelerometer>()). Readings
// handed in by the platform layer (or a test) are delivered in the next Input phase and stay
// readable for that frame. A desktop has no sensor: nothing hands readings in, so every frame
// has none.
class Accelerometer {
public:
    explicit Accelerometer(App& app);
    ~Accelerometer();
    Accelerometer(const Accelerometer&) = delete;
    Accelerometer& operator=(const Accelerometer&) = delete;

    // The current App's accelerometer; null without an App.
    static Accelerometer* current();

    // Readings delivered in this frame's Input phase, oldest first.
    const std::vector<AccelerationEvent>& events() const { return events_; }
    int eventCount() const { return static_cast<int>(events_.size()); }

    // Hands in a reading for the next Input phase.
    void Queue(const AccelerationEvent& e) { pending_.push_back(e); }
    void Queue(const Vector3& acceleration) { pending_.push_back(AccelerationEvent{acceleration}); }

private:
    void Deliver();

    int sourceId_ = 0;
    std::vector<AccelerationEvent> pending_;
    std::vector<AccelerationEvent> events_;
};

}  // namespace Engine
