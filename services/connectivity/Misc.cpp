#include "services/connectivity/Misc.h"

#include <limits>

#include "services/connectivity/InternetChecker.h"

namespace VodoZadud::Misc {

bool Misc::InternetAvailable() {
    return NuvoraCore::Utils::InternetConnection::InternetChecker::IsInternetAvailable();
}

std::int32_t Misc::UnixTime(std::chrono::system_clock::time_point date) {
    // duration_cast truncates toward zero, also before 1970.
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(date.time_since_epoch()).count();
    if (seconds > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    if (seconds < std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(seconds);
}

} // namespace VodoZadud::Misc
