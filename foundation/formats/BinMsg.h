#pragma once
// The reflective binary message format of the preference files: a 6-byte header and one
// value. Numbers keep their exact width; strings of up to 255 units and records are written
// once and referenced afterwards.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/formats/Value.h"

class BinMsg {
 public:
  static constexpr int AVG_SIZE = 6144;

  // Malformed or truncated input; `offset` is the byte position where reading stopped.
  class DecodeError : public std::runtime_error {
   public:
    DecodeError(const std::string& what, size_t offset);
    size_t offset() const noexcept { return offset_; }

   private:
    size_t offset_;
  };

  // A value graph that the format cannot carry: a cycle, more than 256 levels, a count
  // beyond 67,108,863, or an array whose shape does not match its items.
  class EncodeError : public std::runtime_error {
   public:
    using std::runtime_error::runtime_error;
  };

  // The record types that a message may name, by module and full type name. Decoding builds
  // records only from this table; any other type name is a decoding error.
  struct RecordType {
    const char* module;
    const char* typeName;
  };
  // The typed list of integers: written without fields, read back as an empty integer array.
  static const RecordType kIntList;

  static std::vector<uint8_t> Encode(const Value& o);
  static std::vector<uint8_t> Encode(const Value& o, int estimateSize);

  // Null for null, empty and too short input (under 7 bytes); DecodeError for malformed input.
  static Value Decode(const std::vector<uint8_t>& data);
  static Value Decode(const uint8_t* data, size_t size);

  // Nesting deeper than this is refused in both directions.
  static constexpr int kMaxDepth = 256;

 private:
  class Writer;
  class Reader;
};
