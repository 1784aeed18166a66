#pragma once
// Pictures of the shell's popups and widgets: a 512 x 384 GL screen over a coloured background,
// the shell's canvas, an event system and the English terms, on a manual clock of 1/64 s.

#include <gtest/gtest.h>

#include <string>

#include "engine/core/GameObject.h"
#include "engine/input/EventSystem.h"
#include "engine/platform/Localization.h"
#include "engine/ui/Canvas.h"
#include "shell/ShellUIFactory.h"
#include "tests/engine/render/RenderTestUtil.h"

namespace ShellTest {

inline const std::string kGoldenDir = std::string(PB_SOURCE_DIR) + "/tests/shell/golden";

class ShellGoldenFixture : public RenderTest::RenderFixture {
 protected:
  void StartShell(Engine::Color background) {
    StartRenderer(Engine::RenderBackend::GL, 512, 384);
    ASSERT_TRUE(Engine::Localization::Instance().Load(std::string(PB_SOURCE_DIR) + "/resources/localization"));
    Engine::Localization::Instance().SetCurrentLanguage("en");
    Engine::GameObject::Create("EventSystem")->AddComponent<Engine::EventSystem>();
    RenderTest::OrthoCamera(5, background);
    canvas = ShellUIFactory::CreateCanvas();
  }
  void Run(float seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 64.0f); ++i) app->Step(1.0f / 64.0f);
  }
  bool Matches(const std::string& golden) const {
    return RenderTest::MatchesGolden(RenderTest::ScreenImage(), golden, 6, kGoldenDir);
  }

  Engine::Canvas* canvas = nullptr;
};

}  // namespace ShellTest
