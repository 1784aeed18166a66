#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Routine.h"

namespace Engine {

class Behaviour;

// The routine scheduler of one world. Behaviour::StartRoutine and App::StartRoutine call it.
class Routines {
public:
    Routines();
    ~Routines();
    Routines(const Routines&) = delete;
    Routines& operator=(const Routines&) = delete;

    // Starts r at once (runs it to its first suspension). An owner's routines end when the
    // owner is disabled, deactivated or destroyed.
    RoutineHandle Start(Routine r, Behaviour* owner = nullptr);
    static void Stop(const RoutineHandle& h);
    void StopAll(const Behaviour* owner);
    void StopEverything();

    // Frame steps, called by the world.
    void ResumeFrame();
    void ResumeEndOfFrame();

    std::size_t count() const;
    // The frame whose end-of-frame step a routine awaiting EndOfFrame now would run in.
    std::uint64_t NextEndOfFrame() const;
    std::size_t CountOwnedBy(const Behaviour* owner) const;

    // The current world's scheduler.
    static Routines& Current();

private:
    void Step(const std::shared_ptr<detail::RoutineState>& s);
    void Finish(detail::RoutineState& s);
    static void StopState(detail::RoutineState& s);
    void Compact();

    std::vector<std::shared_ptr<detail::RoutineState>> states_;
    std::uint64_t nextId_ = 1;
    bool inEndOfFramePass_ = false;
    std::uint64_t endOfFrameDone_ = 0;  // last frame whose end-of-frame step has run
    int depth_ = 0;
};

}  // namespace Engine
