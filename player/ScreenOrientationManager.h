#pragma once

#include <cstdint>

#include "engine/core/Behaviour.h"
#include "engine/core/Event.h"
#include "player/PlayerServices.h"

namespace ZozuVeradi {

// Tells the components which orientation the book is laid out for. The app runs in
// landscape only, so the orientation is fixed and never changes.
class ScreenOrientationManager : public Engine::Behaviour, public IScreenOrientationManager {
public:
    enum class ScreenOrientation : int32_t { Portrait = 0, Landscape = 1 };
    // What the device is asked to show.
    enum class DeviceOrientation : int32_t { Portrait = 1, PortraitUpsideDown = 2, LandscapeLeft = 3, LandscapeRight = 4 };

    ScreenOrientation Orientation() const { return orientation; }
    // Ignored: the orientation is fixed.
    void SetOrientation(ScreenOrientation value);

    int32_t GetOrientation() const override { return static_cast<int32_t>(orientation); }
    void SetOrientation(int32_t value) override;

    // Components that lay themselves out by orientation follow it; nothing raises it while
    // the orientation is fixed.
    Engine::Event<ScreenOrientation> onOrientationChange;
    ScreenOrientation orientation = ScreenOrientation::Landscape;
    DeviceOrientation screenOrientation = DeviceOrientation::LandscapeLeft;
};

}  // namespace ZozuVeradi
