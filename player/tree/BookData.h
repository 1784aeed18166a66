#pragma once
// Lenient readers over book data tables. Book folders are untrusted: a value of an
// unexpected kind reads as the default instead of throwing in the middle of a build.

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/formats/Value.h"
#include "player/tree/BookAudit.h"

namespace ZozuVeradi::BookData {

// The audit hooks: with no audit active they cost one test of a pointer.
inline void NoteWrongKind(const MapPtr& map, std::string_view key, const char* expected, const Value& found) {
    if (Audit* a = Audit::Active()) [[unlikely]]
        a->WrongKind(*map, key, expected, found);
}

inline void NoteWrongEntry(const MapPtr& map, std::string_view key, std::size_t index, const char* expected,
                           const Value& found) {
    if (Audit* a = Audit::Active()) [[unlikely]]
        a->WrongEntry(*map, key, index, expected, found);
}

// For readers that walk every key of a map (tables keyed by name, locale or node).
inline void NoteReadAll(const MapPtr& map) {
    if (Audit* a = Audit::Active()) [[unlikely]]
        if (map) a->ReadAll(*map);
}

inline const Value* Find(const MapPtr& map, std::string_view key) {
    if (!map) return nullptr;
    if (Audit* a = Audit::Active()) [[unlikely]]
        a->Read(*map, key);
    const Value* v = map->Find(key);
    return (v && !v->IsNull()) ? v : nullptr;
}

// Whether the key is there at all (a null value too).
inline bool Has(const MapPtr& map, std::string_view key) {
    if (!map) return false;
    if (Audit* a = Audit::Active()) [[unlikely]]
        a->Read(*map, key);
    return map->Contains(key);
}

// Integers as 32-bit (saturating), floats and doubles cut toward zero; anything else: def.
inline int32_t ToInt(const Value& v, int32_t def) {
    if (v.IsInteger()) {
        if (v.kind() == ValueKind::ULong && v.AsULong() > static_cast<uint64_t>(INT64_MAX))
            return std::numeric_limits<int32_t>::max();
        int64_t i = v.ToInt64();
        if (i > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
        if (i < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
        return static_cast<int32_t>(i);
    }
    if (v.IsNumber()) {
        double d = v.ToDouble();
        if (std::isnan(d)) return 0;
        if (d >= 2147483647.0) return std::numeric_limits<int32_t>::max();
        if (d <= -2147483648.0) return std::numeric_limits<int32_t>::min();
        return static_cast<int32_t>(d);
    }
    return def;
}

inline int32_t Int(const MapPtr& map, std::string_view key, int32_t def) {
    const Value* v = Find(map, key);
    if (!v) return def;
    if (!v->IsNumber()) [[unlikely]] NoteWrongKind(map, key, "a number", *v);
    return ToInt(*v, def);
}

inline float Float(const MapPtr& map, std::string_view key, float def) {
    const Value* v = Find(map, key);
    if (v && v->IsNumber()) return static_cast<float>(v->ToDouble());
    if (v) NoteWrongKind(map, key, "a number", *v);
    return def;
}

inline bool Bool(const MapPtr& map, std::string_view key, bool def) {
    const Value* v = Find(map, key);
    if (v && v->kind() == ValueKind::Bool) return v->AsBool();
    if (v) NoteWrongKind(map, key, "true or false", *v);
    return def;
}

inline bool IsString(const MapPtr& map, std::string_view key) {
    const Value* v = Find(map, key);
    return v && v->IsString();
}

// String, written over `out`: for settings read field by field straight into their object.
inline void StringInto(std::string& out, const MapPtr& map, std::string_view key, std::string_view def = {}) {
    const Value* v = Find(map, key);
    if (v && v->IsString()) {
        out.assign(v->AsString());
        if (Audit* a = Audit::Active()) [[unlikely]]
            a->ReadText(*map, key, out);
        return;
    }
    if (v) NoteWrongKind(map, key, "text", *v);
    out.assign(def);
}

inline std::string String(const MapPtr& map, std::string_view key, std::string_view def = {}) {
    std::string text;
    StringInto(text, map, key, def);
    return text;
}

inline MapPtr Map(const MapPtr& map, std::string_view key) {
    const Value* v = Find(map, key);
    if (v && v->IsMap()) return v->AsMap();
    if (v) NoteWrongKind(map, key, "a map", *v);
    return nullptr;
}

inline ListPtr List(const MapPtr& map, std::string_view key) {
    const Value* v = Find(map, key);
    if (v && v->IsList()) return v->AsList();
    if (v) NoteWrongKind(map, key, "a list", *v);
    return nullptr;
}

inline DateTime Date(const MapPtr& map, std::string_view key, const DateTime& def) {
    const Value* v = Find(map, key);
    if (v && v->kind() == ValueKind::DateTime) return v->AsDateTime();
    if (v) NoteWrongKind(map, key, "a date", *v);
    return def;
}

inline Engine::Vector3 Vector3(const MapPtr& map, std::string_view key, const Engine::Vector3& def) {
    const Value* v = Find(map, key);
    if (v && v->kind() == ValueKind::Vector3) return v->AsVector3();
    if (v) NoteWrongKind(map, key, "a vector of three numbers", *v);
    return def;
}

// Book colours come as four bytes or four floats; anything else gives def.
inline Engine::Color32 Color32(const MapPtr& map, std::string_view key, Engine::Color32 def) {
    const Value* v = Find(map, key);
    if (!v) return def;
    if (v->kind() == ValueKind::Color32) return v->AsColor32();
    if (v->kind() == ValueKind::Color) return Engine::Color32(v->AsColor());
    NoteWrongKind(map, key, "a colour", *v);
    return def;
}

// A typed vector array, or a list whose entries of the right kind are kept; empty otherwise.
inline std::vector<Engine::Vector3> Vector3s(const MapPtr& map, std::string_view key) {
    std::vector<Engine::Vector3> out;
    const Value* v = Find(map, key);
    if (!v) return out;
    if (v->kind() == ValueKind::Vector3Array) {
        if (const auto& a = v->AsVector3Array()) out = *a;
    } else if (v->kind() == ValueKind::List) {
        const ValueList& list = *v->AsList();
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (list[i].kind() == ValueKind::Vector3) out.push_back(list[i].AsVector3());
            else NoteWrongEntry(map, key, i, "a vector", list[i]);
        }
    } else {
        NoteWrongKind(map, key, "a list of vectors", *v);
    }
    return out;
}

inline std::vector<Engine::Vector2> Vector2s(const MapPtr& map, std::string_view key) {
    std::vector<Engine::Vector2> out;
    const Value* v = Find(map, key);
    if (!v) return out;
    if (v->kind() == ValueKind::Vector2Array) {
        if (const auto& a = v->AsVector2Array()) out = *a;
    } else if (v->kind() == ValueKind::List) {
        const ValueList& list = *v->AsList();
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (list[i].kind() == ValueKind::Vector2) out.push_back(list[i].AsVector2());
            else NoteWrongEntry(map, key, i, "a vector", list[i]);
        }
    } else {
        NoteWrongKind(map, key, "a list of vectors", *v);
    }
    return out;
}

// A mesh's "indices": one triangle list per sub-mesh. Entries that are neither integer arrays
// nor lists of numbers give empty sub-meshes.
inline std::vector<std::vector<int>> IndexLists(const MapPtr& map) {
    std::vector<std::vector<int>> out;
    ListPtr list = List(map, "indices");
    if (!list) return out;
    out.reserve(list->size());
    for (const Value& e : *list) {
        std::vector<int> tri;
        if (e.kind() == ValueKind::IntArray) {
            if (const auto& a = e.AsIntArray()) tri.assign(a->begin(), a->end());
        } else if (e.kind() == ValueKind::List) {
            for (const Value& i : *e.AsList())
                if (i.IsNumber()) tri.push_back(ToInt(i, 0));
        }
        out.push_back(std::move(tri));
    }
    return out;
}

}  // namespace ZozuVeradi::BookData
