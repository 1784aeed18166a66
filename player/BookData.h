/*
 * Typed lookups in a map, built on Find, which treats a null map, an absent key and a stored null
 * alike. The scalar readers check the value's kind and otherwise return the caller's default,
 * while Map and List return null, so their results need a check before use. Int passes the value
 * on to ToInt, which holds the range rules.
 */
#pragma once
// Lenient readers over book data tables. Book folders are untrusted: a value of an
// unexpected kind reads as the default instead of throwing in the middle of a build.

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "foundation/formats/Value.h"

namespace ZozuVeradi::BookData {

inline const Value* Find(const MapPtr& map, std::string_view key) {
    if (!map) return nullptr;
    const Value* v = map->Find(key);
    return (v && !v->IsNull()) ? v : nullptr;
}

// Integers as 32-bit (saturating), floats and doubles cut toward zero; anything else: def.
inline int32_t ToInt(const Value& v, int32_t def) {
    if (v.IsInteger()) {
        // Tested first because such a value does not fit the int64_t read below.
        if (v.kind() == ValueKind::ULong && v.AsULong() > static_cast<uint64_t>(INT64_MAX))
            return std::numeric_limits<int32_t>::max();
        int64_t i = v.ToInt64();
        if (i > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
        if (i < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
        return static_cast<int32_t>(i);
    }
    if (v.IsNumber()) {
        double d = v.ToDouble();
        // NaN gives 0 and not def. The range is tested before the cast because converting a double
        // outside int32_t is undefined; -2.9 becomes -2 and 3e9 becomes 2147483647.
        if (std::isnan(d)) return 0;
        if (d >= 2147483647.0) return std::numeric_limits<int32_t>::max();
        if (d <= -2147483648.0) return std::numeric_limits<int32_t>::min();
        return static_cast<int32_t>(d);
    }
    return def;
}

inline int32_t Int(const MapPtr& map, std::string_view key, int32_t def) {
    const Value* v = Find(map, key);
    return v ? ToInt(*v, def) : def;
}

inline float Float(const MapPtr& map, std::string_view key, float def) {
    const Value* v = Find(map, key);
    return (v && v->IsNumber()) ? static_cast<float>(v->ToDouble()) : def;
}

inline bool Bool(const MapPtr& map, std::string_view key, bool def) {
    const Value* v = Find(map, key);
    // Numbers are not read as flags: a stored 1 gives def.
    return (v && v->kind() == ValueKind::Bool) ? v->AsBool() : def;
}

inline bool IsString(const MapPtr& map, std::string_view key) {
    const Value* v = Find(map, key);
    return v && v->IsString();
}

inline std::string String(const MapPtr& map, std::string_view key, std::string_view def = {}) {
    const Value* v = Find(map, key);
    // A stored empty string is returned as it is; def covers only a missing value or another kind.
    return (v && v->IsString()) ? v->ToStdString() : std::string(def);
}

inline MapPtr Map(const MapPtr& map, std::string_view key) {
    const Value* v = Find(map, key);
    return (v && v->IsMap()) ? v->AsMap() : nullptr;
}

inline ListPtr List(const MapPtr& map, std::string_view key) {
    const Value* v = Find(map, key);
    return (v && v->IsList()) ? v->AsList() : nullptr;
}

inline Engine::Vector3 Vector3(const MapPtr& map, std::string_view key, const Engine::Vector3& def) {
    const Value* v = Find(map, key);
    return (v && v->kind() == ValueKind::Vector3) ? v->AsVector3() : def;
}

}  // namespace ZozuVeradi::BookData
