#pragma once
// Message builders shared by the message-format tests.

#include "foundation/formats/BinMsg.h"

#include <gtest/gtest.h>

#include "tests/foundation/formats/HexBytes.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace binmsgtest {

using hexbytes::Bytes;
using hexbytes::Hex;
using hexbytes::ToHex;

// A message: the 6-byte header with both size classes 0, then the value's bytes.
inline Bytes Msg(const std::string& body) {
  Bytes out = Hex("00 00 00 00 00 00");
  Bytes b = Hex(body);
  out.insert(out.end(), b.begin(), b.end());
  return out;
}

inline Value ArrayOf(ValueElementType type, std::vector<Value> items) {
  return Value(std::make_shared<ValueArray>(std::move(type), std::move(items)));
}

inline Value RecordValue(const char* module, const char* typeName) {
  auto r = std::make_shared<ValueRecord>();
  r->module = module;
  r->typeName = typeName;
  return Value(r);
}

}  // namespace binmsgtest
