#pragma once

#include <chrono>
#include <cstdint>
#include <string_view>

#include "engine/core/Behaviour.h"

namespace VodoZadud::Misc {

// Small stateless helpers of the store.
class Misc : public Engine::Behaviour {
public:
    // True when the platform reports a carrier or local network; sends nothing.
    static bool InternetAvailable();
    // A server on this machine (localhost, 127.x.x.x, [::1]) needs no network.
    static bool IsLoopbackUrl(std::string_view url);
    // The free test for one address: a loopback address, or any while the platform reports a
    // network.
    static bool CanReach(std::string_view url);
    // Whole seconds since 1970-01-01 00:00 UTC, truncated toward zero; dates beyond the 32-bit
    // range give its nearest end rather than a wrapped value.
    static std::int32_t UnixTime(std::chrono::system_clock::time_point date);
};

} // namespace VodoZadud::Misc
