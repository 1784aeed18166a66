// Pictures of the parents' gate with a seeded question and of the alert popup, against
// reviewed goldens.

#include <gtest/gtest.h>

#include <string>

#include "engine/ui/Text.h"
#include "shell/ShellUIFactory.h"
#include "shell/popups/AlertPopup.h"
#include "shell/popups/ParentGateNumbers.h"
#include "tests/shell/ShellGoldenFixture.h"

namespace {

class PopupGoldenTest : public ShellTest::ShellGoldenFixture {
 protected:
  // A page-coloured background under the shell's canvas.
  void SetUp() override { StartShell(Engine::Color(0.55f, 0.78f, 0.62f, 1)); }
};

TEST_F(PopupGoldenTest, TheParentsGate) {
  auto* gate = ShellUIFactory::CreateParentGate(canvas->transform());
  gate->Seed(2024);
  gate->Show([] {}, [] {});
  Run(0.75f);
  // The seeded question this picture shows; a different draw would fail the picture anyway.
  ASSERT_EQ(gate->_questionText->text(), "10+" + std::to_string(gate->_number2) + "=");
  EXPECT_TRUE(Matches("parents-gate.png"));
}

TEST_F(PopupGoldenTest, TheAlertPopup) {
  auto* alert = ShellUIFactory::CreateAlertPopup(canvas->transform());
  alert->Show("settings_title", "exit_title", "ok", nullptr);
  Run(0.75f);
  EXPECT_TRUE(Matches("alert-popup.png"));
}

}  // namespace
