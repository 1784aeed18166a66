/*
 * Checks the locale services: language names and codes, version comparison and intervals, and
 * country names. Most cases push a table of inputs through static lookups with no set-up, and a
 * log capture counts the messages a malformed version produces. The country test alone swaps in a
 * fake bridge, feeds it one code after another, and puts the desktop bridge back at its end so
 * that later tests do not meet the fake.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/core/LogCapture.h"
#include "engine/platform/AndroidBridge.h"
#include "services/locale/CountryName.h"
#include "services/locale/LanguageUtils.h"
#include "services/locale/VersionInterval.h"
#include "services/locale/VersionText.h"

namespace {

using VodoZadud::VersionInterval;
using VodoZadud::VersionText;

// Matching is by exact case, and whatever is not found falls back to English: "german" misses, and
// "ru" misses because a name is expected, not a code. The check on index 4 makes the order of the
// dictionary part of the contract.
TEST(LanguageUtilsTest, NamesAndCodes) {
  EXPECT_EQ(LanguageUtils::ConvertLanguageToName("German"), "German");
  EXPECT_EQ(LanguageUtils::ConvertLanguageToName("german"), "English");
  EXPECT_EQ(LanguageUtils::ConvertLanguageToName(""), "English");
  EXPECT_EQ(LanguageUtils::ConvertLanguageToCode("Italian"), "it");
  EXPECT_EQ(LanguageUtils::ConvertLanguageToCode("French"), "en");
  EXPECT_EQ(LanguageUtils::ConvertLanguageToCode("ru"), "en");
  ASSERT_EQ(LanguageUtils::languagesDictionary().size(), 5u);
  EXPECT_EQ(LanguageUtils::languagesDictionary()[4].first, "es");
}

TEST(VersionTextTest, ComparesByNumericComponents) {
  struct Case {
    const char* a;
    const char* b;
    int order;
  } cases[] = {
      {"1.2.10", "1.2.9", 1},
      {"1.2.10", "1.3.0", -1},
      {"2.0", "1.9.9", 1},
      {"1.2", "1.2.0", 0},
      {"1.7.0", "1.7.0", 0},
      {"01.2", "1.2", 0},
      {"10.0", "9.99", 1},
      {"1.99999999999999999999999999", "1.99999999999999999999999998", 1},
      {"123456789012345678901234567890", "2", 1},
      {"1.2.0-rc1", "0.0.1", -1},
      {"", "0", -1},
      {"abc", "0.1", -1},
      {"0.1", "1..2", 1},
      {"abc", "", 0},
  };
  // Each pair is compared both ways, so a result that ignores argument order fails. Missing
  // components count as zero (1.2 equals 1.2.0), digits may exceed the range of 64-bit integers,
  // and malformed text sorts below every valid version in the table while equalling other
  // malformed text.
  for (const auto& c : cases) {
    EXPECT_EQ(VersionText::Compare(c.a, c.b), c.order) << c.a << " vs " << c.b;
    EXPECT_EQ(VersionText::Compare(c.b, c.a), -c.order) << c.b << " vs " << c.a;
  }
}

TEST(VersionTextTest, ANonVersionIsALoggedError) {
  Engine::LogCapture log;
  EXPECT_FALSE(VersionText::IsValid("1.2.0-rc1"));
  EXPECT_NO_THROW(VersionText::Compare("1.2.0-rc1", "1.0"));
  EXPECT_EQ(log.Count("not a version text: \"1.2.0-rc1\"", Engine::LogLevel::Error), 1u);
  // Counted without a level, this shows that the two calls together log one record and that the
  // valid "1.0" adds none.
  EXPECT_EQ(log.Count("not a version text"), 1u);
}

// The second argument says how many leading components are tested, each against its own bounds.
// "0.9" fails with 2 because 9 exceeds 6, although 0.9 as a version lies below 1.6. With 0 the
// text is not even parsed.
TEST(VersionIntervalTest, ContainsTestsEachComponent) {
  VersionInterval interval("0.0.0", "1.6.0");
  EXPECT_TRUE(interval.Contains("1.5", 2));
  EXPECT_FALSE(interval.Contains("0.9", 2));
  EXPECT_TRUE(interval.Contains("anything", 0));
  EXPECT_TRUE(interval.Contains("1.6.7", 2));
  EXPECT_FALSE(interval.Contains("1.6.7", 3));
  EXPECT_THROW(interval.Contains("1", 2), std::invalid_argument);
  EXPECT_THROW(interval.Contains("1.x", 2), std::invalid_argument);
}

TEST(CountryNameTest, CodesAndNames) {
  EXPECT_EQ(CountryName::codeToName().size(), 249u);
  EXPECT_EQ(CountryName::nameToCode().size(), 249u);
  // With equal sizes, this round trip proves that the two maps are exact inverses; at() throws if
  // a name is absent.
  for (const auto& [code, name] : CountryName::codeToName()) EXPECT_EQ(CountryName::nameToCode().at(name), code);
  EXPECT_EQ(CountryName::nameToCode().at("Swaziland"), "SZ");
  EXPECT_EQ(CountryName::nameToCode().count("Eswatini"), 0u);
  EXPECT_EQ(CountryName::codeToName().at("CI"), "Côte d'Ivoire");
  EXPECT_EQ(CountryName::codeToName().at("AX"), "Åland Islands");
  EXPECT_EQ(CountryName::codeToName().at("CV"), "Cape Verde");

  auto fake = std::make_shared<Engine::FakeCountryBridge>();
  Engine::AndroidBridge::SetCountry(fake);
  struct Case {
    const char* code;
    const char* name;
  } cases[] = {{"DE", "Germany"}, {"GB", "United Kingdom"}, {"gb", ""}, {"", ""}, {"XX", ""}};
  for (const auto& c : cases) {
    fake->code = c.code;
    EXPECT_EQ(CountryName::GetCountry(), c.name) << c.code;
  }
  Engine::AndroidBridge::UseDesktop();
}

}  // namespace
