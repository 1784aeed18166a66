/*
 * Answers size queries from the current render system's display when one exists, and from
 * file-level values otherwise. The safe area is an override held apart from both, so changing the
 * resolution leaves it as it was.
 */
#include "engine/render/Screen.h"

#include <algorithm>

#include "engine/render/Display.h"
#include "engine/render/RenderSystem.h"

namespace Engine {

namespace {
int gWidth = 1024;
int gHeight = 768;
bool gHasSafeArea = false;
Rect gSafeArea;
}  // namespace

int Screen::width() {
  if (RenderSystem* rs = RenderSystem::current()) return rs->display().width();
  return gWidth;
}

int Screen::height() {
  if (RenderSystem* rs = RenderSystem::current()) return rs->display().height();
  return gHeight;
}

void Screen::SetResolution(int width, int height) {
  // Zero and negative sizes are raised to 1, so (0, -5) becomes 1 x 1.
  width = std::max(width, 1);
  height = std::max(height, 1);
  if (RenderSystem* rs = RenderSystem::current()) {
    rs->display().SetSize(width, height);
    return;
  }
  gWidth = width;
  gHeight = height;
}

Rect Screen::safeArea() {
  if (gHasSafeArea) return gSafeArea;
  return Rect(0.0f, 0.0f, static_cast<float>(width()), static_cast<float>(height()));
}

void Screen::SetSafeArea(const Rect& area) {
  gSafeArea = area;
  gHasSafeArea = true;
}

void Screen::ResetSafeArea() { gHasSafeArea = false; }

}  // namespace Engine
