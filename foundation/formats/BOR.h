#pragma once
// BOR: the compact binary object format of book indexes, the catalogue and
// server exchanges. A message is the byte 0x00 and one item. Each Encode or
// Decode call has its own codec state (string ring, position).

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <deque>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/formats/Value.h"

// Malformed input (decoding) or a tree that cannot be written (encoding).
class BorError : public std::runtime_error {
 public:
  BorError(const std::string& message, size_t offset)
      : std::runtime_error(message + " at offset " + std::to_string(offset)), offset_(offset) {}
  // Byte position in the message where the fault was found.
  size_t offset() const noexcept { return offset_; }

 private:
  size_t offset_;
};

class BOR {
 public:
  class Arena;  // where a decoded message's shared objects live

  // Containers nested deeper than this are refused on both sides.
  static constexpr int kMaxDepth = 256;
  // Largest element count of a typed array.
  static constexpr uint32_t kMaxArrayCount = 0x3FFFFF;
  static constexpr size_t kInitialSize = 6400;

  // Encodes o. Kinds the format has no code for are written as null. Throws
  // BorError for a container that contains itself, nesting beyond kMaxDepth or
  // a typed array longer than kMaxArrayCount.
  static std::vector<uint8_t> Encode(const Value& o);

  // Null for empty input; otherwise the item after byte 0 (later bytes are
  // ignored). Throws BorError, carrying the byte offset, on malformed input.
  // The containers and long strings of one message share its arena, whose memory
  // is returned when the last of them is released (on any thread).
  static Value Decode(const uint8_t* data, size_t size);
  static Value Decode(const std::vector<uint8_t>& data) { return Decode(data.data(), data.size()); }
  static Value Decode(std::string_view data) {
    return Decode(reinterpret_cast<const uint8_t*>(data.data()), data.size());
  }

 private:
  BOR() = default;

  // -- encoding --
  std::vector<uint8_t> EncodeValue(const Value& o);
  void Add(const Value& o, int depth);
  void AddString(std::string_view s);
  void AddHead(uint8_t majorBits, uint64_t r) {
    if (r <= 27) [[likely]] {
      Ensure(1);
      AddByte(static_cast<uint8_t>(majorBits | r));
    } else {
      AddLongHead(majorBits, r);
    }
  }
  void AddLongHead(uint8_t majorBits, uint64_t r);  // r above 27
  void AddInt(int32_t v);
  void AddFloat(float v);  // 0xFE and the value
  void AddValue(float v);  // the 4 bytes only
  void AddDouble(double v);
  void AddDateTime(const DateTime& d);
  void AddArrayCount(size_t count);
  void AddByte(uint8_t b) { data[index++] = b; }
  void Ensure(size_t bytes) {
    if (index + bytes > data.size()) IncreaseDataSize(bytes);
  }
  void IncreaseDataSize(size_t requiredBytes);
  void EnterString(std::string_view s, uint32_t hash);
  void EnterContainer(const Value& o, int depth);
  static void Prefetch(const Value& v) noexcept;  // the shared object of v, if any

  // -- decoding --
  Value DecodeValue(const uint8_t* bytes, size_t size);
  Value Get(int depth);
  uint32_t GetArgument(uint8_t n);
  DateTime GetDateTime();
  float GetFloat();
  Engine::Color32 GetColor32();
  uint32_t GetArrayCount();
  Value GetBoolArray();
  Value GetByteArray();
  Value GetIntArray();
  Value GetFloatArray();
  template <class T, int N>
  Value GetFloatTuples();
  Value GetColor32Array();
  void Need(size_t bytes) const;
  [[noreturn]] void Fail(const char* what) const;
  void Enter(const Value& s);

  template <class T, class... A>
  std::shared_ptr<T> Make(A&&... args);
  Value MakeString(std::string_view s);

  // codec state
  Arena* arena = nullptr;               // decoding
  // encoding: the output. Grown with realloc: big blocks move by remapping, and
  // nothing is zeroed that is about to be written.
  struct Output {
    uint8_t* p = nullptr;
    size_t cap = 0;
    Output() = default;
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;
    ~Output() { std::free(p); }
    uint8_t& operator[](size_t i) noexcept { return p[i]; }
    size_t size() const noexcept { return cap; }
    void Grow(size_t n);  // to at least n bytes; the first cap bytes are kept
  } data;
  const uint8_t* in = nullptr;          // decoding: the input
  size_t inSize = 0;
  std::array<Value, 256> stringRef;     // the string ring (decoder's copies)
  int32_t stringRefIndex = 0;
  size_t index = 0;

  // encoder: the last 256 entered strings and an index over them. Only entries
  // within distance 255 can be referenced, so the index is rebuilt from the ring
  // every 256 entries and never holds more than 511.
  static constexpr size_t kIndexSlots = 1024;
  struct IndexSlot {
    uint32_t hash;
    uint32_t entry;  // entry number + 1; 0 = empty
  };
  std::array<std::string_view, 256> ringViews;  // views into the tree or into `repaired`
  std::array<uint32_t, 256> ringHashes{};
  std::vector<IndexSlot> ringIndex;
  uint32_t entered = 0;
  uint32_t sinceRebuild = 0;
  std::deque<std::string> repaired;  // ill-formed strings as written
  int64_t FindEntry(std::string_view s, uint32_t hash) const;
  void IndexInsert(uint32_t hash, uint32_t entry);
  std::vector<const void*> open;  // containers being written, to refuse cycles
};
