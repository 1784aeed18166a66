/*
 * Reads the system clock, or the pinned time when one is set, so both public functions follow the
 * same source.
 */
#include "services/prefs/UnixClock.h"

#include <chrono>

namespace VodoZadud {

namespace {
int64_t NowSeconds(const std::optional<int64_t>& pinned) {
  if (pinned) return *pinned;
  using namespace std::chrono;
  return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}
}  // namespace

int32_t UnixClock::Now() { return static_cast<int32_t>(NowSeconds(pinned_)); }

std::tm UnixClock::LocalNow() {
  std::time_t t = static_cast<std::time_t>(NowSeconds(pinned_));
  std::tm out{};
  // localtime_r writes into the local struct rather than a buffer shared between callers.
  localtime_r(&t, &out);
  return out;
}

}  // namespace VodoZadud
