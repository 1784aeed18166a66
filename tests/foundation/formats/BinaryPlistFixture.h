#pragma once
// File builders shared by the binary property list tests.

#include "foundation/formats/BinaryPlist.h"

#include <gtest/gtest.h>

#include "tests/foundation/formats/HexBytes.h"

#include <cstdio>
#include <string>
#include <vector>

namespace plisttest {

using hexbytes::Bytes;
using hexbytes::Hex;
using hexbytes::ToHex;

inline void Put8(Bytes& b, uint64_t v) {
  for (int i = 7; i >= 0; --i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A file from hand-made objects: one-byte offsets, the given reference size.
inline Bytes Build(const std::vector<Bytes>& objects, uint64_t top, uint8_t refSize = 1,
            uint64_t countOverride = 0) {
  Bytes b = {'b', 'p', 'l', 'i', 's', 't', '0', '0'};
  std::vector<uint64_t> offsets;
  for (const Bytes& o : objects) {
    offsets.push_back(b.size());
    b.insert(b.end(), o.begin(), o.end());
  }
  uint64_t table = b.size();
  for (uint64_t off : offsets) b.push_back(static_cast<uint8_t>(off));
  for (int i = 0; i < 6; ++i) b.push_back(0);
  b.push_back(1);
  b.push_back(refSize);
  Put8(b, countOverride ? countOverride : objects.size());
  Put8(b, top);
  Put8(b, table);
  return b;
}

// The object bytes between the header and the offset table of an encoded file.
inline Bytes ObjectBytes(const Bytes& file) {
  uint64_t table = 0;
  for (size_t i = file.size() - 8; i < file.size(); ++i) table = (table << 8) | file[i];
  return Bytes(file.begin() + 8, file.begin() + static_cast<std::ptrdiff_t>(table));
}

}  // namespace plisttest
