// Pictures of the first start's privacy prompt with its offline view, of the exit popup and of
// the rating popup's question, against reviewed goldens.

#include <gtest/gtest.h>

#include <string>

#include "engine/ui/Text.h"
#include "shell/ShellUIFactory.h"
#include "engine/platform/DeviceInfo.h"
#include "engine/ui/Button.h"
#include "shell/popups/ExitPopup.h"
#include "shell/popups/RatePopup.h"
#include "shell/ui/PrivacyPolicyAlert.h"
#include "shell/popups/WindowBase.h"
#include "shell/scenes/StartUpChain.h"
#include "tests/shell/ShellGoldenFixture.h"

namespace {

class StartUpGoldenTest : public ShellTest::ShellGoldenFixture {
 protected:
  void SetUp() override { StartShell(Engine::Color(0.55f, 0.78f, 0.62f, 1)); }
};

TEST_F(StartUpGoldenTest, ThePrivacyPromptHasOnlyItsOkButton) {
  auto* prompt = StartUpChain::MakePrivacyPrompt(canvas->transform());
  prompt->Show([] {}, nullptr, nullptr);
  Run(0.75f);
  ASSERT_TRUE(prompt->gameObject()->activeInHierarchy());
  EXPECT_FALSE(prompt->lblCancel->gameObject()->activeInHierarchy());
  EXPECT_FALSE(prompt->lblTitle->text().empty()) << "the privacy text is filled in";
  EXPECT_TRUE(Matches("privacy-prompt.png"));
}

TEST_F(StartUpGoldenTest, ThePrivacyPromptsOfflineViewOfTheTerms) {
  Engine::DeviceInfo::SetReachabilityOverride(Engine::NetworkReachability::NotReachable);
  auto* prompt = StartUpChain::MakePrivacyPrompt(canvas->transform());
  prompt->Show([] {}, nullptr, nullptr);
  Run(0.75f);
  auto* texts = prompt->gameObject()->GetComponent<PrivacyPolicyAlert>();
  ASSERT_NE(texts, nullptr);
  texts->user_permission_terms_link->transform()->parent()->gameObject()->GetComponent<Engine::Button>()->Press();
  Run(0.25f);
  Engine::DeviceInfo::ClearReachabilityOverride();
  ASSERT_TRUE(texts->termOfUseView->activeInHierarchy());
  EXPECT_TRUE(Matches("privacy-offline.png"));
}

TEST_F(StartUpGoldenTest, TheRatePopupsQuestion) {
  auto* popup = ShellUIFactory::CreateRatePopup(canvas->transform(), nullptr);
  // The popup's own Show counts the showing in the user's settings, which this fixture has not
  // put in a folder of its own: the base shows it and the question is filled in by hand.
  popup->_questionText->SetText(popup->_rateTermAndroid);
  popup->VodoZadud::BasePopup::Show(nullptr);
  Run(0.75f);
  ASSERT_TRUE(popup->gameObject()->activeInHierarchy());
  EXPECT_TRUE(Matches("rate-popup.png"));
}

TEST_F(StartUpGoldenTest, TheExitPopup) {
  auto* popup = ShellUIFactory::CreateExitPopup(canvas->transform());
  popup->Show();
  Run(0.75f);
  ASSERT_TRUE(popup->gameObject()->activeInHierarchy());
  EXPECT_TRUE(Matches("exit-popup.png"));
}

}  // namespace
