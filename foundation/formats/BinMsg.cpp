/*
 * Converts a Value tree to and from a tagged binary message: a six-byte header, then one item
 * whose code byte names its kind and may also carry a small count. Encode runs a Writer that walks
 * the tree recursively through Add into one growing buffer and fills in the header last, because
 * it depends on counters that are final only then. Decode runs a Reader that walks the bytes
 * through Get and reports refused input as a DecodeError with its position. Both sides number
 * short strings and records in the same order and send repeats as references to those numbers, so
 * a change to when one side enters something must be mirrored on the other.
 */
#include "foundation/formats/BinMsg.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace {

constexpr int64_t kEpoch1980 = 315'532'800;  // 1980-01-01 00:00:00 UTC in Unix seconds
// Two bits of the code byte and three further bytes make 26 bits, so the limit is 2^26 - 1.
// AddCount refuses anything larger.
constexpr size_t kMaxCount = 67'108'863;     // the largest count the four-byte form holds
// Entries are numbered from 0, so the last is 65,535, the largest number the two-byte reference
// after code 27 can hold. Writer and Reader must stop entering strings at the same size, or later
// references would point at different strings.
constexpr size_t kMaxTableStrings = 65'536;
// Counted in UTF-16 units, not UTF-8 bytes, on both sides. Empty strings stay out of the table as
// well.
constexpr size_t kMaxStringUnits = 255;  // longer strings never enter the table

// Component of a float colour as a byte: times 255, truncated, low 8 bits. Values the
// conversion cannot represent (NaN, beyond 32 bits) give 0, as the integer conversion would.
uint8_t ColorByte(float c) {
  // Out-of-range components wrap rather than clamp: 1.5 gives 382.5, truncated to 382, whose low 8
  // bits are 126. In range, 0.5 gives 127.5 and is stored as 127.
  float t = c * 255.0f;
  // Written as a negated range test so that NaN, which fails both comparisons, also takes the
  // early return. Casting such a value to int32_t would be undefined behaviour.
  if (!(t > -2147483648.0f && t < 2147483648.0f)) return 0;
  return static_cast<uint8_t>(static_cast<int32_t>(t));
}

// Element kinds whose one-dimensional arrays have a typed array kind of their own. The list must
// agree with NativeElement, which maps in the opposite direction.
bool HasNativeArray(ValueKind k) {
  switch (k) {
    case ValueKind::Bool:
    case ValueKind::Byte:
    case ValueKind::Int:
    case ValueKind::Float:
    case ValueKind::Vector2:
    case ValueKind::Vector3:
    case ValueKind::Vector4:
    case ValueKind::Color:
    case ValueKind::Color32:
      return true;
    default:
      return false;
  }
}

// Element kind of a native typed array kind, Null for every other kind.
ValueKind NativeElement(ValueKind k) {
  switch (k) {
    case ValueKind::Bytes: return ValueKind::Byte;
    case ValueKind::BoolArray: return ValueKind::Bool;
    case ValueKind::IntArray: return ValueKind::Int;
    case ValueKind::FloatArray: return ValueKind::Float;
    case ValueKind::Vector2Array: return ValueKind::Vector2;
    case ValueKind::Vector3Array: return ValueKind::Vector3;
    case ValueKind::Vector4Array: return ValueKind::Vector4;
    case ValueKind::ColorArray: return ValueKind::Color;
    case ValueKind::Color32Array: return ValueKind::Color32;
    default: return ValueKind::Null;
  }
}

// Element kinds for which a null item stays null when an array is read. For the other kinds
// Conform puts DefaultOf in its place.
bool IsReferenceElement(ValueKind k) {
  switch (k) {
    case ValueKind::String:
    case ValueKind::Map:
    case ValueKind::List:
    case ValueKind::Array:
    case ValueKind::Queue:
    case ValueKind::Stack:
    case ValueKind::Record:
      return true;
    default:
      return false;
  }
}

// The zero value of a plain element kind (what an unset slot of such an array holds).
Value DefaultOf(ValueKind k) {
  switch (k) {
    case ValueKind::Bool: return Value(false);
    case ValueKind::Byte: return Value(uint8_t{0});
    case ValueKind::Char: return Value::Char(u'\0');
    case ValueKind::Short: return Value(int16_t{0});
    case ValueKind::UShort: return Value(uint16_t{0});
    case ValueKind::Int: return Value(int32_t{0});
    case ValueKind::UInt: return Value(uint32_t{0});
    case ValueKind::Long: return Value(int64_t{0});
    case ValueKind::ULong: return Value(uint64_t{0});
    case ValueKind::Float: return Value(0.0f);
    case ValueKind::Double: return Value(0.0);
    case ValueKind::DateTime: return Value(DateTime());
    case ValueKind::Vector2: return Value(Engine::Vector2());
    case ValueKind::Vector3: return Value(Engine::Vector3());
    case ValueKind::Vector4: return Value(Engine::Vector4());
    // All four components are given as 0, so an unset slot is not the identity rotation, whose w
    // is 1.
    case ValueKind::Quaternion: return Value(Engine::Quaternion(0, 0, 0, 0));
    case ValueKind::Rect: return Value(Engine::Rect());
    case ValueKind::Bounds: return Value(Engine::Bounds());
    case ValueKind::Color: return Value(Engine::Color());
    case ValueKind::Color32: return Value(Engine::Color32());
    // Null, and also every kind without a plain zero value, gives a null Value.
    default: return Value();
  }
}

const BinMsg::RecordType* FindRecordType(std::string_view module, std::string_view typeName) {
  // Holds addresses, so it does not matter that kIntList is defined further down. An entry added
  // here is not enough to read a new type: Reader::Record builds an integer array for any match
  // and refuses fields, and Reader::Type maps any match to an integer array.
  static const BinMsg::RecordType* const kTable[] = {&BinMsg::kIntList};
  for (const BinMsg::RecordType* t : kTable)
    if (module == t->module && typeName == t->typeName) return t;
  return nullptr;
}

}  // namespace

const BinMsg::RecordType BinMsg::kIntList = {"picturebook", "IntList"};

BinMsg::DecodeError::DecodeError(const std::string& what, size_t offset)
    : std::runtime_error("BinMsg: " + what + " at byte " + std::to_string(offset)),
      offset_(offset) {}

// ===========================================================================
// Writing

class BinMsg::Writer {
 public:
  // The buffer starts at its full size, not just reserved, because the byte methods store through
  // data_[index_] instead of appending.
  explicit Writer(size_t capacity) : data_(capacity) { usedStrings_.reserve(128); }

  // Leaves room for the header, writes the tree, then cuts the buffer to the bytes used. A Writer
  // serves for one message, since its buffer is moved out and its tables are never reset.
  std::vector<uint8_t> Finish(const Value& o) {
    index_ = 6;
    Add(o);
    data_.resize(index_);
    // The high byte of the string count, from which the Reader derives its table limit: 300
    // strings give 1, and (1 + 1) * 256 allows 512. The clamp matters for a full table, as 65,536
    // >> 8 is 256, which would become 0 in a byte.
    data_[0] = static_cast<uint8_t>(std::min(stringCounter_, 65535) >> 8);
    data_[1] = static_cast<uint8_t>(std::min(objectCounter_, 65535) >> 8);
    data_[2] = data_[3] = data_[4] = data_[5] = 0;
    // A member is not moved implicitly on return, so without std::move the whole buffer would be
    // copied.
    return std::move(data_);
  }

 private:
  // Makes sure n more bytes can be stored at index_. Doubling keeps the copying cost of many small
  // additions proportional to the output. Growth can relocate the buffer, so positions are kept as
  // indexes and not as pointers.
  void Reserve(size_t n) {
    if (index_ + n <= data_.size()) return;
    data_.resize(std::max(data_.size() * 2, index_ + n));
  }
  // Performs no bounds check, like the other fixed-size writers below. The caller must have
  // reserved the room, either by Reserve or through AddCount.
  void Byte(uint8_t b) { data_[index_++] = b; }
  void U16(uint16_t v) {
    data_[index_++] = static_cast<uint8_t>(v);
    data_[index_++] = static_cast<uint8_t>(v >> 8);
  }
  void U32(uint32_t v) {
    // Least significant byte first whatever the host's byte order. The counts written by AddCount
    // go the other way, most significant part first.
    for (int i = 0; i < 4; ++i) data_[index_++] = static_cast<uint8_t>(v >> (8 * i));
  }
  void U64(uint64_t v) {
    for (int i = 0; i < 8; ++i) data_[index_++] = static_cast<uint8_t>(v >> (8 * i));
  }
  void F32(float f) {
    // The bit pattern is copied through memcpy, so NaN payloads and negative zero are kept and no
    // aliasing rule is broken.
    uint32_t u;
    std::memcpy(&u, &f, 4);
    U32(u);
  }
  void F64(double d) {
    uint64_t u;
    std::memcpy(&u, &d, 8);
    U64(u);
  }
  void Floats(const float* f, int n) {
    for (int i = 0; i < n; ++i) F32(f[i]);
  }
  void Color32(const Engine::Color32& c) {
    Byte(c.r);
    Byte(c.g);
    Byte(c.b);
    Byte(c.a);
  }
  void FloatColor(const Engine::Color& c) {
    Byte(ColorByte(c.r));
    Byte(ColorByte(c.g));
    Byte(ColorByte(c.b));
    Byte(ColorByte(c.a));
  }

  // Code bits plus a count in 1 to 4 bytes; reserves room for `perElement` bytes per element.
  void AddCount(uint8_t code, size_t perElement, size_t count) {
    // Checked before the multiplication below and before the buffer grows.
    if (count > kMaxCount) throw EncodeError("BinMsg: a count above 67,108,863 cannot be written");
    // For elements of fixed size this covers the whole array, so the loops that follow can store
    // without further checks. For nested values perElement is a lower bound, and Add reserves
    // again for each of them.
    Reserve(8 + perElement * count);  // count bytes, a tag byte and the elements
    if (count <= 15) {
      Byte(static_cast<uint8_t>(code | count));
    } else if (count <= 2046) {
      // Bit 0x10 marks the two-byte form and the low three bits hold the top of the count. A list
      // of 300 items (0x12C) starts 0x80 | 0x10 | 1 = 0x91, then 0x2C.
      Byte(static_cast<uint8_t>(code | 0x10 | (count >> 8)));
      Byte(static_cast<uint8_t>(count));
    } else if (count <= 262'143) {
      // Values 0x18 to 0x1B of the low five bits mark the three-byte form, with two count bits in
      // the code byte and 16 after it. A count of 2047 already takes this form.
      Byte(static_cast<uint8_t>(code | 0x18 | (count >> 16)));
      Byte(static_cast<uint8_t>(count >> 8));
      Byte(static_cast<uint8_t>(count));
    } else {
      // Values 0x1C to 0x1F mark the four-byte form. The count limit keeps count >> 24 at 3 or
      // less, so it cannot spill into the marker bits.
      Byte(static_cast<uint8_t>(code | 0x1C | (count >> 24)));
      Byte(static_cast<uint8_t>(count >> 16));
      Byte(static_cast<uint8_t>(count >> 8));
      Byte(static_cast<uint8_t>(count));
    }
  }

  // Picks the shortest form: 200 takes two bytes, 300 and -1 take three, 40,000 takes five.
  // Negative numbers never use the one-byte form, which is read back as unsigned.
  void AddInt(int32_t v) {
    Reserve(5);
    if (v >= 0 && v <= 255) {
      Byte(7);
      Byte(static_cast<uint8_t>(v));
    } else if (v >= -32768 && v <= 32767) {
      Byte(8);
      U16(static_cast<uint16_t>(v));
    } else {
      Byte(9);
      U32(static_cast<uint32_t>(v));
    }
  }

  // Writes a string either as a reference to its table entry or in full, and enters it in the
  // table after writing it in full. Lengths and table keys are in UTF-16 units because the format
  // counts units.
  void AddString(std::string_view s) {
    std::u16string units = Utf16::FromUtf8(s);
    const size_t n = units.size();
    const bool tableable = n >= 1 && n <= kMaxStringUnits;
    if (tableable) {
      auto it = usedStrings_.find(units);
      if (it != usedStrings_.end()) {
        Reserve(3);
        int entry = it->second;
        if (entry < 1024) {
          // Codes 28 to 31 carry the top two bits of an entry below 1024. Entry 700 (0x2BC)
          // becomes 30, 188, and the Reader gets (30 & 3) * 256 + 188 = 700.
          Byte(static_cast<uint8_t>(28 + (entry >> 8)));
          Byte(static_cast<uint8_t>(entry));
        } else {
          Byte(27);
          U16(static_cast<uint16_t>(entry));
        }
        return;
      }
    }
    // Remembered so that the code byte can be changed once a non-ASCII unit turns up. It is an
    // index because AddCount may relocate the buffer.
    const size_t head = index_;
    // Starts on the assumption that the text is ASCII. Three bytes per unit is the worst case, so
    // the loop needs no Reserve of its own.
    AddCount(32, 3, n);
    bool ascii = true;
    for (char16_t c : units) {
      if (c <= 0x7F) {
        Byte(static_cast<uint8_t>(c));
        continue;
      }
      if (ascii) {
        // Flips two bits of the code and leaves the five count bits alone. It must happen just
        // once, as a second flip would turn the code back to 32, hence the ascii flag. The bytes
        // already written are the same in both forms.
        data_[head] ^= 0x60;  // code 32 becomes code 64
        ascii = false;
      }
      if (c <= 0x7FF) {
        Byte(static_cast<uint8_t>(0xC0 | (c >> 6)));
        Byte(static_cast<uint8_t>(0x80 | (c & 0x3F)));
      } else {
        // Each half of a surrogate pair comes through here as a unit of its own, so a character
        // beyond U+FFFF takes six bytes, unlike in standard UTF-8. The euro sign, 0x20AC, becomes
        // E2 82 AC.
        Byte(static_cast<uint8_t>(0xE0 | (c >> 12)));
        Byte(static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F)));
        Byte(static_cast<uint8_t>(0x80 | (c & 0x3F)));
      }
    }
    // Strings met after the table is full are written in full every time. The entry number follows
    // the order of first full writing, which is also the order in which the Reader meets them.
    if (tableable && static_cast<size_t>(stringCounter_) < kMaxTableStrings)
      usedStrings_.emplace(std::move(units), stringCounter_++);
  }

  // Enters a container; refuses cycles and nesting beyond the depth bound.
  class Guard {
   public:
    Guard(Writer& w, const void* id) : w_(w), id_(id) {
      // Bounds the recursion of Add, so deep nesting ends in an exception and not in an exhausted
      // stack.
      if (++w_.depth_ > kMaxDepth) throw EncodeError("BinMsg: value nested deeper than 256 levels");
      // Holds the containers on the current path only. A container that appears twice side by side
      // is therefore accepted, and unless it is a record it is written out twice.
      if (!w_.inProgress_.insert(id_).second) throw EncodeError("BinMsg: value contains itself");
    }
    ~Guard() {
      --w_.depth_;
      w_.inProgress_.erase(id_);
    }

   private:
    Writer& w_;
    const void* id_;
  };

  void Add(const Value& v) {
    // Covers every fixed-size kind below, the largest being Bounds with two code bytes and six
    // floats, 26 bytes. Those cases store without reserving again.
    Reserve(32);
    switch (v.kind()) {
      case ValueKind::Null: Byte(0); return;
      case ValueKind::String: AddString(v.AsString()); return;
      case ValueKind::Int: AddInt(v.AsInt()); return;
      case ValueKind::Bool: Byte(v.AsBool() ? 1 : 2); return;
      case ValueKind::Float: Byte(14); F32(v.AsFloat()); return;
      case ValueKind::Byte: Byte(3); Byte(v.AsByte()); return;
      case ValueKind::Map: AddMap(v); return;
      case ValueKind::List: AddList(v); return;
      case ValueKind::Bytes:
      case ValueKind::BoolArray:
      case ValueKind::IntArray:
      case ValueKind::FloatArray:
      case ValueKind::Vector2Array:
      case ValueKind::Vector3Array:
      case ValueKind::Vector4Array:
      case ValueKind::ColorArray:
      case ValueKind::Color32Array:
        AddNativeArray(v);
        return;
      case ValueKind::Array: AddArray(v); return;
      case ValueKind::Short: Byte(5); U16(static_cast<uint16_t>(v.AsShort())); return;
      case ValueKind::UShort: Byte(6); U16(v.AsUShort()); return;
      case ValueKind::Char: Byte(4); U16(static_cast<uint16_t>(v.AsChar())); return;
      case ValueKind::Long: Byte(12); U64(static_cast<uint64_t>(v.AsLong())); return;
      case ValueKind::ULong: Byte(13); U64(v.AsULong()); return;
      case ValueKind::UInt: {
        uint32_t u = v.AsUInt();
        // Both forms read back as an unsigned 32-bit value, so choosing the shorter one does not
        // change the kind.
        if (u <= 65535) {
          Byte(10);
          U16(static_cast<uint16_t>(u));
        } else {
          Byte(11);
          U32(u);
        }
        return;
      }
      case ValueKind::Double: Byte(15); F64(v.AsDouble()); return;
      case ValueKind::Vector2: Byte(17); Floats(v.Floats(), 2); return;
      case ValueKind::Vector3: Byte(18); Floats(v.Floats(), 3); return;
      case ValueKind::Vector4: Byte(19); Floats(v.Floats(), 4); return;
      case ValueKind::DateTime: Byte(16); AddDate(v.AsDateTime()); return;
      case ValueKind::Color: Byte(20); FloatColor(v.AsColor()); return;
      case ValueKind::Color32: Byte(21); Color32(v.AsColor32()); return;
      case ValueKind::Rect: Byte(22); Floats(v.Floats(), 4); return;
      case ValueKind::Quaternion: Byte(23); Byte(1); Floats(v.Floats(), 4); return;
      case ValueKind::Bounds: Byte(23); Byte(0); Floats(v.BoundsFloats(), 6); return;
      case ValueKind::Stack:
      case ValueKind::Queue: {
        Guard g(*this, v.Identity());
        const ValueList& items = *v.AsList();
        // Queues and stacks travel under the array code 96, and the tag after the count tells them
        // apart. Items go in the order of the underlying list.
        AddCount(96, 1, items.size());
        Byte(v.kind() == ValueKind::Stack ? 40 : 39);
        for (const Value& item : items) Add(item);
        return;
      }
      case ValueKind::Record: AddRecord(v); return;
      case ValueKind::SByte: Byte(0); return;  // no code for it: written as null
    }
    // The switch has no default case, so a kind added to ValueKind without a case here is written
    // as null.
    Byte(0);
  }

  void AddDate(const DateTime& dt) {
    // Whole seconds since 1980 in 32 unsigned bits. Division drops the fraction, so 90.5 seconds
    // after the start of 1980 is stored as 90.
    int64_t fromEpoch = dt.UnixTicks() - kEpoch1980 * DateTime::TicksPerSecond;
    U32(static_cast<uint32_t>(static_cast<uint64_t>(fromEpoch / DateTime::TicksPerSecond)));
  }

  void AddMap(const Value& v) {
    Guard g(*this, v.Identity());
    const ValueMap& map = *v.AsMap();
    // Each pair takes at least two bytes, one for the key and one for the value. The Reader relies
    // on the same minimum to reject counts that cannot be true.
    AddCount(192, 2, map.size());
    for (const auto& [key, value] : map) {
      if (key.IsString())
        AddString(key.AsString());
      else
        Add(key);
      Add(value);
    }
  }

  void AddList(const Value& v) {
    Guard g(*this, v.Identity());
    const ValueList& items = *v.AsList();
    AddCount(128, 1, items.size());
    for (const Value& item : items) Add(item);
  }

  // Writes a typed array as a count, one element tag and the bare elements. No Guard is needed,
  // because these elements are plain values and cannot contain anything.
  void AddNativeArray(const Value& v) {
    switch (v.kind()) {
      case ValueKind::Bytes: {
        const auto& a = *v.AsBytes();
        AddCount(96, 1, a.size());
        Byte(3);
        // The room was reserved by AddCount, so the block is copied at once. The empty case is
        // skipped because data() may then be null, which memcpy does not accept even for zero
        // bytes.
        if (!a.empty()) std::memcpy(&data_[index_], a.data(), a.size());
        index_ += a.size();
        return;
      }
      case ValueKind::BoolArray: {
        const auto& a = *v.AsBoolArray();
        AddCount(96, 1, a.size());
        Byte(1);
        // Uses the same 1 and 2 as the codes of single booleans, so false is 2 and not 0.
        for (bool b : a) Byte(b ? 1 : 2);
        return;
      }
      case ValueKind::IntArray: {
        const auto& a = *v.AsIntArray();
        AddCount(96, 5, a.size());
        Byte(9);
        // Integers are the exception among these arrays: each keeps its own width code, so an
        // element takes two to five bytes and five are reserved.
        for (int32_t i : a) AddInt(i);
        return;
      }
      case ValueKind::FloatArray: {
        const auto& a = *v.AsFloatArray();
        AddCount(96, 4, a.size());
        Byte(14);
        for (float f : a) F32(f);
        return;
      }
      case ValueKind::Vector2Array: {
        const auto& a = *v.AsVector2Array();
        AddCount(96, 8, a.size());
        Byte(17);
        for (const auto& e : a) {
          F32(e.x);
          F32(e.y);
        }
        return;
      }
      case ValueKind::Vector3Array: {
        const auto& a = *v.AsVector3Array();
        AddCount(96, 12, a.size());
        Byte(18);
        for (const auto& e : a) {
          F32(e.x);
          F32(e.y);
          F32(e.z);
        }
        return;
      }
      case ValueKind::Vector4Array: {
        const auto& a = *v.AsVector4Array();
        AddCount(96, 16, a.size());
        Byte(19);
        for (const auto& e : a) {
          F32(e.x);
          F32(e.y);
          F32(e.z);
          F32(e.w);
        }
        return;
      }
      case ValueKind::ColorArray: {
        const auto& a = *v.AsColorArray();
        AddCount(96, 4, a.size());
        Byte(20);
        for (const auto& e : a) FloatColor(e);
        return;
      }
      case ValueKind::Color32Array: {
        const auto& a = *v.AsColor32Array();
        AddCount(96, 4, a.size());
        Byte(21);
        for (const auto& e : a) Color32(e);
        return;
      }
      default:
        Byte(0);
    }
  }

  // An item of a raw typed array held in a generic array: its own kind, or null for the
  // zero value.
  static Value RawItem(const Value& item, ValueKind kind) {
    // A generic array may have unset slots, but the raw layout has no way to mark a null, so the
    // zero value is written and the slot reads back as that.
    if (item.IsNull()) return DefaultOf(kind);
    if (item.kind() != kind)
      throw EncodeError(std::string("BinMsg: ") + ValueKindName(item.kind()) +
                        " item in an array of " + ValueKindName(kind));
    return item;
  }

  // Writes a generic array of one to four dimensions. Those with an element kind that has a raw
  // layout produce the same bytes as the matching typed array, and so they read back as that typed
  // array.
  void AddArray(const Value& v) {
    Guard g(*this, v.Identity());
    const ValueArray& a = *v.AsArray();
    const int rank = a.rank();
    if (rank < 1 || rank > 4) throw EncodeError("BinMsg: arrays have 1 to 4 dimensions");
    uint64_t total = 1;
    // All lengths are checked before any is converted to unsigned, where a negative one would turn
    // into a huge number.
    for (int32_t len : a.lengths)
      if (len < 0) throw EncodeError("BinMsg: negative array length");
    for (int32_t len : a.lengths) {
      // Saturates instead of overflowing; a zero length anywhere makes the product 0.
      uint64_t l = static_cast<uint64_t>(len);
      // Testing l for 0 avoids a division by zero and lets a zero length reset even a saturated
      // product. Lengths {2, 3} need exactly 6 items.
      total = (l != 0 && total > UINT64_MAX / l) ? UINT64_MAX : total * l;
    }
    if (total != a.items.size()) throw EncodeError("BinMsg: array lengths do not match its items");

    const ValueElementType& et = a.elementType;
    if (rank > 1) {
      // The first length travels as the count and the others follow the tag as integers. A 2 by 3
      // integer array starts 0x62, 33, then 7, 3 for the second length and 9 for the element type,
      // followed by six items.
      AddCount(96, 1, static_cast<size_t>(a.lengths[0]));
      Byte(static_cast<uint8_t>(31 + rank));
      for (int d = 1; d < rank; ++d) AddInt(a.lengths[d]);
      AddType(et, 0);
      // Nulls are written as they are here. The Reader's Conform replaces them with the zero value
      // where the element kind is plain.
      for (const Value& item : a.items) Add(item);
      return;
    }
    const size_t n = a.items.size();
    switch (et.kind) {
      case ValueKind::Null:
        AddCount(96, 1, n);
        Byte(0);
        for (const Value& item : a.items) Add(item);
        return;
      case ValueKind::String:
        AddCount(96, 1, n);
        Byte(48);
        for (const Value& item : a.items) {
          if (!item.IsNull() && !item.IsString())
            throw EncodeError(std::string("BinMsg: ") + ValueKindName(item.kind()) +
                              " item in an array of String");
          Add(item);
        }
        return;
      case ValueKind::Bool:
        AddCount(96, 1, n);
        Byte(1);
        for (const Value& item : a.items) Byte(RawItem(item, ValueKind::Bool).AsBool() ? 1 : 2);
        return;
      case ValueKind::Byte:
        AddCount(96, 1, n);
        Byte(3);
        for (const Value& item : a.items) Byte(RawItem(item, ValueKind::Byte).AsByte());
        return;
      case ValueKind::Int:
        AddCount(96, 5, n);
        Byte(9);
        for (const Value& item : a.items) AddInt(RawItem(item, ValueKind::Int).AsInt());
        return;
      case ValueKind::Float:
        AddCount(96, 4, n);
        Byte(14);
        for (const Value& item : a.items) F32(RawItem(item, ValueKind::Float).AsFloat());
        return;
      case ValueKind::Vector2:
      case ValueKind::Vector3:
      case ValueKind::Vector4: {
        int dims = et.kind == ValueKind::Vector2 ? 2 : et.kind == ValueKind::Vector3 ? 3 : 4;
        AddCount(96, 4 * dims, n);
        Byte(static_cast<uint8_t>(15 + dims));
        for (const Value& item : a.items) Floats(RawItem(item, et.kind).Floats(), dims);
        return;
      }
      case ValueKind::Color:
        AddCount(96, 4, n);
        Byte(20);
        for (const Value& item : a.items) FloatColor(RawItem(item, ValueKind::Color).AsColor());
        return;
      case ValueKind::Color32:
        AddCount(96, 4, n);
        Byte(21);
        for (const Value& item : a.items) Color32(RawItem(item, ValueKind::Color32).AsColor32());
        return;
      default:
        AddCount(96, 1, n);
        // The first byte of the element type takes the place of the tag. The Reader passes any tag
        // it has no special layout for to Type.
        AddType(et, 0);
        for (const Value& item : a.items) Add(item);
        return;
    }
  }

  // Writes an element type, recursing for arrays of arrays. The level is counted separately from
  // depth_, since no Guard is held for types.
  void AddType(const ValueElementType& et, int level) {
    if (level > kMaxDepth) throw EncodeError("BinMsg: element type nested deeper than 256 levels");
    Reserve(4);
    switch (et.kind) {
      case ValueKind::Null: Byte(0); return;
      case ValueKind::Bool: Byte(1); return;
      case ValueKind::Byte: Byte(3); return;
      case ValueKind::Char: Byte(4); return;
      case ValueKind::Short: Byte(5); return;
      case ValueKind::UShort: Byte(6); return;
      case ValueKind::Int: Byte(9); return;
      case ValueKind::UInt: Byte(11); return;
      case ValueKind::Long: Byte(12); return;
      case ValueKind::ULong: Byte(13); return;
      case ValueKind::Float: Byte(14); return;
      case ValueKind::Double: Byte(15); return;
      case ValueKind::DateTime: Byte(16); return;
      case ValueKind::Vector2: Byte(17); return;
      case ValueKind::Vector3: Byte(18); return;
      case ValueKind::Vector4: Byte(19); return;
      case ValueKind::Color: Byte(20); return;
      case ValueKind::Color32: Byte(21); return;
      case ValueKind::Rect: Byte(22); return;
      case ValueKind::Bounds: Byte(23); Byte(0); return;
      case ValueKind::Quaternion: Byte(23); Byte(1); return;
      case ValueKind::Record:
        Byte(31);
        // These names go through the same string table as ordinary text, so they take entry
        // numbers and may themselves be references.
        AddString(et.module);
        AddString(et.typeName);
        return;
      case ValueKind::String: Byte(48); return;
      case ValueKind::Map: Byte(49); return;
      case ValueKind::List: Byte(52); return;
      case ValueKind::Array: {
        // Keeps the code within 56 to 59, which the Reader turns back into a rank by subtracting
        // 55. A missing element type is written as one that accepts any value.
        int rank = std::clamp(et.rank, 1, 4);
        Byte(static_cast<uint8_t>(55 + rank));
        AddType(et.element ? *et.element : ValueElementType(), level + 1);
        return;
      }
      case ValueKind::Queue: Byte(60); return;
      case ValueKind::Stack: Byte(61); return;
      default: {
        ValueKind elem = NativeElement(et.kind);
        if (elem != ValueKind::Null) {
          // A typed array kind used as an element type is described as a one-dimensional array of
          // its element: Bytes becomes 56, 3.
          Byte(56);
          AddType(ValueElementType(elem), level + 1);
        } else {
          Byte(0);  // no element type of its own: any value
        }
        return;
      }
    }
  }

  // Writes a record in full the first time and as code 24 with its number afterwards. Sameness is
  // by identity, so two equal but separate records are both written in full.
  void AddRecord(const Value& v) {
    const void* id = v.Identity();
    auto found = usedObjects_.find(id);
    if (found != usedObjects_.end()) {
      Reserve(1);
      Byte(24);
      AddInt(found->second);
      return;
    }
    Guard g(*this, id);
    const ValueRecord& r = *v.AsRecord();
    Reserve(1);
    Byte(25);
    AddString(r.module);
    AddString(r.typeName);
    AddInt(static_cast<int32_t>(r.fields.size()));
    for (const auto& [name, value] : r.fields) {
      AddString(name);
      Add(value);
    }
    // Numbered after its fields, so a record nested inside gets the lower number. Until then the
    // record is found only in inProgress_, which is why one that contains itself is refused and
    // not written as a reference.
    usedObjects_.emplace(id, objectCounter_++);
  }

  // Bytes from index_ onwards are filler until Finish cuts them off.
  std::vector<uint8_t> data_;
  size_t index_ = 0;
  int stringCounter_ = 0;
  int objectCounter_ = 0;
  int depth_ = 0;
  std::unordered_map<std::u16string, int> usedStrings_;
  // Keyed by address, which works because the caller's tree stays alive and unchanged for the
  // whole call.
  std::unordered_map<const void*, int> usedObjects_;
  std::unordered_set<const void*> inProgress_;
};

std::vector<uint8_t> BinMsg::Encode(const Value& o) { return Encode(o, AVG_SIZE); }

std::vector<uint8_t> BinMsg::Encode(const Value& o, int estimateSize) {
  // The estimate sets only the starting size, as the buffer grows when needed: 1000 gives 1256
  // bytes. Zero and negative estimates take the 512 branch and so never reach the unsigned cast.
  size_t capacity = estimateSize <= 256 ? 512 : static_cast<size_t>(estimateSize) + 256;
  Writer w(capacity);
  return w.Finish(o);
}

// ===========================================================================
// Reading

class BinMsg::Reader {
 public:
  Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {
    // Read without a check, so the caller must pass at least one byte. Decode guarantees seven.
    stringSlots_ = (static_cast<size_t>(data[0]) + 1) * 256;
  }

  Value Run() {
    // Skips the header, of which only byte 0 is used. One item is read, and bytes after it are
    // ignored.
    index_ = 6;
    return Get();
  }

 private:
  [[noreturn]] void Fail(const std::string& what) const { throw DecodeError(what, index_); }
  void Need(size_t n) const {
    // Subtraction keeps the test right for a very large n, where index_ + n could wrap around. It
    // depends on index_ never passing size_, which each read preserves by checking first.
    if (n > size_ - index_) Fail("input ends inside a value");
  }
  size_t Left() const { return size_ - index_; }

  uint8_t U8() {
    Need(1);
    return data_[index_++];
  }
  uint16_t U16() {
    Need(2);
    uint16_t v = static_cast<uint16_t>(data_[index_] | (data_[index_ + 1] << 8));
    index_ += 2;
    return v;
  }
  uint32_t U32() {
    Need(4);
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(data_[index_ + i]) << (8 * i);
    index_ += 4;
    return v;
  }
  uint64_t U64() {
    Need(8);
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= static_cast<uint64_t>(data_[index_ + i]) << (8 * i);
    index_ += 8;
    return v;
  }
  float F32() {
    uint32_t u = U32();
    float f;
    std::memcpy(&f, &u, 4);
    return f;
  }
  double F64() {
    uint64_t u = U64();
    double d;
    std::memcpy(&d, &u, 8);
    return d;
  }
  void Floats(float* out, int n) {
    // Checked for all n floats at once, so a short input is reported at the start of the group and
    // not halfway through it.
    Need(4 * static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) out[i] = F32();
  }
  Engine::Color32 Color32() {
    Need(4);
    Engine::Color32 c(data_[index_], data_[index_ + 1], data_[index_ + 2], data_[index_ + 3]);
    index_ += 4;
    return c;
  }
  Engine::Color FloatColor() {
    Engine::Color32 c = Color32();
    return Engine::Color(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
  }

  // The count carried by the low five bits of a code byte and up to three more bytes.
  size_t Count(uint8_t code) {
    uint32_t d = code & 0x1F;
    if (d <= 15) return d;
    if (d <= 23) return ((d & 7u) << 8) | U8();
    if (d <= 27) {
      // Read in a statement of its own because the operands of | have no fixed order of
      // evaluation, and two reads in one expression could swap the bytes. The same holds for b2
      // and b1 below.
      uint32_t hi = U8();
      return ((d & 3u) << 16) | (hi << 8) | U8();
    }
    uint32_t b2 = U8();
    uint32_t b1 = U8();
    return ((d & 3u) << 24) | (b2 << 16) | (b1 << 8) | U8();
  }
  // Refuses a count whose elements, at `minBytes` each, cannot fit in the input left.
  void CheckCount(uint64_t count, size_t minBytes) const {
    // Called before memory is reserved, so a short message cannot demand a huge allocation. The
    // product cannot overflow: counts from a code byte stay below 2^26 with at most 16 bytes each,
    // and the saturated total of MultiArray comes with 1.
    if (count * minBytes > Left()) Fail("count exceeds the input");
  }

  // An integer value: its code byte, then 1 (code 7), 2 (code 8) or 4 bytes.
  int32_t IntValue() {
    uint8_t code = U8();
    if (code == 7) return U8();
    // The signed cast restores negatives: FF FF is -1, not 65,535.
    if (code == 8) return static_cast<int16_t>(U16());
    return static_cast<int32_t>(U32());
  }
  size_t Length() {
    int32_t v = IntValue();
    if (v < 0) Fail("negative length");
    return static_cast<size_t>(v);
  }

  Value StringValue() {
    // Goes through Get so that the string may be in full or a reference. A null is refused like
    // any other kind.
    Value v = Get();
    if (!v.IsString()) Fail("string expected");
    return v;
  }

  void Enter(const Value& s, size_t units) {
    // Must accept exactly the strings the Writer enters. Skipping is not an error: the string is
    // still returned, it just gets no number.
    if (units < 1 || units > kMaxStringUnits || strings_.size() >= kMaxTableStrings) return;
    if (strings_.size() >= stringSlots_) Fail("more strings than the header announces");
    strings_.push_back(s);
  }

  Value StringRef(size_t entry) {
    // A reference can name only a string that has already been read, as the table grows in message
    // order.
    if (entry >= stringSlots_ || entry >= strings_.size()) Fail("string reference beyond the table");
    return strings_[entry];
  }

  Value AsciiString(size_t count) {
    Need(count);
    std::string s;
    bool plain = true;
    // Bytes up to 0x7F are the same in UTF-8 and can be copied as one block. If a higher byte
    // occurs, each byte is treated as one UTF-16 unit, so 0xE9 stands for U+00E9 and needs two
    // bytes in UTF-8.
    for (size_t i = 0; i < count; ++i)
      if (data_[index_ + i] > 0x7F) plain = false;
    if (plain) {
      s.assign(reinterpret_cast<const char*>(data_ + index_), count);
    } else {
      s.reserve(count + 16);
      for (size_t i = 0; i < count; ++i) Utf16::AppendUnit(s, data_[index_ + i]);
    }
    index_ += count;
    Value v(std::move(s));
    Enter(v, count);
    return v;
  }

  Value UnicodeString(size_t count) {
    // The count is in UTF-16 units and each takes at least one byte. The exact size is unknown
    // until the bytes are decoded, so U8 checks every step.
    CheckCount(count, 1);
    std::u16string units;
    units.reserve(count);
    for (size_t i = 0; i < count; ++i) {
      uint8_t b0 = U8();
      if (b0 < 0x80) {
        units.push_back(b0);
      } else if (b0 < 0xE0) {
        uint8_t b1 = U8();
        units.push_back(static_cast<char16_t>(((b0 & 0x1F) << 6) | (b1 & 0x3F)));
      } else {
        uint8_t b1 = U8();
        uint8_t b2 = U8();
        units.push_back(
            static_cast<char16_t>(((b0 & 0x0F) << 12) | ((b1 & 0x3F) << 6) | (b2 & 0x3F)));
      }
    }
    // Converted only when all units are there, because the two halves of a surrogate pair arrive
    // as separate three-byte groups. E2 82 AC yields 0x20AC.
    Value v(Utf16::ToUtf8(units));
    Enter(v, count);
    return v;
  }

  class Depth {
   public:
    explicit Depth(Reader& r) : r_(r) {
      if (++r_.depth_ > kMaxDepth) r_.Fail("value nested deeper than 256 levels");
    }
    ~Depth() { --r_.depth_; }

   private:
    Reader& r_;
  };

  // Reads one item of any kind. Codes up to 31 name the kind outright, and from 32 on the top
  // three bits name it while the low five begin a count.
  Value Get() {
    const uint8_t code = U8();
    switch (code) {
      case 0: return Value();
      case 1: return Value(true);
      case 2: return Value(false);
      case 3: return Value(U8());
      case 4: return Value::Char(static_cast<char16_t>(U16()));
      case 5: return Value(static_cast<int16_t>(U16()));
      case 6: return Value(U16());
      case 7: return Value(static_cast<int32_t>(U8()));
      case 8: return Value(static_cast<int32_t>(static_cast<int16_t>(U16())));
      case 9: return Value(static_cast<int32_t>(U32()));
      case 10: return Value(static_cast<uint32_t>(U16()));
      case 11: return Value(U32());
      case 12: return Value(static_cast<int64_t>(U64()));
      case 13: return Value(U64());
      case 14: return Value(F32());
      case 15: return Value(F64());
      case 16: return Value(Date());
      case 17: {
        float f[2];
        Floats(f, 2);
        return Value(Engine::Vector2(f[0], f[1]));
      }
      case 18: {
        float f[3];
        Floats(f, 3);
        return Value(Engine::Vector3(f[0], f[1], f[2]));
      }
      case 19: {
        float f[4];
        Floats(f, 4);
        return Value(Engine::Vector4(f[0], f[1], f[2], f[3]));
      }
      case 20: return Value(FloatColor());
      case 21: return Value(Color32());
      case 22: {
        float f[4];
        Floats(f, 4);
        return Value(Engine::Rect(f[0], f[1], f[2], f[3]));
      }
      case 23: return OtherObject();
      case 24: {
        int32_t entry = IntValue();
        if (entry < 0 || static_cast<size_t>(entry) >= objects_.size())
          Fail("record reference beyond the table");
        return objects_[static_cast<size_t>(entry)];
      }
      case 25: return Record();
      case 26: return Value();
      case 27: return StringRef(U16());
      case 28:
      case 29:
      case 30:
      case 31: return StringRef((static_cast<size_t>(code & 3) << 8) | U8());
      default: break;
    }
    // Reads the count's extra bytes before the kind is looked at, so they are consumed even for
    // the unused codes that yield null.
    const size_t count = Count(code);
    switch (code & 0xE0) {
      case 0x20: return AsciiString(count);
      case 0x40: return UnicodeString(count);
      case 0x60: return Array(count);
      case 0x80: {
        Depth d(*this);
        CheckCount(count, 1);
        auto list = std::make_shared<ValueList>();
        list->reserve(count);
        for (size_t i = 0; i < count; ++i) list->push_back(Get());
        return Value(std::move(list));
      }
      case 0xC0: {
        Depth d(*this);
        CheckCount(count, 2);
        auto map = std::make_shared<ValueMap>(count);
        for (size_t i = 0; i < count; ++i) {
          // Key and value are read in separate statements, since their order in the message
          // matters and function arguments have no fixed order of evaluation.
          Value key = Get();
          if (key.IsNull()) Fail("map key is null");
          Value value = Get();
          map->Set(std::move(key), std::move(value));
        }
        return Value(std::move(map));
      }
      default: return Value();  // codes 160-191 and 224-255 are not written
    }
  }

  DateTime Date() {
    uint32_t seconds = U32();
    // The seconds are unsigned, so the result is never earlier than 1980. The kind is set to Local
    // here because the message carries only the seconds.
    return DateTime::FromUnixSeconds(kEpoch1980 + static_cast<int64_t>(seconds),
                                     DateTimeKind::Local);
  }

  Value OtherObject() {
    uint8_t sub = U8();
    if (sub == 0) {
      float f[6];
      Floats(f, 6);
      return Value(Engine::Bounds(Engine::Vector3(f[0], f[1], f[2]),
                                  Engine::Vector3(f[3], f[4], f[5])));
    }
    if (sub == 1) {
      float f[4];
      Floats(f, 4);
      return Value(Engine::Quaternion(f[0], f[1], f[2], f[3]));
    }
    return Value();
  }

  // Reads a record's two names and field count. Only types in the table are accepted and the field
  // count has to be 0, since the first field name leads to a failure. The result is an empty
  // integer array.
  Value Record() {
    Depth d(*this);
    Value module = StringValue();
    Value typeName = StringValue();
    const RecordType* type = FindRecordType(module.AsString(), typeName.AsString());
    if (!type) Fail("unknown record type " + typeName.ToStdString());
    size_t fields = Length();
    for (size_t i = 0; i < fields; ++i) {
      Value name = StringValue();
      // The typed list of integers has no fields to assign.
      Fail("record type " + typeName.ToStdString() + " has no field " + name.ToStdString());
    }
    Value instance = Value::TypedArray(std::vector<int32_t>{});
    // Entered after the fields, at the same point where the Writer assigns the number, so
    // references resolve to the same record.
    objects_.push_back(instance);
    return instance;
  }

  // An element type of an array; `first` is its first byte, already read.
  ValueElementType Type(uint8_t first, int level) {
    if (level > kMaxDepth) Fail("element type nested deeper than 256 levels");
    switch (first) {
      case 0: return ValueElementType();
      case 1: return ValueKind::Bool;
      case 3: return ValueKind::Byte;
      case 4: return ValueKind::Char;
      case 5: return ValueKind::Short;
      case 6: return ValueKind::UShort;
      // All three integer codes give the same kind, because the width belongs to each value and
      // not to the element type.
      case 7:
      case 8:
      case 9: return ValueKind::Int;
      case 10:
      case 11: return ValueKind::UInt;
      case 12: return ValueKind::Long;
      case 13: return ValueKind::ULong;
      case 14: return ValueKind::Float;
      case 15: return ValueKind::Double;
      case 16: return ValueKind::DateTime;
      case 17: return ValueKind::Vector2;
      case 18: return ValueKind::Vector3;
      case 19: return ValueKind::Vector4;
      case 20: return ValueKind::Color;
      case 21: return ValueKind::Color32;
      case 22: return ValueKind::Rect;
      case 23: {
        uint8_t sub = U8();
        if (sub == 0) return ValueKind::Bounds;
        if (sub == 1) return ValueKind::Quaternion;
        Fail("unknown element sub-type");
      }
      case 31:
      case 32: {
        Value module = StringValue();
        Value typeName = StringValue();
        if (!FindRecordType(module.AsString(), typeName.AsString()))
          Fail("unknown record type " + typeName.ToStdString());
        // Records of the typed integer list read back as integer arrays.
        return ValueElementType::ArrayOf(ValueKind::Int, 1);
      }
      case 48: return ValueKind::String;
      case 49: return ValueKind::Map;
      case 52: return ValueKind::List;
      case 56:
      case 57:
      case 58:
      case 59: {
        int rank = first - 55;
        // Subtracting 55 undoes AddType: code 57 is rank 2. The element type follows directly and
        // may be an array again, so level bounds this recursion.
        return ValueElementType::ArrayOf(Type(U8(), level + 1), rank);
      }
      case 60: return ValueKind::Queue;
      case 61: return ValueKind::Stack;
      default: Fail("unknown element type " + std::to_string(first));
    }
  }

  // An element that is itself an array can arrive as a generic array or as a typed one. The typed
  // form counts as rank 1 of its element kind, so an IntArray matches a one-dimensional array of
  // Int.
  static bool Matches(const ValueElementType& et, const Value& v) {
    if (et.kind == ValueKind::Null) return true;
    if (et.kind == ValueKind::Array) {
      const ValueElementType elem = et.element ? *et.element : ValueElementType();
      if (v.kind() == ValueKind::Array) {
        const ValueArray& a = *v.AsArray();
        return a.rank() == et.rank && a.elementType == elem;
      }
      ValueKind native = NativeElement(v.kind());
      return native != ValueKind::Null && et.rank == 1 && elem == ValueElementType(native);
    }
    return v.kind() == et.kind;
  }

  // An element read as a value for an array of element type `et`: a null becomes the zero
  // value of a plain element kind; another kind is refused.
  Value Conform(const ValueElementType& et, Value v) {
    if (v.IsNull()) return IsReferenceElement(et.kind) ? Value() : DefaultOf(et.kind);
    if (!Matches(et, v)) Fail(std::string(ValueKindName(v.kind())) + " in an array of another kind");
    return v;
  }

  template <class T, class F>
  Value RawArray(size_t count, size_t bytesEach, F read) {
    // bytesEach is the smallest size of one element. For integers that is 2, the width code and
    // one byte.
    CheckCount(count, bytesEach);
    std::vector<T> items;
    items.reserve(count);
    for (size_t i = 0; i < count; ++i) items.push_back(read());
    return Value::TypedArray(std::move(items));
  }

  Value Array(size_t count) {
    Depth d(*this);
    const uint8_t tag = U8();
    switch (tag) {
      case 0: {
        CheckCount(count, 1);
        std::vector<Value> items;
        items.reserve(count);
        for (size_t i = 0; i < count; ++i) items.push_back(Get());
        return Value(std::make_shared<ValueArray>(ValueElementType(), std::move(items)));
      }
      case 1: {
        CheckCount(count, 1);
        std::vector<bool> items(count);
        // Only 1 means true; any other byte reads as false. The range was checked above, so the
        // bytes are taken directly and index_ moves once.
        for (size_t i = 0; i < count; ++i) items[i] = data_[index_ + i] == 1;
        index_ += count;
        return Value::TypedArray(std::move(items));
      }
      case 3: {
        CheckCount(count, 1);
        std::vector<uint8_t> items(data_ + index_, data_ + index_ + count);
        index_ += count;
        return Value::TypedArray(std::move(items));
      }
      case 9: return RawArray<int32_t>(count, 2, [&] { return IntValue(); });
      case 14: return RawArray<float>(count, 4, [&] { return F32(); });
      case 17:
        return RawArray<Engine::Vector2>(count, 8, [&] {
          float f[2];
          Floats(f, 2);
          return Engine::Vector2(f[0], f[1]);
        });
      case 18:
        return RawArray<Engine::Vector3>(count, 12, [&] {
          float f[3];
          Floats(f, 3);
          return Engine::Vector3(f[0], f[1], f[2]);
        });
      case 19:
        return RawArray<Engine::Vector4>(count, 16, [&] {
          float f[4];
          Floats(f, 4);
          return Engine::Vector4(f[0], f[1], f[2], f[3]);
        });
      case 20: return RawArray<Engine::Color>(count, 4, [&] { return FloatColor(); });
      case 21: return RawArray<Engine::Color32>(count, 4, [&] { return Color32(); });
      case 48: {
        CheckCount(count, 1);
        std::vector<Value> items;
        items.reserve(count);
        for (size_t i = 0; i < count; ++i) {
          Value s = Get();
          if (!s.IsNull() && !s.IsString()) Fail("string array holds a " + std::string(ValueKindName(s.kind())));
          items.push_back(std::move(s));
        }
        return Value(std::make_shared<ValueArray>(ValueElementType(ValueKind::String),
                                                  std::move(items)));
      }
      case 33:
      case 34:
      // Tags 33 to 35 give ranks 2 to 4, and the count already read is the first length.
      case 35: return MultiArray(count, tag - 31);
      case 39:
      case 40: {
        CheckCount(count, 1);
        auto list = std::make_shared<ValueList>();
        list->reserve(count);
        for (size_t i = 0; i < count; ++i) list->push_back(Get());
        return tag == 39 ? Value::Queue(std::move(list)) : Value::Stack(std::move(list));
      }
      case 36:
      case 37:
      case 38:
      case 41:
      case 42:
      case 43:
      case 44:
      case 45:
      case 46:
      case 47: return Value();
      default: break;
    }
    // The tag was no special layout, so it is the first byte of an element type and must not be
    // read again.
    ValueElementType et = Type(tag, 0);
    CheckCount(count, 1);
    std::vector<Value> items;
    items.reserve(count);
    for (size_t i = 0; i < count; ++i) items.push_back(Conform(et, Get()));
    // Of the kinds with a typed array only Int gets this far, through tags 7 and 8, as the switch
    // has handled the others. Conform has already turned nulls into 0, so AsInt applies to every
    // item.
    if (HasNativeArray(et.kind)) {  // 32-bit integers written one value each
      std::vector<int32_t> ints;
      ints.reserve(items.size());
      for (const Value& v : items) ints.push_back(v.AsInt());
      return Value::TypedArray(std::move(ints));
    }
    return Value(std::make_shared<ValueArray>(std::move(et), std::move(items)));
  }

  Value MultiArray(size_t first, int rank) {
    // A count is below 2^26, so it fits a signed 32-bit length.
    std::vector<int32_t> lengths{static_cast<int32_t>(first)};
    for (int d = 1; d < rank; ++d) lengths.push_back(static_cast<int32_t>(Length()));
    // The product saturates; a zero length anywhere makes it 0.
    uint64_t total = 1;
    for (int32_t len : lengths) {
      uint64_t l = static_cast<uint64_t>(len);
      total = (l != 0 && total > UINT64_MAX / l) ? UINT64_MAX : total * l;
    }
    ValueElementType et = Type(U8(), 0);
    // Every item takes at least one byte, so this rejects a saturated or oversized product before
    // the reserve below.
    CheckCount(total, 1);
    auto array = std::make_shared<ValueArray>();
    array->elementType = std::move(et);
    array->lengths = std::move(lengths);
    array->items.reserve(total);
    // Uses the array's copy of the element type, because et was moved from above. Items come with
    // the last dimension's neighbours in the order the Writer stored them in the flat item list.
    for (uint64_t i = 0; i < total; ++i) array->items.push_back(Conform(array->elementType, Get()));
    return Value(std::move(array));
  }

  // Borrowed, not owned: the caller's bytes must stay valid until Run returns.
  const uint8_t* data_;
  size_t size_;
  size_t index_ = 0;
  size_t stringSlots_ = 0;
  int depth_ = 0;
  std::vector<Value> strings_;
  std::vector<Value> objects_;
};

Value BinMsg::Decode(const std::vector<uint8_t>& data) { return Decode(data.data(), data.size()); }

Value BinMsg::Decode(const uint8_t* data, size_t size) {
  // A message has six header bytes and at least one code byte. Anything shorter yields null
  // without an exception, unlike damage found later on.
  if (!data || size < 7) return Value();
  Reader r(data, size);
  return r.Run();
}
