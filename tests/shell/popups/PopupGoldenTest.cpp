// Pictures of the parents' gate with a seeded question and of the alert popup, against
// reviewed goldens.

#include <gtest/gtest.h>

#include <string>

#include "engine/core/GameObject.h"
#include "engine/input/EventSystem.h"
#include "engine/platform/Localization.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"
#include "shell/ShellUIFactory.h"
#include "shell/popups/AlertPopup.h"
#include "shell/popups/ParentGateNumbers.h"
#include "tests/engine/render/RenderTestUtil.h"

namespace {

const std::string kGoldenDir = std::string(PB_SOURCE_DIR) + "/tests/shell/golden";

class PopupGoldenTest : public RenderTest::RenderFixture {
 protected:
  void SetUp() override {
    StartRenderer(Engine::RenderBackend::GL, 512, 384);
    ASSERT_TRUE(Engine::Localization::Instance().Load(std::string(PB_SOURCE_DIR) + "/resources/localization"));
    Engine::Localization::Instance().SetCurrentLanguage("en");
    Engine::GameObject::Create("EventSystem")->AddComponent<Engine::EventSystem>();
    // A page-coloured background under the shell's canvas.
    RenderTest::OrthoCamera(5, Engine::Color(0.55f, 0.78f, 0.62f, 1));
    canvas = ShellUIFactory::CreateCanvas();
  }
  void Run(float seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 64.0f); ++i) app->Step(1.0f / 64.0f);
  }
  Engine::Canvas* canvas = nullptr;
};

TEST_F(PopupGoldenTest, TheParentsGate) {
  auto* gate = ShellUIFactory::CreateParentGate(canvas->transform());
  gate->Seed(2024);
  gate->Show([] {}, [] {});
  Run(0.75f);
  // The seeded question this picture shows; a different draw would fail the picture anyway.
  ASSERT_EQ(gate->_questionText->text(), "10+" + std::to_string(gate->_number2) + "=");
  EXPECT_TRUE(RenderTest::MatchesGolden(RenderTest::ScreenImage(), "parents-gate.png", 6, kGoldenDir));
}

TEST_F(PopupGoldenTest, TheAlertPopup) {
  auto* alert = ShellUIFactory::CreateAlertPopup(canvas->transform());
  alert->Show("settings_title", "exit_title", "ok", nullptr);
  Run(0.75f);
  EXPECT_TRUE(RenderTest::MatchesGolden(RenderTest::ScreenImage(), "alert-popup.png", 6, kGoldenDir));
}

}  // namespace
