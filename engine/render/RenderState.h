#pragma once

#include <cstdint>

namespace Engine {

enum class BlendMode : std::uint8_t {
  Off,            // opaque
  Alpha,          // straight alpha: src*a + dst*(1-a)
  Additive,       // src*a + dst
  Premultiplied,  // src + dst*(1-a)
  Multiply,       // src*dst
};

enum class CompareFunction : std::uint8_t { Never, Less, Equal, LessEqual, Greater, NotEqual, GreaterEqual, Always };

enum class CullMode : std::uint8_t { Off, Back, Front };

// Fixed-function state of one shader, read from its header block.
struct RenderState {
  BlendMode blend = BlendMode::Alpha;
  bool zWrite = false;
  CompareFunction zTest = CompareFunction::LessEqual;
  CullMode cull = CullMode::Off;
  int queue = 3000;
  // The vertex stage only needs world-space positions (it uses _MVP, or _ObjectToWorld with
  // _MatrixVP), so small meshes may be merged into one draw with their vertices pre-transformed.
  bool batchable = false;

  bool operator==(const RenderState&) const = default;
};

// Render queues as the usual engine convention numbers them.
namespace RenderQueue {
inline constexpr int Background = 1000;
inline constexpr int Geometry = 2000;
inline constexpr int AlphaTest = 2450;
inline constexpr int Transparent = 3000;
inline constexpr int Overlay = 4000;
// Items from this queue on are sorted far to near.
inline constexpr int FirstTransparent = 2501;
}  // namespace RenderQueue

}  // namespace Engine
