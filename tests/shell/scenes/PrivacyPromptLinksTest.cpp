// The first start's privacy prompt as the main scene builds it: its two links open the pages
// in the browser when the device is online and show the offline views when it is not; the
// prompt reads in English whatever the interface language.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/platform/DeviceInfo.h"
#include "engine/platform/Localization.h"
#include "engine/platform/UrlOpener.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "shell/ShellUIFactory.h"
#include "shell/popups/WindowBase.h"
#include "shell/scenes/StartUpChain.h"
#include "shell/ui/PrivacyPolicyAlert.h"
#include "shell/ui/ShellComponents.h"
#include "tests/shell/ShellFixture.h"

namespace ShellTest {
namespace {

// Builds the prompt alone on a canvas, without loading the main scene, and shows it before each
// test. Network state and browser launches are replaced, so a press ends either in the recorded
// list or in one of the two offline views.
class PrivacyPromptLinksTest : public ShellFixture {
 protected:
  void SetUp() override {
    ShellFixture::SetUp();
    Engine::UrlOpener::SetSpawner([this](const std::vector<std::string>& argv) {
      // Keeps the last argument, which is the address to open. The check for an empty list comes
      // first because back() on an empty vector is undefined.
      spawned.push_back(argv.empty() ? std::string() : argv.back());
      return true;
    });
    PrivacyPolicyAlert::webSite = "https://makers.example.org";
    // German is set before the prompt is made, so English texts on it can come from nowhere but
    // the prompt's own choice of language. The site address is set before that as well.
    ASSERT_TRUE(Engine::Localization::Instance().SetCurrentLanguage("German"));
    canvas = ShellUIFactory::CreateCanvas();
    prompt = StartUpChain::MakePrivacyPrompt(canvas->transform());
    texts = prompt->gameObject()->GetComponent<PrivacyPolicyAlert>();
    ASSERT_NE(texts, nullptr);
    prompt->Show([] {}, nullptr, nullptr);
    StepSeconds(1.0f);
  }
  void TearDown() override {
    Engine::UrlOpener::ResetSpawner();
    Engine::DeviceInfo::ClearReachabilityOverride();
    PrivacyPolicyAlert::webSite.clear();
    // The site address, the reachability and the language are shared by the whole process, so they
    // go back to neutral values here. A language is accepted by its name, as in SetUp, or by its
    // code, as here.
    Engine::Localization::Instance().SetCurrentLanguage("en");
    ShellFixture::TearDown();
  }
  static void Online(bool on) {
    // The override makes the outcome independent of the network of the machine that runs the
    // tests.
    Engine::DeviceInfo::SetReachabilityOverride(on ? Engine::NetworkReachability::ReachableViaLocalAreaNetwork
                                                   : Engine::NetworkReachability::NotReachable);
  }
  // The text is a child of its button, so the button sits on the parent's object. The label must
  // be set: nothing here checks it for null.
  static Engine::Button* ButtonOf(const Engine::Ref<Engine::Text>& label) {
    return label->transform()->parent()->gameObject()->GetComponent<Engine::Button>();
  }
  void Press(const Engine::Ref<Engine::Text>& label) {
    Engine::Button* button = ButtonOf(label);
    ASSERT_NE(button, nullptr);
    button->Press();
    // Two frames for the press to take effect before the caller looks at the views.
    Step(2);
  }

  Engine::Canvas* canvas = nullptr;
  VodoZadud::R3K::WindowAlert* prompt = nullptr;
  PrivacyPolicyAlert* texts = nullptr;
  std::vector<std::string> spawned;
};

TEST_F(PrivacyPromptLinksTest, TheLinksReadInEnglishAndFitTheirTexts) {
  ASSERT_TRUE(texts->user_permission_terms_link);
  ASSERT_TRUE(texts->user_permission_privacy_link);
  EXPECT_EQ(texts->user_permission_terms_link->text(), "Terms of use");
  EXPECT_EQ(texts->user_permission_privacy_link->text(), "Privacy policy");
  EXPECT_EQ(prompt->lblOk->text(), "I agree");
  // Making the prompt must not leave the app in English: after it the current language is German
  // again, read here as the code "de".
  EXPECT_EQ(Engine::Localization::Instance().currentLanguageCode(), "de") << "the language is given back";
  for (const Engine::Ref<Engine::Text>* label : {&texts->user_permission_terms_link, &texts->user_permission_privacy_link}) {
    // The cast is unchecked and relies on UI objects having a RectTransform. The fitted width is
    // the text's preferred width plus 60, give or take 3: a text 200 wide needs a button from 257
    // to 263.
    auto* rect = static_cast<Engine::RectTransform*>(ButtonOf(*label)->transform());
    // Glyph metrics follow the canvas scale, so the fit is measured to a few pixels.
    EXPECT_NEAR(rect->rect().width, (*label)->preferredWidth() + 60.0f, 3.0f) << (*label)->text();
    EXPECT_LT(rect->rect().width, 500.0f) << "fitted, not the made size";
    EXPECT_TRUE(ButtonOf(*label)->gameObject()->activeInHierarchy());
  }
}

TEST_F(PrivacyPromptLinksTest, OnlineTheLinksOpenThePagesInTheBrowser) {
  Online(true);
  Press(texts->user_permission_terms_link);
  Press(texts->user_permission_privacy_link);
  // Comparing the whole list checks three things at once: each press opened one page, the terms
  // came first, and the path was joined to the site address with a single slash.
  EXPECT_EQ(spawned, (std::vector<std::string>{"https://makers.example.org/terms.html",
                                                "https://makers.example.org/privacy.html"}));
  EXPECT_FALSE(texts->termOfUseView->activeSelf());
  EXPECT_FALSE(texts->privacyPolicyView->activeSelf());
  EXPECT_TRUE(prompt->gameObject()->activeSelf()) << "the prompt waits for its answer";
}

TEST_F(PrivacyPromptLinksTest, OfflineTheLinksShowTheirViewsWhichClose) {
  Online(false);
  Press(texts->user_permission_terms_link);
  EXPECT_TRUE(spawned.empty());
  ASSERT_TRUE(texts->termOfUseView->activeInHierarchy());
  // Each link has a view of its own, so pressing the terms must leave the privacy view closed.
  EXPECT_FALSE(texts->privacyPolicyView->activeSelf());
  Engine::Button* close = nullptr;
  // The close button is found by its object's name, so renaming that object breaks this test. With
  // several matches the last one is taken.
  for (Engine::Button* b : texts->termOfUseView->GetComponentsInChildren<Engine::Button>(false))
    if (b->gameObject()->name() == "Close") close = b;
  ASSERT_NE(close, nullptr);
  close->Press();
  Step();
  EXPECT_FALSE(texts->termOfUseView->activeSelf());

  // Pressed after the first view was closed, which shows that closing it left the prompt usable.
  Press(texts->user_permission_privacy_link);
  EXPECT_TRUE(spawned.empty());
  EXPECT_TRUE(texts->privacyPolicyView->activeInHierarchy());
  EXPECT_TRUE(prompt->gameObject()->activeSelf());
}

TEST_F(PrivacyPromptLinksTest, WithoutAWebSiteTheViewsShowEvenOnline) {
  // Cleared before a second prompt is made, so that prompt never sees an address. The device is
  // then set online, which leaves the missing address as the one reason for showing the view.
  PrivacyPolicyAlert::webSite.clear();
  auto* other = StartUpChain::MakePrivacyPrompt(canvas->transform());
  PrivacyPolicyAlert* otherTexts = other->gameObject()->GetComponent<PrivacyPolicyAlert>();
  other->Show([] {}, nullptr, nullptr);
  StepSeconds(1.0f);
  Online(true);
  Press(otherTexts->user_permission_terms_link);
  EXPECT_TRUE(spawned.empty());
  EXPECT_TRUE(otherTexts->termOfUseView->activeInHierarchy());
}

}  // namespace
}  // namespace ShellTest
