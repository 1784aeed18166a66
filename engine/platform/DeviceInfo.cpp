/*
 * Collects facts about the machine, its locale and its network, and shares them process-wide.
 * Facts are read from the system on first need and cached in one mutex-guarded State; Set,
 * SetScreen and SetGraphicsDevice change that cache, and ResetToSystem empties it so the next
 * access reads again. Reachability is not cached: unless an override is set, each call inspects
 * the network interfaces. The locale helpers use no shared state, so they can run while the mutex
 * is held.
 */
#include "engine/platform/DeviceInfo.h"

#include "engine/io/Files.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <ifaddrs.h>
#include <mutex>
#include <net/if.h>
#include <optional>
#include <sys/utsname.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>

namespace Engine {
namespace {

// An empty optional means "not read yet" for facts and "no override" for reachability; the mutex
// guards both.
struct State {
    std::mutex mutex;
    std::optional<DeviceFacts> facts;
    std::optional<NetworkReachability> reachability;
};

State& state() {
    static State s;
    return s;
}

std::string trimmed(std::string s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.pop_back();
    std::size_t i = 0;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i])))
        ++i;
    return s.substr(i);
}

std::string readLine(const std::string& path) {
    auto text = Files::ReadAllText(path);
    if (!text)
        return {};
    // Without a newline, find gives npos and the whole text is used. An unreadable file gives an
    // empty string, which callers treat as unknown.
    return trimmed(text->substr(0, text->find('\n')));
}

std::string osRelease() {
    auto text = Files::ReadAllText("/etc/os-release");
    if (!text)
        return {};
    std::size_t pos = 0;
    while (pos < text->size()) {
        std::size_t end = text->find('\n', pos);
        std::string line = text->substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        // A match at position 0 is required, so a key that merely contains this text is passed
        // over. The prefix is 12 characters long, hence substr(12).
        if (line.rfind("PRETTY_NAME=", 0) == 0) {
            std::string v = line.substr(12);
            // Values may be quoted with either mark; the first and last characters are dropped
            // together, so "\"Debian\"" becomes "Debian".
            if (v.size() >= 2 && (v.front() == '"' || v.front() == '\''))
                v = v.substr(1, v.size() - 2);
            return v;
        }
        if (end == std::string::npos)
            break;
        pos = end + 1;
    }
    return {};
}

// Runs with the state mutex held (see factsLocked). The mutex is not recursive, so calling
// DeviceInfo::facts() or a setter from here would deadlock.
DeviceFacts readSystem() {
    DeviceFacts f;
    f.deviceModel = readLine("/sys/devices/virtual/dmi/id/product_name");
    // Some firmware ships this placeholder instead of a product name, so it is treated like a
    // missing one.
    if (f.deviceModel.empty() || f.deviceModel == "To Be Filled By O.E.M.")
        f.deviceModel = "PC";
    char host[256] = {};
    // The buffer starts zeroed and its last byte is withheld from the call, so the name stays
    // terminated even if it is cut short.
    if (::gethostname(host, sizeof host - 1) == 0)
        f.deviceName = host;
    struct utsname u{};
    if (::uname(&u) == 0)
        f.operatingSystem = std::string(u.sysname) + " " + u.release;
    std::string pretty = osRelease();
    if (!pretty.empty())
        f.operatingSystem += " (" + pretty + ")";
    long pages = ::sysconf(_SC_PHYS_PAGES), pageSize = ::sysconf(_SC_PAGESIZE);
    // sysconf returns -1 for an unknown value, which leaves the size at 0. The product is taken in
    // 64 bits before shifting bytes to MB: 4194304 pages of 4096 bytes give 16384.
    if (pages > 0 && pageSize > 0)
        f.systemMemorySize = static_cast<int>((static_cast<long long>(pages) * pageSize) >> 20);
    // hardware_concurrency may return 0 when the count is unknown; at least one processor is
    // reported.
    f.processorCount = std::max(1u, std::thread::hardware_concurrency());
    f.systemLocale = DeviceInfo::LocaleFromEnvironment();
    f.systemLanguage = DeviceInfo::LanguageNameOfLocale(f.systemLocale);
    return f;
}

// The caller must hold the state mutex. The system is read only when the cache is empty.
DeviceFacts& factsLocked() {
    auto& s = state();
    if (!s.facts)
        s.facts = readSystem();
    return *s.facts;
}

bool anyNetworkUp() {
    struct ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return false;
    bool up = false;
    for (auto* it = list; it && !up; it = it->ifa_next) {
        // Interfaces can be listed without an address, so the pointer is tested before its family
        // is read. The interface must be both enabled (UP) and operational (RUNNING).
        if (!it->ifa_addr || !(it->ifa_flags & IFF_UP) || !(it->ifa_flags & IFF_RUNNING) ||
            (it->ifa_flags & IFF_LOOPBACK))
            continue;
        int family = it->ifa_addr->sa_family;
        // One interface appears once per address family; link-layer entries do not count, so an
        // interface without an IP address is not a connection.
        up = family == AF_INET || family == AF_INET6;
    }
    ::freeifaddrs(list);
    return up;
}

} // namespace

const DeviceFacts& DeviceInfo::facts() {
    std::lock_guard lock(state().mutex);
    return factsLocked();
}

void DeviceInfo::Set(const DeviceFacts& facts) {
    std::lock_guard lock(state().mutex);
    // Filling the cache also prevents the first system read, so facts set before any access are
    // kept as given.
    state().facts = facts;
}

void DeviceInfo::ResetToSystem() {
    std::lock_guard lock(state().mutex);
    // Screen and graphics values are dropped as well; they return to the struct's defaults until
    // SetScreen and SetGraphicsDevice run again.
    state().facts.reset();
}

void DeviceInfo::SetScreen(int width, int height, float dpi) {
    std::lock_guard lock(state().mutex);
    // Loads the system facts first if needed, so that setting the screen early does not leave the
    // other facts blank.
    DeviceFacts& f = factsLocked();
    f.screenWidth = width;
    f.screenHeight = height;
    // Zero or a negative dpi means unknown and keeps the previous value.
    if (dpi > 0)
        f.screenDpi = dpi;
}

void DeviceInfo::SetGraphicsDevice(const std::string& rendererName, int shaderLevel) {
    std::lock_guard lock(state().mutex);
    DeviceFacts& f = factsLocked();
    f.graphicsDeviceName = rendererName;
    f.graphicsShaderLevel = shaderLevel;
}

NetworkReachability DeviceInfo::internetReachability() {
    {
        // The lock covers only the override; it is released before the interfaces are listed, so
        // that system call does not hold up other users of the state.
        std::lock_guard lock(state().mutex);
        if (state().reachability)
            return *state().reachability;
    }
    return anyNetworkUp() ? NetworkReachability::ReachableViaLocalAreaNetwork
                          : NetworkReachability::NotReachable;
}

void DeviceInfo::SetReachabilityOverride(NetworkReachability value) {
    std::lock_guard lock(state().mutex);
    state().reachability = value;
}

void DeviceInfo::ClearReachabilityOverride() {
    std::lock_guard lock(state().mutex);
    state().reachability.reset();
}

std::string DeviceInfo::LocaleFromEnvironment() {
    std::string value;
    if (const char* language = std::getenv("LANGUAGE"); language && *language) {
        std::string first(language);
        // LANGUAGE may be a priority list; "de_AT:en" gives "de_AT". If the first entry is empty,
        // the variables below are tried.
        value = first.substr(0, first.find(':'));
    }
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (!value.empty())
            break;
        if (const char* v = std::getenv(name); v && *v)
            value = v;
    }
    value = value.substr(0, value.find_first_of(".@"));
    // Tested after the codeset is cut off, so "C.UTF-8" also counts as the C locale.
    if (value == "C" || value == "POSIX")
        return {};
    return value;
}

std::string DeviceInfo::LanguageNameOfLocale(const std::string& locale) {
    if (locale.empty())
        return "English";
    std::string code, region;
    std::size_t sep = locale.find_first_of("_-");
    // Without a separator the whole text is the code and the region stays empty. Case is then
    // evened out, so "DE-at" looks up "de".
    code = locale.substr(0, sep);
    if (sep != std::string::npos)
        region = locale.substr(sep + 1);
    std::transform(code.begin(), code.end(), code.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    std::transform(region.begin(), region.end(), region.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    // Chinese is the one language split by region or script: "zh_HK" and "zh-Hant" are
    // Traditional, while plain "zh" is Simplified.
    if (code == "zh")
        return (region == "TW" || region == "HK" || region == "MO" || region == "HANT")
                   ? "ChineseTraditional"
                   : "ChineseSimplified";
    // Several codes share a name: "iw" is the older code for Hebrew, and "nb", "nn" and "no" all
    // give Norwegian.
    static const std::unordered_map<std::string, std::string> names = {
        {"af", "Afrikaans"}, {"ar", "Arabic"},     {"eu", "Basque"},     {"be", "Belarusian"},
        {"bg", "Bulgarian"}, {"ca", "Catalan"},    {"cs", "Czech"},      {"da", "Danish"},
        {"nl", "Dutch"},     {"en", "English"},    {"et", "Estonian"},   {"fo", "Faroese"},
        {"fi", "Finnish"},   {"fr", "French"},     {"de", "German"},     {"el", "Greek"},
        {"he", "Hebrew"},    {"iw", "Hebrew"},     {"hu", "Hungarian"},  {"is", "Icelandic"},
        {"id", "Indonesian"}, {"it", "Italian"},   {"ja", "Japanese"},   {"ko", "Korean"},
        {"lv", "Latvian"},   {"lt", "Lithuanian"}, {"nb", "Norwegian"},  {"nn", "Norwegian"},
        {"no", "Norwegian"}, {"pl", "Polish"},     {"pt", "Portuguese"}, {"ro", "Romanian"},
        {"ru", "Russian"},   {"sr", "SerboCroatian"}, {"hr", "SerboCroatian"},
        {"sh", "SerboCroatian"}, {"sk", "Slovak"}, {"sl", "Slovenian"},  {"es", "Spanish"},
        {"sv", "Swedish"},   {"th", "Thai"},       {"tr", "Turkish"},    {"uk", "Ukrainian"},
        {"vi", "Vietnamese"}, {"hi", "Hindi"},
    };
    auto it = names.find(code);
    return it == names.end() ? "Unknown" : it->second;
}

} // namespace Engine
