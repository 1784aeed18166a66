#pragma once

#include <vector>

#include "engine/math/Color.h"

namespace Engine {

// A value that is either a constant, random between two constants, or a straight line over
// a particle's normalised age (0 at birth, 1 at death), scaled by a multiplier.
struct MinMaxCurve {
  enum class Mode { Constant, TwoConstants, Line };

  MinMaxCurve() = default;
  MinMaxCurve(float constant) : constantMin(constant), constantMax(constant) {}  // NOLINT: reads as a number
  static MinMaxCurve Between(float min, float max);
  static MinMaxCurve LineFromTo(float start, float end, float multiplier = 1.0f);

  // `random` in 0..1 picks between the two constants; `age` in 0..1 walks the line.
  float Evaluate(float age, float random) const;

  Mode mode = Mode::Constant;
  float constantMin = 0.0f;
  float constantMax = 0.0f;
  float lineStart = 0.0f;
  float lineEnd = 0.0f;
  float multiplier = 1.0f;
};

// Colour and opacity keys over a particle's normalised age, blended linearly between keys
// and held beyond the first and last key. No keys: opaque white.
struct Gradient {
  struct ColorKey {
    Color color;
    float time = 0.0f;
  };
  struct AlphaKey {
    float alpha = 1.0f;
    float time = 0.0f;
  };

  void SetKeys(std::vector<ColorKey> colors, std::vector<AlphaKey> alphas);
  Color Evaluate(float time) const;

  std::vector<ColorKey> colorKeys;
  std::vector<AlphaKey> alphaKeys;
};

}  // namespace Engine
