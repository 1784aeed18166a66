/*
 * Decides whether a URL can be tried at all and converts time points to 32-bit Unix seconds. A
 * loopback host passes without asking the platform; any other address depends on the reachability
 * flag.
 */
#include "services/connectivity/Misc.h"

#include <limits>

#include "services/connectivity/InternetChecker.h"

namespace VodoZadud::Misc {

bool Misc::InternetAvailable() {
    return NuvoraCore::Utils::InternetConnection::InternetChecker::IsInternetAvailable();
}

bool Misc::IsLoopbackUrl(std::string_view url) {
    std::size_t start = url.find("://");
    if (start == std::string_view::npos)
        return false;
    std::string_view host = url.substr(start + 3);
    host = host.substr(0, host.find_first_of("/?#"));
    if (std::size_t at = host.rfind('@'); at != std::string_view::npos)
        host = host.substr(at + 1);
    // Tested before the port is cut, because the bracketed address itself contains colons.
    if (host.rfind("[::1]", 0) == 0)
        return host.size() == 5 || host[5] == ':';
    host = host.substr(0, host.find(':'));
    if (host == "localhost")
        return true;
    if (host.rfind("127.", 0) != 0)
        return false;
    // Only a dotted address: "127.example.com" is a name like any other.
    for (char c : host)
        if (c != '.' && (c < '0' || c > '9'))
            return false;
    return true;
}

bool Misc::CanReach(std::string_view url) { return IsLoopbackUrl(url) || InternetAvailable(); }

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
