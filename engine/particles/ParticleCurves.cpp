/*
 * Evaluates the curves and colour gradients that particle settings are made of. A MinMaxCurve
 * turns an age and a random number, both supplied by the caller, into one float and keeps no state
 * between calls. A Gradient looks up its colour and alpha keys separately through one shared
 * sampler, which needs sorted keys; SetKeys does the sorting.
 */
#include "engine/particles/ParticleCurves.h"

#include <algorithm>

namespace Engine {

namespace {

float Lerp(float a, float b, float t) { return a + (b - a) * t; }

// The value of sorted keys at `time`: held before the first and after the last key.
template <class Key, class Value, class Get>
Value Sample(const std::vector<Key>& keys, float time, Get get) {
  // Reads front() unchecked, so the caller must rule out empty keys. Between keys at 0.2 and 0.6,
  // time 0.3 gives t = 0.25.
  if (time <= keys.front().time) return get(keys.front());
  for (std::size_t i = 1; i < keys.size(); ++i) {
    if (time > keys[i].time) continue;
    const float span = keys[i].time - keys[i - 1].time;
    const float t = span > 0.0f ? (time - keys[i - 1].time) / span : 1.0f;
    return Value::Blend(get(keys[i - 1]), get(keys[i]), t);
  }
  return get(keys.back());
}

struct ColorValue {
  Color c;
  static ColorValue Blend(const ColorValue& a, const ColorValue& b, float t) {
    return {Color(Lerp(a.c.r, b.c.r, t), Lerp(a.c.g, b.c.g, t), Lerp(a.c.b, b.c.b, t), 1.0f)};
  }
};

struct AlphaValue {
  float a;
  static AlphaValue Blend(const AlphaValue& x, const AlphaValue& y, float t) { return {Lerp(x.a, y.a, t)}; }
};

}  // namespace

MinMaxCurve MinMaxCurve::Between(float min, float max) {
  MinMaxCurve c;
  c.mode = Mode::TwoConstants;
  c.constantMin = min;
  c.constantMax = max;
  return c;
}

MinMaxCurve MinMaxCurve::LineFromTo(float start, float end, float multiplier) {
  MinMaxCurve c;
  c.mode = Mode::Line;
  c.lineStart = start;
  c.lineEnd = end;
  c.multiplier = multiplier;
  return c;
}

// Only Line uses the multiplier: LineFromTo(1, 3, 2) at age 0.25 gives 1.5 x 2 = 3.
float MinMaxCurve::Evaluate(float age, float random) const {
  switch (mode) {
    case Mode::Constant: return constantMax;
    case Mode::TwoConstants: return Lerp(constantMin, constantMax, std::clamp(random, 0.0f, 1.0f));
    case Mode::Line: return Lerp(lineStart, lineEnd, std::clamp(age, 0.0f, 1.0f)) * multiplier;
  }
  return constantMax;
}

void Gradient::SetKeys(std::vector<ColorKey> colors, std::vector<AlphaKey> alphas) {
  auto byTime = [](const auto& a, const auto& b) { return a.time < b.time; };
  // Stable, so two keys at one time keep the given order and form a step from the first to the
  // second.
  std::stable_sort(colors.begin(), colors.end(), byTime);
  std::stable_sort(alphas.begin(), alphas.end(), byTime);
  colorKeys = std::move(colors);
  alphaKeys = std::move(alphas);
}

Color Gradient::Evaluate(float time) const {
  Color out(1.0f, 1.0f, 1.0f, 1.0f);
  if (!colorKeys.empty())
    out = Sample<ColorKey, ColorValue>(colorKeys, time, [](const ColorKey& k) { return ColorValue{k.color}; }).c;
  // Alpha comes from the alpha keys alone; a colour key's own alpha is overwritten here.
  out.a = alphaKeys.empty()
              ? 1.0f
              : Sample<AlphaKey, AlphaValue>(alphaKeys, time, [](const AlphaKey& k) { return AlphaValue{k.alpha}; }).a;
  return out;
}

}  // namespace Engine
