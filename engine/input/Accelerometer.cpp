#include "engine/input/Accelerometer.h"

#include <utility>

#include "engine/core/App.h"
#include "engine/input/Input.h"

namespace Engine {

Accelerometer::Accelerometer(App&) {
    // Input sources run in every Input phase, before the frame's behaviours.
    sourceId_ = Input::AddSource([this] { Deliver(); });
}

Accelerometer::~Accelerometer() { Input::RemoveSource(sourceId_); }

Accelerometer* Accelerometer::current() { return App::CurrentSystem<Accelerometer>(); }

void Accelerometer::Deliver() {
    events_ = std::move(pending_);
    pending_.clear();
}

}  // namespace Engine
