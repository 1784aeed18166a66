// Byte strings written as hex ("0A FF 01") for the codec tests' tables.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace hexbytes {

using Bytes = std::vector<uint8_t>;

inline Bytes Hex(const std::string& text) {
  Bytes out;
  unsigned v;
  int n;
  const char* p = text.c_str();
  while (std::sscanf(p, "%2x%n", &v, &n) == 1) {
    out.push_back(static_cast<uint8_t>(v));
    p += n;
    while (*p == ' ') ++p;
  }
  return out;
}

inline std::string ToHex(const Bytes& b) {
  std::string s;
  char buf[4];
  for (size_t i = 0; i < b.size(); ++i) {
    std::snprintf(buf, sizeof buf, "%02X", b[i]);
    if (i) s += ' ';
    s += buf;
  }
  return s;
}

}  // namespace hexbytes
