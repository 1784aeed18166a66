#pragma once

#include "engine/math/Rect.h"

namespace Engine {

// The screen's pixel size: the render system's display, or a settable stand-in size
// (1024 x 768 unless changed) when no render system exists, so logic tests have a screen too.
class Screen {
 public:
  static int width();
  static int height();
  // Resizes the display (or the stand-in size).
  static void SetResolution(int width, int height);
  // The area not covered by notches or system bars; the whole screen on the desktop.
  static Rect safeArea();
  // Stands in for a device's safe area, in screen pixels (y up), until ResetSafeArea.
  static void SetSafeArea(const Rect& area);
  static void ResetSafeArea();
};

}  // namespace Engine
