/*
 * Reads typed values out of a ValueMap with a default, and fills or copies such maps. The number
 * getters treat a null entry like a missing one and convert between number kinds; for other kinds
 * GetFloat falls back to the default, while GetInt and GetLong throw InvalidCastError. The adding
 * functions throw std::invalid_argument for a key already present.
 */
#include "foundation/formats/HashtableExtensions.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace hashtable_detail {

// Must not return: GetInt and GetLong end in this call with no value of their own to give back.
void ThrowInvalidCast(const Value& v, std::string_view key) {
  throw InvalidCastError("invalid cast: the value under \"" + std::string(key) + "\" is a " +
                         ValueKindName(v.kind()));
}

}  // namespace hashtable_detail

namespace {

// Truncation toward zero that stays defined outside the target's range.
template <class I>
I Truncate(double d) {
  if (std::isnan(d)) return 0;
  constexpr double lo = static_cast<double>(std::numeric_limits<I>::min());
  // For int64_t the maximum rounds up to 2^63 as a double, which the cast could not hold; the >=
  // test catches it. 1e10 read as int32_t gives 2147483647.
  constexpr double hi = static_cast<double>(std::numeric_limits<I>::max());
  if (d <= lo) return std::numeric_limits<I>::min();
  if (d >= hi) return std::numeric_limits<I>::max();
  return static_cast<I>(d);
}

const Value* Lookup(const ValueMap& data, std::string_view key) {
  const Value* v = data.Find(key);
  return v && !v->IsNull() ? v : nullptr;
}

}  // namespace

ValueMap& HashtableExtensions::Deref(const MapPtr& data) {
  if (!data) throw std::invalid_argument("map is null");
  return *data;
}

float HashtableExtensions::GetFloat(const ValueMap& data, std::string_view key, float defaultValue) {
  const Value* v = Lookup(data, key);
  if (!v) return defaultValue;
  switch (v->kind()) {
    case ValueKind::Int: return static_cast<float>(v->AsInt());
    case ValueKind::Float: return v->AsFloat();
    case ValueKind::Double: return static_cast<float>(v->AsDouble());
    default: return defaultValue;
  }
}

int32_t HashtableExtensions::GetInt(const ValueMap& data, std::string_view key, int32_t defaultValue) {
  const Value* v = Lookup(data, key);
  if (!v) return defaultValue;
  switch (v->kind()) {
    case ValueKind::Int: return v->AsInt();
    case ValueKind::Float: return Truncate<int32_t>(v->AsFloat());
    case ValueKind::Double: return Truncate<int32_t>(v->AsDouble());
    default: hashtable_detail::ThrowInvalidCast(*v, key);
  }
}

int64_t HashtableExtensions::GetLong(const ValueMap& data, std::string_view key, int64_t defaultValue) {
  const Value* v = Lookup(data, key);
  if (!v) return defaultValue;
  switch (v->kind()) {
    case ValueKind::Int: return v->AsInt();
    case ValueKind::Long: return v->AsLong();
    case ValueKind::Float: return Truncate<int64_t>(v->AsFloat());
    case ValueKind::Double: return Truncate<int64_t>(v->AsDouble());
    default: hashtable_detail::ThrowInvalidCast(*v, key);
  }
}

Engine::Color32 HashtableExtensions::GetColor32(const ValueMap& data, std::string_view key,
                                                Engine::Color32 defaultColor, float opacity) {
  Engine::Color32 c = Get<Engine::Color32>(data, key, defaultColor);
  // `opacity` replaces the alpha of the stored or default colour. 0.5 gives 127.5, cut to 127;
  // only the low byte is kept, so 2.0 gives 510 and is stored as 254.
  c.a = static_cast<uint8_t>(Truncate<int32_t>(static_cast<double>(opacity * 255.0f)) & 0xFF);
  return c;
}

ValueMap& HashtableExtensions::AddValue(ValueMap& data, const Value& key, const Value& value) {
  if (!data.Insert(key, value))
    throw std::invalid_argument("an entry with the key \"" + key.ToString() + "\" already exists");
  return data;
}

ValueMap& HashtableExtensions::AddValues(ValueMap& data, const std::vector<Value>& keys) {
  // A last key without a value is ignored. Pairs added before a duplicate key throws stay in the
  // map.
  for (size_t i = 0; i + 1 < keys.size(); i += 2) AddValue(data, keys[i], keys[i + 1]);
  return data;
}

ValueMap HashtableExtensions::ToDictionary(const ValueMap& data) {
  ValueMap out(data.size());
  for (const auto& [k, v] : data) {
    std::string text = k.ToString();
    // Distinct keys can share a text form, so a clash throws instead of dropping an entry.
    if (!out.Insert(Value(text), v))
      throw std::invalid_argument("two keys have the text form \"" + text + "\"");
  }
  return out;
}
