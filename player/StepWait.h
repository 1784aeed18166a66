#pragma once
// Callback-style steps awaited by the player's routines, each bounded in time. A step's
// callback only marks it done; the routine goes on at once when it called back before the
// wait began, else in the frame's routine step. A late callback after a time-out is ignored.

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "engine/core/Routine.h"
#include "engine/core/Time.h"

namespace ZozuVeradi {

// Thrown into the awaiting routine when a step has not called back in time.
class StepTimeout : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class PendingStep {
 public:
  // The callback to hand to the step; calls after the first change nothing.
  std::function<void()> Callback() const {
    return [done = done_] { *done = true; };
  }
  bool Done() const { return *done_; }

  // Waits until the step called back; throws StepTimeout after `seconds` of unscaled time.
  Engine::Routine Wait(float seconds, std::string what) const { return WaitFor(done_, seconds, std::move(what)); }

 private:
  static Engine::Routine WaitFor(std::shared_ptr<bool> done, float seconds, std::string what) {
    if (*done) co_return;
    const double deadline = Engine::Time::realtimeSinceStartupAsDouble() + seconds;
    auto ready = [done, deadline] { return *done || Engine::Time::realtimeSinceStartupAsDouble() >= deadline; };
    co_await Engine::WaitUntil(ready);
    if (!*done) throw StepTimeout(what + " did not finish within " + std::to_string(seconds) + " s");
  }

  std::shared_ptr<bool> done_ = std::make_shared<bool>(false);
};

}  // namespace ZozuVeradi
