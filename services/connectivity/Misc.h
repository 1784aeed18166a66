#pragma once

#include <chrono>
#include <cstdint>

#include "engine/core/Behaviour.h"

namespace VodoZadud::Misc {

// Small stateless helpers of the store.
class Misc : public Engine::Behaviour {
public:
    // True when the platform reports a carrier or local network; sends nothing.
    static bool InternetAvailable();
    // Whole seconds since 1970-01-01 00:00 UTC, truncated toward zero; dates beyond the 32-bit
    // range give its nearest end rather than a wrapped value.
    static std::int32_t UnixTime(std::chrono::system_clock::time_point date);
};

} // namespace VodoZadud::Misc
