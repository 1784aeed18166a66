/*
 * Checks the facts held about the device: memory, system, graphics, screen, language and network
 * reach. They live in static state that setters or the environment can change, so tests that alter
 * them put them back at the end. The locale tests cover two steps, picking a locale from
 * environment variables and turning a locale into a language name.
 */
#include "engine/platform/DeviceInfo.h"
#include "tests/engine/platform/ScopedEnv.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

using Engine::DeviceInfo;
using Engine::NetworkReachability;

namespace {

TEST(DeviceInfo, SystemFactsAreFilledIn) {
    DeviceInfo::ResetToSystem();
    EXPECT_GT(DeviceInfo::systemMemorySize(), 0);
    EXPECT_FALSE(DeviceInfo::operatingSystem().empty());
    EXPECT_FALSE(DeviceInfo::deviceModel().empty());
    EXPECT_GE(DeviceInfo::facts().processorCount, 1);
    EXPECT_FALSE(DeviceInfo::systemLanguage().empty());
}

TEST(DeviceInfo, RendererAndWindowFillTheirFacts) {
    DeviceInfo::SetGraphicsDevice("llvmpipe (LLVM 15.0.6, 256 bits)", 30);
    DeviceInfo::SetScreen(1280, 720, 160.0f);
    EXPECT_EQ(DeviceInfo::graphicsDeviceName(), "llvmpipe (LLVM 15.0.6, 256 bits)");
    EXPECT_EQ(DeviceInfo::graphicsShaderLevel(), 30);
    EXPECT_EQ(DeviceInfo::screenWidth(), 1280);
    EXPECT_EQ(DeviceInfo::screenHeight(), 720);
    EXPECT_FLOAT_EQ(DeviceInfo::screenDpi(), 160.0f);
    // Without this, the made-up renderer and screen would stay visible to later tests.
    DeviceInfo::ResetToSystem();
}

TEST(DeviceInfo, LanguageNamesOfLocales) {
    struct Case { const char* locale; const char* name; };
    // The region matters for Chinese, where CN and TW give different names, but de_DE and de_AT
    // are both German. A dash works like an underscore, case is ignored, an empty locale means
    // English and an unlisted one gives Unknown.
    for (Case c : {Case{"de_DE", "German"}, Case{"de_AT", "German"}, Case{"en_US", "English"},
                   Case{"ru", "Russian"}, Case{"it_IT", "Italian"}, Case{"es-MX", "Spanish"},
                   Case{"zh_CN", "ChineseSimplified"}, Case{"zh_TW", "ChineseTraditional"},
                   Case{"pt_BR", "Portuguese"}, Case{"nb_NO", "Norwegian"},
                   Case{"", "English"}, Case{"xx_YY", "Unknown"}, Case{"DE_de", "German"}}) {
        EXPECT_EQ(DeviceInfo::LanguageNameOfLocale(c.locale), c.name) << c.locale;
    }
}

TEST(DeviceInfo, LocaleFromEnvironmentInPriorityOrder) {
    ScopedEnv language("LANGUAGE", nullptr);
    ScopedEnv all("LC_ALL", nullptr);
    ScopedEnv messages("LC_MESSAGES", nullptr);
    ScopedEnv lang("LANG", "de_DE.UTF-8");
    EXPECT_EQ(DeviceInfo::LocaleFromEnvironment(), "de_DE");
    {
        ScopedEnv m("LC_MESSAGES", "it_IT@euro");
        EXPECT_EQ(DeviceInfo::LocaleFromEnvironment(), "it_IT");
        // LANGUAGE may hold a list split by colons. Its first entry is taken, and it wins over
        // LC_MESSAGES.
        ScopedEnv l("LANGUAGE", "ru_RU:en");
        EXPECT_EQ(DeviceInfo::LocaleFromEnvironment(), "ru_RU");
    }
    // LC_ALL beats LANG, which is still German here. The C locale names no language, so the result
    // is empty.
    ScopedEnv c("LC_ALL", "C.UTF-8");
    EXPECT_EQ(DeviceInfo::LocaleFromEnvironment(), "");
}

TEST(DeviceInfo, ReachabilityOverride) {
    DeviceInfo::SetReachabilityOverride(NetworkReachability::NotReachable);
    EXPECT_EQ(DeviceInfo::internetReachability(), NetworkReachability::NotReachable);
    DeviceInfo::SetReachabilityOverride(NetworkReachability::ReachableViaLocalAreaNetwork);
    EXPECT_EQ(DeviceInfo::internetReachability(), NetworkReachability::ReachableViaLocalAreaNetwork);
    // The override is static and would hide the live answer, both here and in later tests.
    DeviceInfo::ClearReachabilityOverride();
    // The live answer is one of the two desktop values; it never claims a carrier network.
    EXPECT_NE(DeviceInfo::internetReachability(), NetworkReachability::ReachableViaCarrierDataNetwork);
}

} // namespace
