// The contact mail through the URL opener, the escaping of its parts, and colour texts.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/LogCapture.h"
#include "engine/platform/Localization.h"
#include "engine/platform/UrlOpener.h"
#include "services/prefs/AppSettings.h"
#include "services/prefs/UserPreferences.h"
#include "shell/ui/ColorUtils.h"
#include "shell/ui/MailMessage.h"
#include "tests/shell/ShellFixture.h"

namespace ShellTest {
namespace {

// Checks the contact mail from the escaping of single texts up to the link handed to the system,
// and the conversion between colours and hex texts. The fixture replaces the opener's spawner with
// one that records the arguments, so no mail program starts. The app version and the contact
// address are static, so they are saved before each mail test and restored after it.
class MailTest : public ShellFixture {
 protected:
  void SetUp() override {
    ShellFixture::SetUp();
    Engine::UrlOpener::SetSpawner([this](const std::vector<std::string>& argv) {
      // Keeps the full argument list, so a test can check the program and the number of arguments
      // as well as the link.
      calls.push_back(argv);
      return true;
    });
    savedVersion_ = VodoZadud::AppSettings::appVersion;
    savedAddress_ = Mail::contactAddress;
  }
  void TearDown() override {
    Engine::UrlOpener::ResetSpawner();
    VodoZadud::AppSettings::appVersion = savedVersion_;
    Mail::contactAddress = savedAddress_;
    ShellFixture::TearDown();
  }
  std::vector<std::vector<std::string>> calls;
  std::string savedVersion_, savedAddress_;
};

TEST_F(MailTest, EscapingKeepsOnlyUnreservedCharacters) {
  struct Case {
    const char* in;
    const char* out;
  };
  // Escaping works on UTF-8 bytes, so the one letter ü becomes the two escapes %C3%BC. The percent
  // sign is escaped too, or "100%" would read as a broken escape.
  for (const Case& c : {Case{"Tom & Jerry", "Tom%20%26%20Jerry"}, Case{"a=b?c#d", "a%3Db%3Fc%23d"},
                        Case{"AZaz09-._~", "AZaz09-._~"}, Case{"line\nnext", "line%0Anext"},
                        Case{"Bücher", "B%C3%BCcher"}, Case{"100%", "100%25"}, Case{"", ""}}) {
    EXPECT_EQ(MailMessage::EscapeDataString(c.in), c.out) << c.in;
  }
  MailMessage m;
  m.SetEmail("a@b.example");
  m.SetSubject("Hi & bye");
  m.SetBody("x=1&y=2");
  // The address goes in as written, with its @ intact; subject and body are escaped, so the one
  // bare & is the separator between them.
  EXPECT_EQ(m.ToString(), "mailto:a@b.example?subject=Hi%20%26%20bye&body=x%3D1%26y%3D2");
}

TEST_F(MailTest, TheContactMailReachesTheMailProgramAsOneEscapedLink) {
  // Supplies the texts the mail is built from. The name holds an ampersand and an apostrophe on
  // purpose, to put the escaping to work.
  Engine::Localization::Instance().AddLanguage(
      "English", "en",
      {{"translate_of_name", "Tom & Jerry's Book"}, {"user_id", "User"}, {"name_of_app", "App"},
       {"version_of_app", "Version"}});
  Engine::Localization::Instance().SetCurrentLanguage("en");
  VodoZadud::UserPreferences::Instance()->SetUserID("u-7");
  VodoZadud::AppSettings::appVersion = "2.5.1";
  Mail::contactAddress = "parents@example.com";
  ASSERT_TRUE(Mail::OpenContactUs());
  ASSERT_EQ(calls.size(), 1u);
  // The program and one link: the spaces and line breaks of the mail must not split it into more
  // arguments.
  ASSERT_EQ(calls[0].size(), 2u);
  EXPECT_EQ(calls[0][0], "xdg-open");
  const std::string& link = calls[0][1];
  // Depends on the machine running the test, so the expected part is computed instead of written
  // out.
  const std::string os = MailMessage::EscapeDataString(VodoZadud::UserPreferences::OperationSystemInfo());
  EXPECT_EQ(link, "mailto:parents@example.com?subject=Tom%20%26%20Jerry%27s%20Book&body=User%3A%20u-7%0AApp%3A%20"
                  "Tom%20%26%20Jerry%27s%20Book%0AVersion%3A%202.5.1%20%28" +
                      os + "%29%0A");
  // The ampersand of the subject cannot start a parameter of its own.
  EXPECT_EQ(link.find('&'), link.find("&body="));
}

TEST_F(MailTest, AMailLinkTheOpenerRefusesIsLoggedAndNotOpened) {
  Engine::LogCapture log;
  // The address is not escaped, so its line break reaches the opener and makes it refuse the whole
  // link.
  Mail::contactAddress = "parents@example.com\n";
  EXPECT_FALSE(Mail::OpenContactUs());
  EXPECT_TRUE(calls.empty());
  // Counted before the loop below, whose refused links could add warnings of their own.
  EXPECT_EQ(log.Count("Refused to open a link", Engine::LogLevel::Warning), 1u);
  for (const char* url : {"javascript:alert(1)", "file:///etc/passwd", "intent://x"}) {
    EXPECT_FALSE(Engine::UrlOpener::OpenURL(url)) << url;
  }
  EXPECT_TRUE(calls.empty());
}

// Converts each colour to text and back. For example, 171, 205 and 239 are AB, CD and EF. The text
// has no place for alpha, so reading gives 255, and the round trip holds because the colours in
// the table are opaque.
TEST(ColorUtilsTest, HexTextsBothWays) {
  struct Case {
    Engine::Color32 color;
    const char* hex;
  };
  for (const Case& c : {Case{{255, 0, 128, 255}, "FF0080"}, Case{{0, 0, 0, 255}, "000000"},
                        Case{{18, 52, 86, 255}, "123456"}, Case{{171, 205, 239, 255}, "ABCDEF"}}) {
    EXPECT_EQ(ColorUtils::ColorToHex(c.color), c.hex);
    const Engine::Color32 back = ColorUtils::HexToColor(c.hex);
    EXPECT_EQ(back, c.color) << c.hex;
  }
  EXPECT_EQ(ColorUtils::ColorToHex({255, 0, 128, 7}), "FF0080") << "no alpha";
  EXPECT_EQ(ColorUtils::HexToColor("abcdef"), Engine::Color32(171, 205, 239, 255)) << "lower case reads too";
  // "FF" fills red; green and blue have no digits left and become 0.
  EXPECT_EQ(ColorUtils::HexToColor("FF"), Engine::Color32(255, 0, 0, 255)) << "a short text reads as 0";
}

}  // namespace
}  // namespace ShellTest
