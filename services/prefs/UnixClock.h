#pragma once
// Wall-clock time for the services' records (Unix seconds, UTC, as 32-bit integers), with a
// pinned time for tests.

#include <cstdint>
#include <ctime>
#include <optional>

namespace VodoZadud {

class UnixClock {
 public:
  static int32_t Now();
  // The local calendar fields of the current time.
  static std::tm LocalNow();
  static void Pin(std::optional<int64_t> seconds) { pinned_ = seconds; }
  static void Advance(int64_t seconds) {
    if (pinned_) *pinned_ += seconds;
  }

 private:
  static inline std::optional<int64_t> pinned_;
};

}  // namespace VodoZadud
