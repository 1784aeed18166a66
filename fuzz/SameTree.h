// Tree comparison for the fuzz targets' round-trip checks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/formats/Value.h"

namespace fuzz {

// Deep equality that also holds for maps keyed by containers (which Value equality compares
// by identity): both trees keep insertion order, so entries are compared pairwise.
inline bool SameTree(const Value& a, const Value& b, int depth = 0) {
  if (depth > 600) return false;
  if (a.kind() != b.kind()) return false;
  if (a.IsMap()) {
    const ValueMap& x = *a.AsMap();
    const ValueMap& y = *b.AsMap();
    if (x.size() != y.size()) return false;
    for (size_t i = 0; i < x.size(); ++i)
      if (!SameTree(x.EntryAt(i).first, y.EntryAt(i).first, depth + 1) ||
          !SameTree(x.EntryAt(i).second, y.EntryAt(i).second, depth + 1))
        return false;
    return true;
  }
  if (a.IsList() || a.Is(ValueKind::Stack) || a.Is(ValueKind::Queue)) {
    const ValueList& x = *a.AsList();
    const ValueList& y = *b.AsList();
    if (x.size() != y.size()) return false;
    for (size_t i = 0; i < x.size(); ++i)
      if (!SameTree(x[i], y[i], depth + 1)) return false;
    return true;
  }
  if (a.Is(ValueKind::Array)) {
    const ValueArray& x = *a.AsArray();
    const ValueArray& y = *b.AsArray();
    if (!(x.elementType == y.elementType) || x.lengths != y.lengths || x.items.size() != y.items.size())
      return false;
    for (size_t i = 0; i < x.items.size(); ++i)
      if (!SameTree(x.items[i], y.items[i], depth + 1)) return false;
    return true;
  }
  if (a.Is(ValueKind::DateTime)) {
    // Only instants from 1980 to 2116 have a 4-byte form; others cannot come back unchanged.
    constexpr int64_t kFirst = 315'532'800LL * DateTime::TicksPerSecond;
    constexpr int64_t kLast = kFirst + 4'294'967'295LL * DateTime::TicksPerSecond;
    int64_t t = a.AsDateTime().UnixTicks();
    return t < kFirst || t > kLast || t == b.AsDateTime().UnixTicks();
  }
  return Value::DeepEquals(a, b);
}

}  // namespace fuzz
