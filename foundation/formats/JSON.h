#pragma once
// Lenient JSON text reader and compact writer over the decoded data tree.
// Numbers read as 32-bit floats; malformed text reads as null, never throws.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/formats/Value.h"

namespace NuvoraWerk::Prefs {

class JSON {
 public:
  // Token kinds as LookAhead classifies the next unit.
  static constexpr int TOKEN_NONE = 0;
  static constexpr int TOKEN_CURLY_OPEN = 1;
  static constexpr int TOKEN_CURLY_CLOSE = 2;
  static constexpr int TOKEN_SQUARED_OPEN = 3;
  static constexpr int TOKEN_SQUARED_CLOSE = 4;
  static constexpr int TOKEN_COLON = 5;
  static constexpr int TOKEN_COMMA = 6;
  static constexpr int TOKEN_STRING = 7;
  static constexpr int TOKEN_NUMBER = 8;
  static constexpr int TOKEN_TRUE = 9;
  static constexpr int TOKEN_FALSE = 10;
  static constexpr int TOKEN_NULL = 11;
  static constexpr int TOKEN_KEY_STRING = 12;

  static constexpr int BUILDER_CAPACITY = 10;
  // Containers nested deeper than this fail the parse (and the write).
  static constexpr int kMaxDepth = 256;

  // The top-level value when it is a map; null otherwise or on failure.
  static Value JsonDecode(std::string_view json);
  static Value JsonDecode(const char* json) {
    return json ? JsonDecode(std::string_view(json)) : Value();
  }
  // The top-level value of any kind; null on failure.
  static Value Decode(std::string_view json);
  static Value Decode(const char* json) { return json ? Decode(std::string_view(json)) : Value(); }
  // As Decode; errorOffset is the byte offset in json where reading stopped on
  // failure, std::string_view::npos on success.
  static Value Decode(std::string_view json, size_t& errorOffset);
  // One value from startindex (in UTF-16 units); success tells failure apart from a null value.
  static Value JsonDecode(std::string_view json, int32_t startindex, bool& success);
  static Value JsonDecode(const char* json, int32_t startindex, bool& success);

  // Compact JSON text, or nullopt when the tree holds a value that cannot be written
  // (vectors, colours, dates, records, other typed arrays, a container inside itself).
  static std::optional<std::string> JsonEncode(const Value& json);

 private:
  struct Reader;
  struct Writer;
  // 10^0 .. 10^17 for the fraction digits of a number.
  static constexpr std::array<int64_t, 18> _powLookup = [] {
    std::array<int64_t, 18> p{};
    int64_t v = 1;
    for (auto& e : p) {
      e = v;
      v *= 10;
    }
    return p;
  }();
};

}  // namespace NuvoraWerk::Prefs
