#pragma once
// Concise Binary Object Representation (RFC 8949 heads, byte order and floats) with a string
// back-reference extension. Where it departs from the RFC:
//  - ASCII-only strings travel as byte strings (major 2); byte strings always decode as text;
//  - simple values 0-19 (0xE0-0xF3) and two-byte simple values (0xF8 xx) are string
//    back-references into a ring of 256 strings;
//  - doubles are written in single precision; integers decode as 32-bit values;
//  - additional information 28-30 reads as the argument -1;
//  - an indefinite-length string is its raw bytes up to the next 0xFF;
//  - tags decode as null with their content left unread; map keys must be strings.

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/formats/Value.h"

class CBOR {
 public:
  // Malformed or truncated input; `offset` is the byte position where reading stopped.
  class DecodeError : public std::runtime_error {
   public:
    DecodeError(const std::string& what, size_t offset);
    size_t offset() const noexcept { return offset_; }

   private:
    size_t offset_;
  };
  // A tree that cannot be written: a container that contains itself, or nesting too deep.
  class EncodeError : public std::runtime_error {
   public:
    using std::runtime_error::runtime_error;
  };

  static constexpr int kMaxDepth = 256;
  static constexpr size_t kInitialSize = 6144;

  // One data item, no leading byte. With `stringReferences`, repeated ASCII strings of 2 to
  // 63 units are written as back-references.
  static std::vector<uint8_t> Encode(const Value& o, bool stringReferences);

  // Null for null or empty input, else the first data item (later bytes are ignored).
  static Value Decode(const std::vector<uint8_t>& data);
  static Value Decode(const uint8_t* data, size_t size);

 private:
  CBOR() = default;

  std::vector<uint8_t> EncodeValue(const Value& o);
  void Add(const Value& o, int depth);
  void Add(float v);
  void Add(std::string_view s);
  void Add(uint8_t b, uint64_t r);  // a head: major bits and argument, shortest form
  void IncreaseDataSize(size_t requiredBytes);
  void Ensure(size_t bytes) {
    if (index + bytes > data.size()) IncreaseDataSize(bytes);
  }

  Value DecodeValue(const uint8_t* bytes, size_t size);
  Value Get(int depth);
  [[noreturn]] void Fail(const char* what) const;
  void Need(size_t bytes) const;
  void Enter(const Value& s);
  Value Reference(uint32_t distance) const;

  // codec state
  std::vector<uint8_t> data;  // encoding: the output buffer
  const uint8_t* in = nullptr;
  size_t inSize = 0;
  std::array<Value, 256> stringRef;
  int32_t stringRefIndex = 0;
  size_t index = 0;
  bool stringReferences = false;
  std::vector<const void*> open;  // containers being written
};
