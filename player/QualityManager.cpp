/*
 * Decides whether soft particles are enabled from two facts, the shader level and the device name.
 * The level gives the first answer, and a recognised old chip with a low enough model number can
 * only turn it off. The constructors run this rule once and store the result.
 */
#include "player/QualityManager.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "engine/platform/DeviceInfo.h"

namespace ZozuVeradi {

namespace {

constexpr const char* kOldChip = "powervr sgx";

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::string Trim(const std::string& s) {
    const auto isSpace = [](unsigned char c) { return std::isspace(c) != 0; };
    auto b = std::find_if_not(s.begin(), s.end(), isSpace);
    // The reverse search ends just past the last non-space character; for all-space text b lands
    // beyond e, hence the check below.
    auto e = std::find_if_not(s.rbegin(), s.rend(), isSpace).base();
    return b < e ? std::string(b, e) : std::string();
}

// The whole text as a decimal integer (an optional sign, then digits only).
bool ParseInt(const std::string& s, long long& out) {
    const char* first = s.data();
    const char* last = s.data() + s.size();
    // from_chars accepts a leading minus but not a plus, so the plus is skipped by hand.
    if (first != last && *first == '+') ++first;
    if (first == last) return false;
    auto [ptr, ec] = std::from_chars(first, last, out);
    return ec == std::errc() && ptr == last;
}

}  // namespace

bool QualityManager::SoftParticlesSupported(int graphicsShaderLevel, const std::string& graphicsDeviceName) {
    bool enabled = graphicsShaderLevel >= 30;
    std::string name = Lower(graphicsDeviceName);
    if (name.find(kOldChip) == std::string::npos) return enabled;
    name = Trim(name);
    const std::string chip = kOldChip;
    // What is left should be the model: "PowerVR SGX 540" leaves "540" and disables the effect,
    // while "543" keeps the level's answer. Text that is not a plain number, such as "543mp2" or
    // nothing, also keeps it.
    for (size_t at = name.find(chip); at != std::string::npos; at = name.find(chip, at)) name.erase(at, chip.size());
    long long model = 0;
    if (ParseInt(Trim(name), model) && model <= 542) enabled = false;
    return enabled;
}

QualityManager::QualityManager()
    : QualityManager(Engine::DeviceInfo::graphicsShaderLevel(), Engine::DeviceInfo::graphicsDeviceName()) {}

QualityManager::QualityManager(int graphicsShaderLevel, const std::string& graphicsDeviceName)
    : softParticlesEnabled(SoftParticlesSupported(graphicsShaderLevel, graphicsDeviceName)) {}

}  // namespace ZozuVeradi
