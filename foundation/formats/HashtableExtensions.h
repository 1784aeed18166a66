#pragma once
// Typed reads out of a decoded map. A missing key and a null value are alike:
// both give the caller's default (or the zero value of T).

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "foundation/formats/Value.h"

namespace hashtable_detail {

template <class T>
struct Kind;  // which stored values count as a T, and how to take them out

#define PB_HT_KIND(T, K, expr)                                                        \
  template <>                                                                         \
  struct Kind<T> {                                                                    \
    static constexpr ValueKind kKind = ValueKind::K;                                  \
    static bool Match(const Value& v) noexcept { return v.kind() == ValueKind::K; } \
    static T Take(const Value& v) { return expr; }                                    \
  };
PB_HT_KIND(bool, Bool, v.AsBool())
PB_HT_KIND(int32_t, Int, v.AsInt())
PB_HT_KIND(int64_t, Long, v.AsLong())
PB_HT_KIND(float, Float, v.AsFloat())
PB_HT_KIND(double, Double, v.AsDouble())
PB_HT_KIND(std::string, String, v.ToStdString())
PB_HT_KIND(DateTime, DateTime, v.AsDateTime())
PB_HT_KIND(Engine::Vector2, Vector2, v.AsVector2())
PB_HT_KIND(Engine::Vector3, Vector3, v.AsVector3())
PB_HT_KIND(Engine::Vector4, Vector4, v.AsVector4())
PB_HT_KIND(Engine::Quaternion, Quaternion, v.AsQuaternion())
PB_HT_KIND(Engine::Rect, Rect, v.AsRect())
PB_HT_KIND(Engine::Color, Color, v.AsColor())
PB_HT_KIND(Engine::Color32, Color32, v.AsColor32())
PB_HT_KIND(ListPtr, List, v.AsList())
PB_HT_KIND(MapPtr, Map, v.AsMap())
PB_HT_KIND(ArrayPtr, Array, v.AsArray())
PB_HT_KIND(BytesPtr, Bytes, v.AsBytes())
PB_HT_KIND(BoolArrayPtr, BoolArray, v.AsBoolArray())
PB_HT_KIND(IntArrayPtr, IntArray, v.AsIntArray())
PB_HT_KIND(FloatArrayPtr, FloatArray, v.AsFloatArray())
PB_HT_KIND(Vector2ArrayPtr, Vector2Array, v.AsVector2Array())
PB_HT_KIND(Vector3ArrayPtr, Vector3Array, v.AsVector3Array())
PB_HT_KIND(Vector4ArrayPtr, Vector4Array, v.AsVector4Array())
PB_HT_KIND(ColorArrayPtr, ColorArray, v.AsColorArray())
PB_HT_KIND(Color32ArrayPtr, Color32Array, v.AsColor32Array())
#undef PB_HT_KIND

// Any value: every kind matches.
template <>
struct Kind<Value> {
  static constexpr ValueKind kKind = ValueKind::Null;
  static bool Match(const Value&) noexcept { return true; }
  static Value Take(const Value& v) { return v; }
};

// Set while the reads of a book are audited (the book check): told of every key asked for with
// a default, and of the kind wanted when the value there is of another kind (else nullptr).
using ReadHook = void (*)(const ValueMap& data, std::string_view key, const char* wantedKind);
inline ReadHook readHook = nullptr;

[[noreturn]] void ThrowInvalidCast(const Value& v, std::string_view key);

}  // namespace hashtable_detail

class HashtableExtensions {
 public:
  // No value: the zero value of T (false, 0, zero vector, empty string, null
  // pointer, null Value). A value of kind T: that value. Another kind:
  // InvalidCastError.
  template <class T>
  static T Get(const ValueMap& data, std::string_view key) {
    const Value* v = data.Find(key);
    if (!v || v->IsNull()) return T{};
    if (!hashtable_detail::Kind<T>::Match(*v)) hashtable_detail::ThrowInvalidCast(*v, key);
    return hashtable_detail::Kind<T>::Take(*v);
  }

  // A value of exactly kind T, else defaultValue.
  template <class T>
  static T Get(const ValueMap& data, std::string_view key, const T& defaultValue) {
    const Value* v = data.Find(key);
    if (hashtable_detail::readHook) [[unlikely]]
      hashtable_detail::readHook(data, key,
                                 v && !v->IsNull() && !hashtable_detail::Kind<T>::Match(*v)
                                     ? ValueKindName(hashtable_detail::Kind<T>::kKind)
                                     : nullptr);
    if (!v || v->IsNull() || !hashtable_detail::Kind<T>::Match(*v)) return defaultValue;
    return hashtable_detail::Kind<T>::Take(*v);
  }

  // Integers and doubles are converted; any other kind gives defaultValue.
  static float GetFloat(const ValueMap& data, std::string_view key, float defaultValue);
  // Floats and doubles are cut toward zero (values beyond the range saturate,
  // NaN gives 0); a non-number raises InvalidCastError.
  static int32_t GetInt(const ValueMap& data, std::string_view key, int32_t defaultValue);
  static int64_t GetLong(const ValueMap& data, std::string_view key, int64_t defaultValue);
  // The stored colour (or defaultColor) with its alpha replaced by the low 8 bits of
  // opacity * 255 cut toward zero.
  static Engine::Color32 GetColor32(const ValueMap& data, std::string_view key,
                                    Engine::Color32 defaultColor, float opacity);

  // Adds the pair; a key already present raises std::invalid_argument.
  static ValueMap& AddValue(ValueMap& data, const Value& key, const Value& value);
  // Adds (keys[0], keys[1]), (keys[2], keys[3]) ...; an odd last element is ignored.
  static ValueMap& AddValues(ValueMap& data, const std::vector<Value>& keys);
  // A new map keyed by the text form of every key, in iteration order; two keys
  // with the same text form raise std::invalid_argument.
  static ValueMap ToDictionary(const ValueMap& data);

  // The same operations over a shared map (which must not be null).
  template <class T>
  static T Get(const MapPtr& data, std::string_view key) {
    return Get<T>(Deref(data), key);
  }
  template <class T>
  static T Get(const MapPtr& data, std::string_view key, const T& defaultValue) {
    return Get<T>(Deref(data), key, defaultValue);
  }
  static float GetFloat(const MapPtr& data, std::string_view key, float defaultValue) {
    return GetFloat(Deref(data), key, defaultValue);
  }
  static int32_t GetInt(const MapPtr& data, std::string_view key, int32_t defaultValue) {
    return GetInt(Deref(data), key, defaultValue);
  }
  static int64_t GetLong(const MapPtr& data, std::string_view key, int64_t defaultValue) {
    return GetLong(Deref(data), key, defaultValue);
  }
  static Engine::Color32 GetColor32(const MapPtr& data, std::string_view key,
                                    Engine::Color32 defaultColor, float opacity) {
    return GetColor32(Deref(data), key, defaultColor, opacity);
  }
  static const MapPtr& AddValue(const MapPtr& data, const Value& key, const Value& value) {
    AddValue(Deref(data), key, value);
    return data;
  }
  static const MapPtr& AddValues(const MapPtr& data, const std::vector<Value>& keys) {
    AddValues(Deref(data), keys);
    return data;
  }
  static ValueMap ToDictionary(const MapPtr& data) { return ToDictionary(Deref(data)); }

 private:
  static ValueMap& Deref(const MapPtr& data);
};
