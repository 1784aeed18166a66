#pragma once

#include <cstdint>

namespace ZozuVeradi {

// Render layers of the book player. A camera that draws one layer uses the mask
// LayerMask(layer) = 1 << layer.
struct Constants {
  enum class Layer : int32_t {
    Default = 0,
    UI = 4,
    ScreenFlip = 8,
    Popup = 9,
    HUD = 10,
    HUDPopup = 11,
  };

  static constexpr int32_t LayerMask(Layer layer) { return int32_t{1} << static_cast<int32_t>(layer); }
};

}  // namespace ZozuVeradi
