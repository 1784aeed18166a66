#pragma once

#include <cstdint>
#include <string>

namespace Engine {

enum class NetworkReachability { NotReachable, ReachableViaCarrierDataNetwork, ReachableViaLocalAreaNetwork };

// What the app may know about the device. Read from the OS on first use; the window and the
// renderer fill in the screen and the GL facts; tests replace any of it with Set.
struct DeviceFacts {
    std::string deviceModel;      // the machine's product name, else "PC"
    std::string deviceName;       // the host name
    std::string operatingSystem;  // e.g. "Linux 6.1.0 (Debian GNU/Linux 12)"
    int systemMemorySize = 0;     // MB
    int processorCount = 1;
    int screenWidth = 1024;       // pixels
    int screenHeight = 768;
    float screenDpi = 96.0f;
    std::string systemLanguage;   // English name in upper camel case: "German", "Unknown"
    std::string systemLocale;     // "de_DE", empty for the C locale
    std::string graphicsDeviceName; // GL renderer string, set by the renderer
    int graphicsShaderLevel = 0;    // e.g. 30 for OpenGL ES 3.0, set by the renderer
};

class DeviceInfo {
public:
    static const DeviceFacts& facts();
    // Replaces every fact (tests); ResetToSystem reads the OS again.
    static void Set(const DeviceFacts& facts);
    static void ResetToSystem();

    static const std::string& deviceModel() { return facts().deviceModel; }
    static const std::string& operatingSystem() { return facts().operatingSystem; }
    static int systemMemorySize() { return facts().systemMemorySize; }
    static int screenWidth() { return facts().screenWidth; }
    static int screenHeight() { return facts().screenHeight; }
    static float screenDpi() { return facts().screenDpi; }
    static const std::string& systemLanguage() { return facts().systemLanguage; }
    static const std::string& graphicsDeviceName() { return facts().graphicsDeviceName; }
    static int graphicsShaderLevel() { return facts().graphicsShaderLevel; }

    static void SetScreen(int width, int height, float dpi);
    static void SetGraphicsDevice(const std::string& rendererName, int shaderLevel);

    // Whether a network other than loopback is up (no traffic is sent). On desktops every
    // network counts as a local area network. SetReachabilityOverride pins the answer (tests);
    // ClearReachabilityOverride asks the system again.
    static NetworkReachability internetReachability();
    static void SetReachabilityOverride(NetworkReachability value);
    static void ClearReachabilityOverride();

    // The locale of the user's messages from the environment (LANGUAGE, LC_ALL, LC_MESSAGES,
    // LANG, in that order): "de_DE" from "de_DE.UTF-8@euro"; empty for C/POSIX or none.
    static std::string LocaleFromEnvironment();
    // English language name for a locale or language code: "de_AT" -> "German",
    // "zh_TW" -> "ChineseTraditional"; "" (C locale) -> "English"; unknown -> "Unknown".
    static std::string LanguageNameOfLocale(const std::string& locale);
};

} // namespace Engine
