#pragma once
// A render system on a hidden surface, for tests that draw or only need a renderer to exist.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/render/RenderSystem.h"

namespace RenderTest {

// Null when the renderer cannot start; the reason is reported as a test failure.
inline std::unique_ptr<Engine::RenderSystem> Headless(Engine::RenderBackend backend, int width, int height) {
  Engine::DisplaySettings settings;
  settings.backend = backend;
  settings.headless = true;
  settings.width = width;
  settings.height = height;
  std::string error;
  auto renderSystem = Engine::RenderSystem::Create(settings, &error);
  if (!renderSystem) ADD_FAILURE() << "cannot start the renderer: " << error;
  return renderSystem;
}

}  // namespace RenderTest
