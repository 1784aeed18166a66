#pragma once
// The decoded data tree shared by every codec (BOR, BinMsg, CBOR, plist, JSON)
// and read through HashtableExtensions.
//
// Scalars are stored inline; strings up to 15 bytes too. Lists, maps, typed
// arrays, records, stacks and queues are held by std::shared_ptr, so copying a
// Value shares the container (tables are changed in place by their readers).

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/math/Bounds.h"
#include "engine/math/Color.h"
#include "engine/math/Color32.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Rect.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/math/Vector4.h"

// ---------------------------------------------------------------------------
// UTF-16 helpers. Strings are UTF-8; a lone surrogate is kept as its 3-byte
// generalised UTF-8 form (ED A0..BF xx) so that it survives a round trip.
struct Utf16 {
  // Number of UTF-16 units of the string (ill-formed bytes count as one U+FFFD each).
  static size_t Length(std::string_view utf8);
  static std::u16string FromUtf8(std::string_view utf8);
  // Surrogate pairs become 4-byte sequences, lone surrogates 3-byte ones.
  static std::string ToUtf8(std::u16string_view units);
  static void AppendUnit(std::string& out, char16_t unit);   // one unit, no pairing
  static void AppendCodePoint(std::string& out, char32_t cp);
  // Outside bytes as a canonical string: ill-formed sequences become U+FFFD,
  // encoded surrogate pairs are joined into one 4-byte sequence.
  static std::string Sanitize(std::string_view bytes);
  static bool IsAscii(std::string_view s) noexcept;
  // True when the bytes are already canonical (what Sanitize would return unchanged).
  static bool IsCanonical(std::string_view s) noexcept;
};

// ---------------------------------------------------------------------------
enum class DateTimeKind : uint8_t { Unspecified = 0, Utc = 1, Local = 2 };

// A wall-clock time in 100 ns ticks since 0001-01-01 00:00:00 of its kind's
// clock (UTC for Utc, the device's zone for Local and Unspecified).
struct DateTime {
  static constexpr int64_t TicksPerSecond = 10'000'000;
  static constexpr int64_t TicksPerDay = TicksPerSecond * 86'400;
  static constexpr int64_t UnixEpochTicks = 621'355'968'000'000'000;  // 1970-01-01

  int64_t ticks = 0;
  DateTimeKind kind = DateTimeKind::Unspecified;

  constexpr DateTime() = default;
  constexpr DateTime(int64_t t, DateTimeKind k) : ticks(t), kind(k) {}

  // Civil fields of the date in its own clock. Throws std::out_of_range for an invalid date.
  static DateTime FromParts(int year, int month, int day, int hour = 0, int minute = 0,
                            int second = 0, DateTimeKind kind = DateTimeKind::Utc,
                            int64_t extraTicks = 0);
  // A UTC instant given as (possibly fractional) seconds from 1970-01-01 UTC.
  static DateTime FromUnixSeconds(int64_t seconds, DateTimeKind kind = DateTimeKind::Utc);
  static DateTime FromUnixTicks(int64_t unixTicks, DateTimeKind kind = DateTimeKind::Utc);

  // Same instant in UTC. A value not marked Utc is read as the device's local time.
  DateTime ToUniversalTime() const;
  // Same instant in the device's local time. Local and Unspecified stay as they are.
  DateTime ToLocalTime() const;
  // Ticks of the UTC instant since 1970-01-01 UTC.
  int64_t UnixTicks() const;

  struct Parts {
    int year, month, day, hour, minute, second;
    int64_t fraction;  // ticks below the second
  };
  Parts ToParts() const;  // in the value's own clock

  friend bool operator==(const DateTime& a, const DateTime& b) {
    return a.ticks == b.ticks && a.kind == b.kind;
  }
  friend bool operator!=(const DateTime& a, const DateTime& b) { return !(a == b); }
};

// ---------------------------------------------------------------------------
enum class ValueKind : uint8_t {
  Null,
  Bool,
  SByte,    // 8-bit signed
  Byte,     // 8-bit unsigned
  Short,    // 16-bit signed
  UShort,   // 16-bit unsigned
  Int,      // 32-bit signed: the integer of BOR, CBOR, plist
  UInt,     // 32-bit unsigned
  Long,     // 64-bit signed
  ULong,    // 64-bit unsigned
  Char,     // one UTF-16 unit
  Float,
  Double,
  String,
  DateTime,
  Vector2,
  Vector3,
  Vector4,
  Quaternion,
  Rect,
  Bounds,
  Color,    // four floats
  Color32,  // four bytes
  // typed arrays, one contiguous std::vector each
  Bytes,
  BoolArray,
  IntArray,
  FloatArray,
  Vector2Array,
  Vector3Array,
  Vector4Array,
  ColorArray,
  Color32Array,
  // containers
  Array,    // ValueArray: any element type, rank 1 to 4
  List,
  Map,
  Stack,    // ValueList, bottom first
  Queue,    // ValueList, front first
  Record,   // ValueRecord: a named type with fields
};

const char* ValueKindName(ValueKind kind) noexcept;

// Raised by the typed accessors and the typed getters for a value of the wrong kind.
class InvalidCastError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Value;
class ValueMap;
struct ValueArray;
struct ValueRecord;
using ValueList = std::vector<Value>;

using ListPtr = std::shared_ptr<ValueList>;
using MapPtr = std::shared_ptr<ValueMap>;
using ArrayPtr = std::shared_ptr<ValueArray>;
using RecordPtr = std::shared_ptr<ValueRecord>;
using BytesPtr = std::shared_ptr<std::vector<uint8_t>>;
using BoolArrayPtr = std::shared_ptr<std::vector<bool>>;
using IntArrayPtr = std::shared_ptr<std::vector<int32_t>>;
using FloatArrayPtr = std::shared_ptr<std::vector<float>>;
using Vector2ArrayPtr = std::shared_ptr<std::vector<Engine::Vector2>>;
using Vector3ArrayPtr = std::shared_ptr<std::vector<Engine::Vector3>>;
using Vector4ArrayPtr = std::shared_ptr<std::vector<Engine::Vector4>>;
using ColorArrayPtr = std::shared_ptr<std::vector<Engine::Color>>;
using Color32ArrayPtr = std::shared_ptr<std::vector<Engine::Color32>>;

class Value {
 public:
  // -- construction -------------------------------------------------------
  Value() noexcept : kind_(ValueKind::Null) {}
  Value(std::nullptr_t) noexcept : kind_(ValueKind::Null) {}
  Value(bool v) noexcept : kind_(ValueKind::Bool) { u_.b = v; }
  // Integers keep their width: int -> Int, int64_t -> Long, uint8_t -> Byte ...
  template <class T,
            std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool> &&
                                 !std::is_same_v<T, char> && !std::is_same_v<T, char16_t> &&
                                 !std::is_same_v<T, char32_t> && !std::is_same_v<T, wchar_t>,
                             int> = 0>
  Value(T v) noexcept {
    if constexpr (sizeof(T) == 1) {
      if constexpr (std::is_signed_v<T>) { kind_ = ValueKind::SByte; u_.i = v; }
      else { kind_ = ValueKind::Byte; u_.u = v; }
    } else if constexpr (sizeof(T) == 2) {
      if constexpr (std::is_signed_v<T>) { kind_ = ValueKind::Short; u_.i = v; }
      else { kind_ = ValueKind::UShort; u_.u = v; }
    } else if constexpr (sizeof(T) == 4) {
      if constexpr (std::is_signed_v<T>) { kind_ = ValueKind::Int; u_.i = v; }
      else { kind_ = ValueKind::UInt; u_.u = v; }
    } else {
      if constexpr (std::is_signed_v<T>) { kind_ = ValueKind::Long; u_.i = static_cast<int64_t>(v); }
      else { kind_ = ValueKind::ULong; u_.u = static_cast<uint64_t>(v); }
    }
  }
  Value(char) = delete;  // ambiguous: use Value::Char(u'x') or a string
  Value(float v) noexcept : kind_(ValueKind::Float) { u_.f = v; }
  Value(double v) noexcept : kind_(ValueKind::Double) { u_.d = v; }
  Value(const char* s) : Value(std::string_view(s ? s : "")) {}
  Value(std::string_view s);
  Value(const std::string& s) : Value(std::string_view(s)) {}
  Value(std::string&& s);
  Value(const DateTime& v) noexcept : kind_(ValueKind::DateTime) { new (&u_.dt) DateTime(v); }
  Value(const Engine::Vector2& v) noexcept;
  Value(const Engine::Vector3& v) noexcept;
  Value(const Engine::Vector4& v) noexcept;
  Value(const Engine::Quaternion& v) noexcept;
  Value(const Engine::Rect& v) noexcept;
  Value(const Engine::Bounds& v);
  Value(const Engine::Color& v) noexcept;
  Value(const Engine::Color32& v) noexcept;

  Value(ListPtr p);    // List (null pointer gives null)
  Value(MapPtr p);     // Map
  Value(ArrayPtr p);   // Array
  Value(RecordPtr p);  // Record
  Value(BytesPtr p);
  Value(BoolArrayPtr p);
  Value(IntArrayPtr p);
  Value(FloatArrayPtr p);
  Value(Vector2ArrayPtr p);
  Value(Vector3ArrayPtr p);
  Value(Vector4ArrayPtr p);
  Value(ColorArrayPtr p);
  Value(Color32ArrayPtr p);

  static Value Char(char16_t unit) noexcept;
  static Value NewList(size_t reserve = 0);
  static Value NewMap(size_t reserve = 0);
  static Value List(std::initializer_list<Value> items);
  // Map from alternating keys and values: Map({"a", 1, "b", 2}).
  static Value Map(std::initializer_list<Value> keysAndValues);
  static Value Stack(ListPtr bottomFirst);
  static Value Queue(ListPtr frontFirst);
  template <class T>
  static Value TypedArray(std::vector<T> items) {
    return Value(std::make_shared<std::vector<T>>(std::move(items)));
  }

  // Inline payloads (scalars, short strings) are copied by their bytes; only a shared
  // payload takes the out-of-line path.
  Value(const Value& o) noexcept {
    if (o.HasShared()) CopyShared(o);
    else std::memcpy(static_cast<void*>(this), &o, sizeof *this);
  }
  Value(Value&& o) noexcept { MoveFrom(o); }
  Value& operator=(const Value& o);
  Value& operator=(Value&& o) noexcept;
  ~Value() {
    if (HasShared()) DestroyShared();
  }

  // -- kind -----------------------------------------------------------------
  ValueKind kind() const noexcept { return kind_; }
  bool IsNull() const noexcept { return kind_ == ValueKind::Null; }
  bool Is(ValueKind k) const noexcept { return kind_ == k; }
  bool IsString() const noexcept { return kind_ == ValueKind::String; }
  bool IsMap() const noexcept { return kind_ == ValueKind::Map; }
  bool IsList() const noexcept { return kind_ == ValueKind::List; }
  // Any integer or floating-point kind (not Char, not Bool).
  bool IsNumber() const noexcept;
  bool IsInteger() const noexcept;
  // Lists, maps, typed arrays, records, stacks and queues: shared by reference.
  bool IsReference() const noexcept;
  explicit operator bool() const noexcept { return kind_ != ValueKind::Null; }

  // -- exact-kind accessors (InvalidCastError for another kind) ---------------
  bool AsBool() const;
  int8_t AsSByte() const;
  uint8_t AsByte() const;
  int16_t AsShort() const;
  uint16_t AsUShort() const;
  int32_t AsInt() const;
  uint32_t AsUInt() const;
  int64_t AsLong() const;
  uint64_t AsULong() const;
  char16_t AsChar() const;
  float AsFloat() const;
  double AsDouble() const;
  std::string_view AsString() const;  // valid while this Value (or a copy) lives
  std::string ToStdString() const;    // AsString() as a std::string
  DateTime AsDateTime() const;
  Engine::Vector2 AsVector2() const;
  Engine::Vector3 AsVector3() const;
  Engine::Vector4 AsVector4() const;
  Engine::Quaternion AsQuaternion() const;
  Engine::Rect AsRect() const;
  Engine::Bounds AsBounds() const;
  Engine::Color AsColor() const;
  Engine::Color32 AsColor32() const;
  const BytesPtr& AsBytes() const;
  const BoolArrayPtr& AsBoolArray() const;
  const IntArrayPtr& AsIntArray() const;
  const FloatArrayPtr& AsFloatArray() const;
  const Vector2ArrayPtr& AsVector2Array() const;
  const Vector3ArrayPtr& AsVector3Array() const;
  const Vector4ArrayPtr& AsVector4Array() const;
  const ColorArrayPtr& AsColorArray() const;
  const Color32ArrayPtr& AsColor32Array() const;
  const ArrayPtr& AsArray() const;
  const ListPtr& AsList() const;  // List, Stack or Queue
  const MapPtr& AsMap() const;
  const RecordPtr& AsRecord() const;

  // Raw components of Vector2/3/4, Quaternion, Rect (x, y, width, height),
  // Color (r, g, b, a) without going through the engine types.
  const float* Floats() const noexcept { return u_.v; }
  // Bounds: centre x, y, z, then size x, y, z.
  const float* BoundsFloats() const;

  // Any number kind as a double (Char and Bool are not numbers); nullopt-free:
  // throws InvalidCastError for a non-number.
  double ToDouble() const;
  // Any integer kind as a 64-bit value (ULong wraps); throws for a non-integer.
  int64_t ToInt64() const;

  // Text form: "" for null, "True"/"False", decimal integers, shortest
  // round-trip floats, the string itself, "yyyy-MM-dd HH:mm:ss" dates,
  // "(x, y, z)" vectors, and the kind name for containers.
  std::string ToString() const;

  // Identity of the shared object of a reference kind, else nullptr.
  const void* Identity() const noexcept;

  // -- comparison -------------------------------------------------------------
  // Equality as map keys use it: same kind and same content for scalars and
  // strings (NaN equals NaN, 0.0 equals -0.0), same object for reference kinds.
  friend bool operator==(const Value& a, const Value& b) noexcept;
  friend bool operator!=(const Value& a, const Value& b) noexcept { return !(a == b); }
  bool operator==(std::string_view s) const noexcept {
    return kind_ == ValueKind::String && AsStringUnchecked() == s;
  }
  size_t Hash() const noexcept;
  static size_t HashString(std::string_view s) noexcept;
  // Structural equality: containers and arrays compared element by element
  // (maps in order-independent fashion), at most maxDepth levels deep.
  static bool DeepEquals(const Value& a, const Value& b, int maxDepth = 512);

 private:
  friend class BOR;  // builds heap strings in its own blocks, reads strings unchecked
  // A String over a block of a 4-byte length and the bytes (at least 16 of them).
  static Value StringBlock(std::shared_ptr<const char[]> block) noexcept;
  std::string_view AsStringUnchecked() const noexcept {
    if (small_ != kHeapString) return std::string_view(u_.s, small_);
    uint32_t n;
    std::memcpy(&n, u_.str.get(), sizeof n);
    return std::string_view(u_.str.get() + sizeof n, n);
  }
  [[noreturn]] void BadCast(ValueKind wanted) const;
  // A heap string or a reference kind: the payload holds a shared pointer.
  bool HasShared() const noexcept {
    return kind_ >= ValueKind::Bytes || kind_ == ValueKind::Bounds ||
           (kind_ == ValueKind::String && small_ == kHeapString);
  }
  // Short strings are zero-padded to the full 16 bytes, so two of them are equal
  // exactly when their lengths and both 8-byte halves are (map lookups rely on it).
  bool IsShortString() const noexcept { return kind_ == ValueKind::String && small_ != kHeapString; }
  void CopyShared(const Value& o) noexcept;
  void DestroyShared() noexcept;
  void MoveFrom(Value& o) noexcept {
    // Every payload, shared pointers included, moves by its bytes: the source is
    // marked null and never destroys what it held.
    std::memcpy(static_cast<void*>(this), &o, sizeof *this);
    o.kind_ = ValueKind::Null;
    o.small_ = 0;
  }
  void Destroy() noexcept {
    if (HasShared()) DestroyShared();
    kind_ = ValueKind::Null;
    small_ = 0;
  }

  static constexpr uint8_t kHeapString = 0xFF;
  friend class ValueMap;  // compares short-string keys by their bytes

  ValueKind kind_;
  uint8_t small_ = 0;  // String: inline length, or kHeapString
  union Payload {
    Payload() noexcept : u(0) {}
    ~Payload() {}
    bool b;
    int64_t i;
    uint64_t u;
    float f;
    double d;
    char16_t c;
    float v[4];
    uint8_t c32[4];
    char s[16];
    DateTime dt;
    std::shared_ptr<const char[]> str;  // the length (4 bytes), then the bytes: one allocation
    std::shared_ptr<const std::vector<float>> bounds;
    ListPtr list;
    MapPtr map;
    ArrayPtr array;
    RecordPtr record;
    BytesPtr bytes;
    BoolArrayPtr bools;
    IntArrayPtr ints;
    FloatArrayPtr floats;
    Vector2ArrayPtr v2s;
    Vector3ArrayPtr v3s;
    Vector4ArrayPtr v4s;
    ColorArrayPtr colors;
    Color32ArrayPtr color32s;
  } u_;
};

struct ValueHash {
  size_t operator()(const Value& v) const noexcept { return v.Hash(); }
};

// ---------------------------------------------------------------------------
// Memory a decoder hands out for the tables of one message: blocks are taken while it
// decodes (on its thread only) and given back one at a time, on any thread, when the
// tables go; the whole memory is returned with the last block.
class ValueArena {
 public:
  virtual void* TakeBlock(size_t bytes, size_t align) = 0;
  virtual void GiveBackBlock() noexcept = 0;

 protected:
  ~ValueArena() = default;
};

// ---------------------------------------------------------------------------
// A map that keeps insertion order. Keys are unique by Value equality and never
// null; string keys are found without building a Value.
class ValueMap {
 public:
  using Entry = std::pair<Value, Value>;
  using const_iterator = const Entry*;

  ValueMap() = default;
  explicit ValueMap(size_t reserve) { Reserve(reserve, nullptr); }
  // Room for `reserve` entries in a block of the arena (a decoder's tables); the block
  // goes back to the arena when the map goes or outgrows it.
  ValueMap(size_t reserve, ValueArena* arena) { Reserve(reserve, arena); }
  ValueMap(const ValueMap& o);
  ValueMap(ValueMap&& o) noexcept;
  ValueMap& operator=(const ValueMap& o);
  ValueMap& operator=(ValueMap&& o) noexcept;
  ~ValueMap();

  size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  void reserve(size_t n) { Reserve(n, nullptr); }
  const_iterator begin() const noexcept { return entries_; }
  const_iterator end() const noexcept { return entries_ + size_; }
  const Entry& EntryAt(size_t i) const { return entries_[Checked(i)]; }
  Value& ValueAt(size_t i) { return entries_[Checked(i)].second; }

  const Value* Find(std::string_view key) const noexcept;
  Value* Find(std::string_view key) noexcept;
  const Value* Find(const Value& key) const noexcept;
  Value* Find(const Value& key) noexcept;
  // Plain-text keys go the string way (no Value is built).
  const Value* Find(const char* key) const noexcept { return Find(std::string_view(key)); }
  Value* Find(const char* key) noexcept { return Find(std::string_view(key)); }
  const Value* Find(const std::string& key) const noexcept { return Find(std::string_view(key)); }
  Value* Find(const std::string& key) noexcept { return Find(std::string_view(key)); }
  bool Contains(const char* key) const noexcept { return Find(std::string_view(key)) != nullptr; }
  bool Contains(const std::string& key) const noexcept { return Find(std::string_view(key)) != nullptr; }
  bool Contains(std::string_view key) const noexcept { return Find(key) != nullptr; }
  bool Contains(const Value& key) const noexcept { return Find(key) != nullptr; }
  // The value under the key, or null.
  Value Get(std::string_view key) const;
  Value Get(const Value& key) const;
  Value Get(const char* key) const { return Get(std::string_view(key)); }
  Value Get(const std::string& key) const { return Get(std::string_view(key)); }

  // Stores the pair; an existing key keeps its place and gets the new value.
  // A null key throws std::invalid_argument.
  void Set(Value key, Value value);
  // Adds the pair when the key is new; returns false (and changes nothing) otherwise.
  bool Insert(Value key, Value value);
  // Removes the key; later entries keep their order.
  bool Remove(const Value& key);
  bool Remove(std::string_view key);
  bool Remove(const char* key) { return Remove(std::string_view(key)); }
  bool Remove(const std::string& key) { return Remove(std::string_view(key)); }
  void Clear() noexcept;

 private:
  friend class BOR;  // fills decoded tables through SetMoved
  static constexpr size_t kLinearMax = 8;
  // Set for a non-null key, taking both values over without copies.
  void SetMoved(Value&& key, Value&& value);
  size_t Checked(size_t i) const;  // i, or std::out_of_range
  void Reserve(size_t n, ValueArena* arena);
  void Append(Value&& key, Value&& value);
  void EraseAt(size_t i) noexcept;
  void Release() noexcept;  // destroys the entries and gives the block back
  size_t IndexOf(std::string_view key) const noexcept;  // npos when missing
  size_t IndexOf(const Value& key) const noexcept;
  const Entry* EntryOf(std::string_view key) const noexcept;  // nullptr when missing
  // A short string key of n bytes, given as its zero-padded words.
  const Entry* ShortEntry(uint8_t n, uint64_t w0, uint64_t w1, std::string_view key) const noexcept;
  size_t IndexOfOther(std::string_view key) const noexcept;  // a hashed map, or a long key
  // Two bits of 64 per key, from two fields of one product: with the handful of keys a
  // linear map holds, few absent keys find both of theirs set.
  static uint64_t ShortKeyBits(uint8_t n, uint64_t w0) noexcept {
    const uint64_t h = (w0 + n) * 0x9E3779B97F4A7C15ULL;
    return uint64_t{1} << (h >> 58) | uint64_t{1} << (h >> 52 & 63);
  }
  void NoteKey(const Value& key) noexcept;
  size_t LookupSlot(size_t hash, const Value* key, std::string_view skey) const noexcept;
  void IndexEntry(size_t entry);
  void Rebuild();

  static constexpr size_t npos = static_cast<size_t>(-1);
  Entry* entries_ = nullptr;
  uint32_t size_ = 0;
  uint32_t capacity_ = 0;
  ValueArena* arena_ = nullptr;  // the arena the block came from, null for the heap
  // The ShortKeyBits of every short string key: most lookups of a key that is not there
  // end on this word, without a scan or a hash.
  uint64_t shortKeys_ = 0;
  // Open-addressing index of entry positions + 1 (0 = empty), built past kLinearMax.
  std::vector<uint32_t> slots_;
};

// ---------------------------------------------------------------------------
// Element type of an Array (BinMsg arrays of any element kind).
struct ValueElementType {
  // Null stands for "any value"; Array for nested arrays (see rank, element);
  // Record for a named record type (see module, typeName).
  ValueKind kind = ValueKind::Null;
  int rank = 0;                                       // kind == Array
  std::shared_ptr<const ValueElementType> element;    // kind == Array
  std::string module;                                 // kind == Record
  std::string typeName;                               // kind == Record

  ValueElementType() = default;
  ValueElementType(ValueKind k) : kind(k) {}
  static ValueElementType ArrayOf(ValueElementType elem, int rank);
  static ValueElementType RecordType(std::string module, std::string typeName);
  friend bool operator==(const ValueElementType& a, const ValueElementType& b);
};

struct ValueArray {
  ValueElementType elementType;
  std::vector<int32_t> lengths;  // one per dimension (rank = lengths.size(), 1..4)
  std::vector<Value> items;      // row-major, last index fastest

  ValueArray() = default;
  ValueArray(ValueElementType type, std::vector<Value> values)
      : elementType(std::move(type)), lengths{static_cast<int32_t>(values.size())},
        items(std::move(values)) {}
  int rank() const noexcept { return static_cast<int>(lengths.size()); }
};

// A record: an object of a named type written field by field.
struct ValueRecord {
  std::string module;
  std::string typeName;
  std::vector<std::pair<std::string, Value>> fields;  // in the type's field order

  const Value* Field(std::string_view name) const noexcept;
};
