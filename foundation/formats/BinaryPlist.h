#pragma once
// Binary property lists ("bplist00"): maps with text keys, lists, texts, 32-bit integers,
// reals, byte arrays, dates, booleans and null. Besides whole-tree decoding it offers a lazy
// view of a file: dictionaries as (key, object number) pairs and typed reads of one object.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/formats/Value.h"

class Plist {
 public:
  // A value the format cannot carry (the text is "Not found type for: " and the value), a
  // map key that is not a text, a cycle, or nesting beyond kMaxDepth.
  class EncodeError : public std::runtime_error {
   public:
    using std::runtime_error::runtime_error;
  };
  // An offset, reference, count or length outside the data, a cycle of containers, nesting
  // beyond kMaxDepth, a dictionary key that is not a text, or objects shared so often that
  // the tree would expand far beyond the input.
  class DecodeError : public std::runtime_error {
   public:
    using std::runtime_error::runtime_error;
  };

  struct KeyValue {
    std::string Key;
    int32_t Value = 0;  // object number of the entry's value
  };

  static constexpr int kMaxDepth = 256;

  static std::vector<uint8_t> Encode(const Value& o);
  // Null for missing input or input of 32 bytes or less.
  static Value Decode(const std::vector<uint8_t>& data);
  static Value Decode(const uint8_t* data, size_t size);

  // Encodes o; the file is then in bytes().
  explicit Plist(const Value& o);
  // Reads the trailer and the offset table (DecodeError when they do not fit the data).
  explicit Plist(std::vector<uint8_t> data);

  const std::vector<uint8_t>& bytes() const noexcept { return data; }

  // The tree of the top object.
  Value Decode();
  // The tree of one object.
  Value GetValue(int32_t index);
  // One container with all its contents; null for another kind. A negative number means the
  // top object (GetHashtable).
  Value GetHashtable(int32_t offset);
  Value GetArrayList(int32_t index);
  // A dictionary's decoded keys with the object numbers of their values, and an array's
  // element object numbers; nullopt for another kind; negative means the top object.
  std::optional<std::vector<KeyValue>> GetDict(int32_t offset);
  std::optional<std::vector<int32_t>> GetArray(int32_t offset);

  // Typed reads of one object; another kind gives nullopt, 0, false or the zero date.
  std::optional<std::string> GetString(int32_t index);
  int32_t GetInt(int32_t index);
  double GetNumber(int32_t index);
  bool GetBool(int32_t index);
  DateTime GetDate(int32_t index);
  BytesPtr GetData(int32_t index);

  // The same reads for the first pair whose key equals `key`; without one the result is
  // nullopt, 0, false or the zero date.
  std::optional<std::vector<KeyValue>> GetDict(const std::string& key,
                                               const std::vector<KeyValue>& dict);
  std::optional<std::vector<int32_t>> GetArray(const std::string& key,
                                               const std::vector<KeyValue>& dict);
  std::optional<std::string> GetString(const std::string& key, const std::vector<KeyValue>& dict);
  int32_t GetInt(const std::string& key, const std::vector<KeyValue>& dict);
  double GetNumber(const std::string& key, const std::vector<KeyValue>& dict);
  bool GetBool(const std::string& key, const std::vector<KeyValue>& dict);
  DateTime GetDate(const std::string& key, const std::vector<KeyValue>& dict);
  BytesPtr GetData(const std::string& key, const std::vector<KeyValue>& dict);

 private:
  // -- encoding --
  int64_t ObjectCount(const Value& o, int depth);
  int32_t AddValue(const Value& o, int depth);
  int32_t AddNull();
  int32_t AddBool(bool b);
  int32_t AddDict(const Value& o, int depth);
  int32_t AddArray(const Value& o, int depth);
  int32_t AddString(std::string_view s);
  int32_t AddInt(int32_t v);
  int32_t AddNumber(double v);
  int32_t AddData(const std::vector<uint8_t>& bytes);
  int32_t AddDate(const DateTime& d);
  void AddRef(int32_t ref);
  void AddCount(uint8_t marker, size_t count, bool longForm);
  void AddIntBytes(uint32_t u);
  int32_t GetOffset(size_t length);
  void Byte(uint8_t b) { data[index++] = b; }

  // -- decoding --
  void InitDecoder();
  size_t ObjectAt(int32_t index) const;
  uint8_t MarkerOf(int32_t index) const;
  // Reads the count after a marker at `pos`; returns it and moves pos past it.
  size_t GetCount(size_t& pos) const;
  int32_t ReadRef(size_t pos) const;
  uint64_t ReadBigEndian(size_t pos, size_t bytes) const;
  // The low 32 bits of a big-endian integer of `bytes` bytes.
  uint32_t Low32(size_t pos, size_t bytes) const;
  void Need(size_t pos, size_t bytes) const;
  int32_t Top(int32_t offset) const { return offset < 0 ? rootObjectOffset : offset; }
  Value Get(int32_t index, int depth);
  Value StringValue(int32_t index);
  Value ContainerValue(int32_t index, int depth);
  int64_t Budget() const;
  void Spend(size_t cost);

  // codec state
  std::vector<uint8_t> data;
  std::vector<int64_t> offsets;
  std::unordered_map<int32_t, Value> strings;  // decoded texts by object number
  int32_t refSize = 0;                         // reference size minus one
  int32_t rootObjectOffset = 0;
  size_t index = 0;
  int32_t offset = 0;
  int32_t stringCount = 0;
  int64_t stringsSize = 0;
  struct Counted {
    int64_t objects;
    int64_t stringsSize;
    int32_t stringCount;
  };
  std::unordered_map<const void*, Counted> countedContainers;  // first pass, by identity
  std::unordered_map<std::string, int32_t> usedStrings;

  // decoding: the containers being decoded (a cycle is refused) and what the current tree
  // may still produce
  std::vector<uint8_t> open;
  int64_t budget = 0;
  std::vector<const void*> encoding;  // containers being written
  size_t offsetBytes = 0;
  size_t objectCount = 0;
};
