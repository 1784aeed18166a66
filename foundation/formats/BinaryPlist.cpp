/*
 * Writes a value tree as a binary property list and reads one back, both through one Plist object
 * whose constructor picks the direction. Encoding counts and sizes the tree first, then appends
 * objects children first, then the offset table and trailer. Decoding starts at the trailer,
 * checks and loads the offset table, and from there on addresses objects by number. Callers either
 * build the whole tree at once or walk it level by level with the typed getters. Both directions
 * share the buffer, the offset list and refSize, which holds the reference width in bytes minus
 * one.
 */
#include "foundation/formats/BinaryPlist.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr int64_t kEpoch2001 = 978'307'200;  // 2001-01-01 00:00:00 UTC in Unix seconds
// Six zero bytes, one byte each for offset width and reference width, then three eight-byte
// numbers: object count, top object and table position. 6 + 2 + 24 = 32.
constexpr size_t kTrailerSize = 32;
constexpr size_t kCachedTextUnits = 256;  // shorter texts are written once
constexpr int64_t kMaxObjects = int64_t{1} << 24;  // what 3-byte references can number

// Seconds since 2001 as a date in local time; the zero date when they fall outside the
// representable years (or are not a number).
DateTime DateFrom2001(double seconds) {
  constexpr double kMaxTicks = 3'155'378'975'999'999'999.0;  // 9999-12-31 23:59:59.9999999
  double ticks = (static_cast<double>(kEpoch2001) + seconds) * DateTime::TicksPerSecond +
                 static_cast<double>(DateTime::UnixEpochTicks);
  // The test is phrased as a negated "inside the range" because comparisons with NaN are false, so
  // NaN takes this exit too. It has to come before the integer casts below, whose result is
  // undefined for values that do not fit.
  if (!(ticks >= 0.0 && ticks <= kMaxTicks)) return DateTime();
  // Whole seconds first so the fraction keeps its precision.
  double whole = std::floor(seconds);
  // Because floor rounds towards minus infinity, the fraction is not negative even before 2001:
  // -0.5 splits into whole -1 and fraction 0.5, and the sum lands half a second before the epoch.
  int64_t frac = static_cast<int64_t>(std::llround((seconds - whole) * DateTime::TicksPerSecond));
  int64_t unixTicks = (kEpoch2001 + static_cast<int64_t>(whole)) * DateTime::TicksPerSecond + frac;
  return DateTime::FromUnixTicks(unixTicks, DateTimeKind::Local);
}

// Drops the fraction towards zero (3.9 gives 3, -3.9 gives -3) and clamps what does not fit, so
// 1e10 becomes 2147483647. The tests come first because casting NaN or an out-of-range double to
// int32_t is undefined.
int32_t TruncateToInt(double d) {
  if (std::isnan(d)) return 0;
  if (d >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (d <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(d);
}

}  // namespace

// ===========================================================================
// Static entry points

std::vector<uint8_t> Plist::Encode(const Value& o) {
  Plist p(o);
  // The constructor has already done all the encoding. A member of a local is not moved implicitly
  // on return, so without std::move the whole buffer would be copied.
  return std::move(p.data);
}

Value Plist::Decode(const std::vector<uint8_t>& bytes) { return Decode(bytes.data(), bytes.size()); }

// Input no longer than the trailer cannot hold an object and gives null, not an exception; longer
// malformed input throws from the constructor or from Decode. The bytes are copied into the Plist,
// so the caller's buffer is needed only during the call.
Value Plist::Decode(const uint8_t* bytes, size_t size) {
  if (!bytes || size <= kTrailerSize) return Value();
  Plist p(std::vector<uint8_t>(bytes, bytes + size));
  return p.Decode();
}

// ===========================================================================
// Encoding

Plist::Plist(const Value& o) {
  // An upper bound on the objects written: it includes nulls, which containers skip, and repeated
  // texts, which are shared later. The reference width has to be settled before the first
  // container is written, so it rests on this bound; 300 counted objects give two-byte references
  // even if fewer than 256 end up in the file.
  int64_t n = ObjectCount(o, 0);
  if (n >= kMaxObjects) throw EncodeError("Plist: more objects than 3-byte references can number");
  refSize = n < 256 ? 0 : n < 65536 ? 1 : 2;
  // Only a starting size. GetOffset enlarges the buffer when an object needs more, and the last
  // resize cuts it back to the bytes used.
  data.resize(static_cast<size_t>(stringsSize + n * 6 + 64));
  offsets.reserve(static_cast<size_t>(n));
  usedStrings.reserve(static_cast<size_t>(stringCount));
  index = 0;
  std::memcpy(data.data(), "bplist00", 8);
  index = 8;
  rootObjectOffset = AddValue(o, 0);

  // Objects end here, so each recorded offset is below this position and its width suffices for
  // the table. For a list holding just "a": the text takes bytes 8-9, the list 10-11, the table
  // starts at 12 with the one-byte entries 8 and 10, and the trailer brings the total to 46 bytes.
  const size_t table = index;
  const size_t offsetSize = table < 256 ? 1 : table <= 65535 ? 2 : table <= 16777215 ? 3 : 4;
  const size_t need = offsets.size() * offsetSize + kTrailerSize;
  if (index + need > data.size()) data.resize(index + need);
  for (int64_t off : offsets)
    for (size_t i = offsetSize; i-- > 0;) Byte(static_cast<uint8_t>(off >> (8 * i)));
  for (int i = 0; i < 6; ++i) Byte(0);
  Byte(static_cast<uint8_t>(offsetSize));
  // The trailer wants the true width, while refSize is one less; InitDecoder subtracts the one
  // again.
  Byte(static_cast<uint8_t>(refSize + 1));
  auto eight = [&](uint64_t v) {
    for (int i = 7; i >= 0; --i) Byte(static_cast<uint8_t>(v >> (8 * i)));
  };
  eight(offsets.size());
  eight(static_cast<uint64_t>(rootObjectOffset));
  eight(table);
  data.resize(index);
}

// Returns how many objects a value may need and, as a side effect, adds to stringsSize and
// stringCount for the buffer and the text table. It also refuses cycles, which AddValue relies on,
// as that walk has no check of its own. Kinds that cannot be written count as one here and are
// refused by AddValue.
int64_t Plist::ObjectCount(const Value& o, int depth) {
  switch (o.kind()) {
    case ValueKind::Map:
    case ValueKind::List: {
      if (depth >= kMaxDepth) throw EncodeError("Plist: value nested deeper than 256 levels");
      const void* id = o.Identity();
      // A container met again is written again: count it again without walking it again.
      auto seen = countedContainers.find(id);
      // Keeps counting quick when containers are shared. A list holding the same two-text list
      // twice counts 1 + 3 + 3 = 7: the second 3 comes from this record, together with its share
      // of the string totals.
      if (seen != countedContainers.end()) {
        stringsSize += seen->second.stringsSize;
        stringCount += seen->second.stringCount;
        return seen->second.objects;
      }
      // The stack holds just the containers on the path from the root, so a container shared by
      // two siblings passes while one found inside itself is refused.
      if (std::find(encoding.begin(), encoding.end(), id) != encoding.end())
        throw EncodeError("Plist: value contains itself");
      encoding.push_back(id);
      const int64_t sizeBefore = stringsSize;
      const int32_t countBefore = stringCount;
      int64_t n = 1;
      // Checked at each addition so that nested sharing, which can double the total per level,
      // stops here before AddValue would have to write out the expansion.
      auto add = [&](int64_t more) {
        n += more;
        if (n >= kMaxObjects)
          throw EncodeError("Plist: more objects than 3-byte references can number");
      };
      if (o.IsMap()) {
        const ValueMap& map = *o.AsMap();
        add(static_cast<int64_t>(map.size()));
        stringsSize += 4 * static_cast<int64_t>(map.size());
        for (const auto& [key, value] : map) {
          if (key.IsString()) {
            stringsSize += static_cast<int64_t>(key.AsString().size());
            ++stringCount;
          }
          add(ObjectCount(value, depth + 1));
        }
      } else {
        const ValueList& list = *o.AsList();
        stringsSize += 2 * static_cast<int64_t>(list.size());
        for (const Value& item : list) add(ObjectCount(item, depth + 1));
      }
      encoding.pop_back();
      // Stores differences, not running totals, so that a later meeting adds just this container's
      // own part. The entry is made after the children are done; until then a repeat meeting is a
      // cycle and must reach the check above.
      countedContainers.emplace(id, Counted{n, stringsSize - sizeBefore, stringCount - countBefore});
      return n;
    }
    case ValueKind::String:
      // UTF-8 bytes bound the UTF-16 bytes needed from above only up to a factor of two.
      stringsSize += 2 * static_cast<int64_t>(o.AsString().size());
      ++stringCount;
      return 1;
    case ValueKind::Bytes:
      stringsSize += static_cast<int64_t>(o.AsBytes()->size());
      return 1;
    default:
      return 1;
  }
}

// Starts a new object at the current write position: makes room for `length` bytes, records the
// position and returns the object's number. Callers pass an upper bound, where 6 covers a marker
// plus the longest count, a 0x12 byte and four more. Growth at least doubles the buffer, so
// repeated enlargement stays cheap.
int32_t Plist::GetOffset(size_t length) {
  if (index + length > data.size()) data.resize(std::max(data.size() * 2, index + length));
  offsets.push_back(static_cast<int64_t>(index));
  return offset++;
}

// Big-endian in refSize + 1 bytes: with refSize 1, object 300 is written as 01 2C.
void Plist::AddRef(int32_t ref) {
  for (int i = refSize; i >= 0; --i) Byte(static_cast<uint8_t>(ref >> (8 * i)));
}

// Picks the shortest of one, two or four bytes, with the low marker digit as the power of two: 200
// is 10 C8, 300 is 11 01 2C. A negative int arrives as a large unsigned number and takes four
// bytes, so -1 is 12 FF FF FF FF, which GetInt turns back into -1.
void Plist::AddIntBytes(uint32_t u) {
  if (u < 256) {
    Byte(0x10);
    Byte(static_cast<uint8_t>(u));
  } else if (u <= 65535) {
    Byte(0x11);
    Byte(static_cast<uint8_t>(u >> 8));
    Byte(static_cast<uint8_t>(u));
  } else {
    Byte(0x12);
    for (int i = 3; i >= 0; --i) Byte(static_cast<uint8_t>(u >> (8 * i)));
  }
}

// The short form puts the count in the marker's low four bits, where 15 is reserved to announce
// the long form. Callers must therefore ask for the long form from 15 upwards; 300 ASCII
// characters start with 5F 11 01 2C.
void Plist::AddCount(uint8_t marker, size_t count, bool longForm) {
  if (!longForm) {
    Byte(static_cast<uint8_t>(marker | count));
    return;
  }
  Byte(static_cast<uint8_t>(marker | 0x0F));
  AddIntBytes(static_cast<uint32_t>(count));
}

// Writes the value, and for a container its contents first, and returns the object number by which
// a parent or the trailer refers to it.
int32_t Plist::AddValue(const Value& o, int depth) {
  switch (o.kind()) {
    case ValueKind::Null: return AddNull();
    case ValueKind::Map: return AddDict(o, depth);
    case ValueKind::List: return AddArray(o, depth);
    case ValueKind::String: return AddString(o.AsString());
    case ValueKind::Int: return AddInt(o.AsInt());
    case ValueKind::Double: return AddNumber(o.AsDouble());
    case ValueKind::Float: return AddNumber(o.AsFloat());
    case ValueKind::Bytes: return AddData(*o.AsBytes());
    case ValueKind::DateTime: return AddDate(o.AsDateTime());
    case ValueKind::Bool: return AddBool(o.AsBool());
    default: throw EncodeError("Not found type for: " + o.ToString());
  }
}

// Reached only when the root itself is null, since dictionaries and arrays leave null entries out.
int32_t Plist::AddNull() {
  int32_t n = GetOffset(1);
  Byte(0x00);
  return n;
}

int32_t Plist::AddBool(bool b) {
  int32_t n = GetOffset(1);
  Byte(b ? 0x09 : 0x08);
  return n;
}

int32_t Plist::AddDict(const Value& o, int depth) {
  const ValueMap& map = *o.AsMap();
  std::vector<int32_t> keys, values;
  keys.reserve(map.size());
  values.reserve(map.size());
  for (const auto& [key, value] : map) {
    // Entries with a null value are dropped together with their key, before the key's kind is
    // tested, so a key that is not a text raises no error here.
    if (value.IsNull()) continue;
    if (!key.IsString()) throw EncodeError("Plist: dictionary key is not a text: " + key.ToString());
    keys.push_back(AddString(key.AsString()));
    values.push_back(AddValue(value, depth + 1));
  }
  const size_t refBytes = static_cast<size_t>(refSize) + 1;
  // Must come after the loop: the children append their own bytes, and the dictionary's marker and
  // references have to stay contiguous behind them.
  int32_t n = GetOffset(6 + 2 * keys.size() * refBytes);
  // The form follows the map's size, nulls included, which is never below the number of keys, so a
  // short count cannot reach 15. With 16 entries of which 3 are null the result is DF 10 0D, a
  // long form for 13 that GetCount reads equally well.
  AddCount(0xD0, keys.size(), map.size() >= 15);
  for (int32_t k : keys) AddRef(k);
  for (int32_t v : values) AddRef(v);
  return n;
}

int32_t Plist::AddArray(const Value& o, int depth) {
  const ValueList& list = *o.AsList();
  std::vector<int32_t> items;
  items.reserve(list.size());
  for (const Value& item : list)
    if (!item.IsNull()) items.push_back(AddValue(item, depth + 1));
  const size_t refBytes = static_cast<size_t>(refSize) + 1;
  int32_t n = GetOffset(6 + items.size() * refBytes);
  AddCount(0xA0, items.size(), items.size() >= 15);
  for (int32_t r : items) AddRef(r);
  return n;
}

// Pure ASCII is stored one byte per character, other text as big-endian UTF-16 with the count in
// units, so "é" becomes 61 00 E9. Keys and values share the usedStrings table, so a key equal to
// an earlier short text reuses that object's number.
int32_t Plist::AddString(std::string_view s) {
  const bool ascii = Utf16::IsAscii(s);
  std::u16string units;
  if (!ascii) units = Utf16::FromUtf8(s);
  const size_t count = ascii ? s.size() : units.size();
  const bool cached = count < kCachedTextUnits;
  if (cached) {
    auto it = usedStrings.find(std::string(s));
    if (it != usedStrings.end()) return it->second;
  }
  int32_t n = GetOffset(6 + (ascii ? count : 2 * count));
  if (ascii) {
    AddCount(0x50, count, count >= 15);
    // An empty view may hold a null pointer, which memcpy must not be given even for zero bytes.
    if (count) std::memcpy(&data[index], s.data(), count);
    index += count;
  } else {
    AddCount(0x60, count, count >= 15);
    for (char16_t c : units) {
      Byte(static_cast<uint8_t>(c >> 8));
      Byte(static_cast<uint8_t>(c));
    }
  }
  if (cached) usedStrings.emplace(std::string(s), n);
  return n;
}

int32_t Plist::AddInt(int32_t v) {
  int32_t n = GetOffset(5);
  AddIntBytes(static_cast<uint32_t>(v));
  return n;
}

// Floats arrive widened to double, so reals are written in eight bytes: marker 0x23, whose 3 means
// 2^3 bytes, then the IEEE bits with the high byte first.
int32_t Plist::AddNumber(double v) {
  int32_t n = GetOffset(9);
  uint64_t u;
  std::memcpy(&u, &v, 8);
  Byte(0x23);
  for (int i = 7; i >= 0; --i) Byte(static_cast<uint8_t>(u >> (8 * i)));
  return n;
}

int32_t Plist::AddData(const std::vector<uint8_t>& bytes) {
  int32_t n = GetOffset(6 + bytes.size());
  AddCount(0x40, bytes.size(), bytes.size() >= 15);
  if (!bytes.empty()) std::memcpy(&data[index], bytes.data(), bytes.size());
  index += bytes.size();
  return n;
}

int32_t Plist::AddDate(const DateTime& d) {
  int64_t ticks = d.UnixTicks() - kEpoch2001 * DateTime::TicksPerSecond;
  int64_t seconds = ticks / DateTime::TicksPerSecond;
  // Integer division rounds towards zero, so half a second before 2001 would give 0; the negative
  // remainder turns it into -1. Fractions of a second are not kept.
  if (ticks % DateTime::TicksPerSecond < 0) --seconds;  // rounded down, also before 2001
  int32_t n = GetOffset(9);
  double v = static_cast<double>(seconds);
  uint64_t u;
  std::memcpy(&u, &v, 8);
  Byte(0x33);
  for (int i = 7; i >= 0; --i) Byte(static_cast<uint8_t>(u >> (8 * i)));
  return n;
}

// ===========================================================================
// Decoding

Plist::Plist(std::vector<uint8_t> bytes) : data(std::move(bytes)) { InitDecoder(); }

// Compares by subtraction, after making sure that pos is inside, because pos + bytes could wrap
// around for huge lengths and pass.
void Plist::Need(size_t pos, size_t bytes) const {
  if (pos > data.size() || bytes > data.size() - pos)
    throw DecodeError("Plist: read outside the data at byte " + std::to_string(pos));
}

uint64_t Plist::ReadBigEndian(size_t pos, size_t bytes) const {
  Need(pos, bytes);
  uint64_t v = 0;
  for (size_t i = 0; i < bytes; ++i) v = (v << 8) | data[pos + i];
  return v;
}

// Checks the trailer and loads the offset table before any object is read. The three trailing
// numbers are eight bytes wide and their low four bytes are used, hence t + 12 for the field that
// begins at t + 8.
void Plist::InitDecoder() {
  if (data.size() <= kTrailerSize) throw DecodeError("Plist: data too short for a trailer");
  const size_t t = data.size() - kTrailerSize;
  offsetBytes = data[t + 6];
  const size_t refBytes = data[t + 7];
  const uint64_t count = ReadBigEndian(t + 12, 4);
  const uint64_t top = ReadBigEndian(t + 20, 4);
  const uint64_t table = ReadBigEndian(t + 28, 4);
  if (offsetBytes < 1 || offsetBytes > 8) throw DecodeError("Plist: bad offset size");
  if (refBytes < 1 || refBytes > 4) throw DecodeError("Plist: bad reference size");
  if (count == 0 || count > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
    throw DecodeError("Plist: bad object count");
  // Dividing the space instead of multiplying the count avoids overflow. It also ties the count to
  // the input's size before the vectors below are allocated.
  if (table > t || count > (t - table) / offsetBytes)
    throw DecodeError("Plist: offset table outside the data");
  if (top >= count) throw DecodeError("Plist: top object outside the offset table");
  refSize = static_cast<int32_t>(refBytes) - 1;
  rootObjectOffset = static_cast<int32_t>(top);
  objectCount = static_cast<size_t>(count);
  offsets.resize(objectCount);
  for (size_t i = 0; i < objectCount; ++i) {
    uint64_t off = ReadBigEndian(table + i * offsetBytes, offsetBytes);
    // Each offset must lie before the trailer, which guarantees a marker byte there; MarkerOf
    // depends on this and reads without a check of its own.
    if (off >= t) throw DecodeError("Plist: object offset outside the data");
    offsets[i] = static_cast<int64_t>(off);
  }
  open.assign(objectCount, 0);
}

size_t Plist::ObjectAt(int32_t i) const {
  if (i < 0 || static_cast<size_t>(i) >= objectCount)
    throw DecodeError("Plist: object number " + std::to_string(i) + " outside the offset table");
  return static_cast<size_t>(offsets[static_cast<size_t>(i)]);
}

uint8_t Plist::MarkerOf(int32_t i) const { return data[ObjectAt(i)]; }

// Reads the count from the marker at pos and leaves pos on the first byte of the contents. D3
// gives 3 and moves one byte; 5F 11 01 2C gives 300 and moves four.
size_t Plist::GetCount(size_t& pos) const {
  Need(pos, 1);
  size_t count = data[pos] & 0x0F;
  ++pos;
  if (count != 0x0F) return count;
  Need(pos, 1);
  uint8_t marker = data[pos];
  if ((marker & 0xF0) != 0x10) throw DecodeError("Plist: count is not an integer");
  const size_t bytes = size_t{1} << (marker & 0x0F);
  const uint32_t v = Low32(pos + 1, bytes);
  pos += 1 + bytes;
  if (static_cast<int32_t>(v) < 0) throw DecodeError("Plist: negative count");
  return v;
}

// Checks the full width even though at most four bytes are used. Shorter integers are not
// sign-extended: a single FF gives 255.
uint32_t Plist::Low32(size_t pos, size_t bytes) const {
  Need(pos, bytes);
  // Big-endian: the low 32 bits are the last four bytes.
  size_t take = std::min<size_t>(bytes, 4);
  return static_cast<uint32_t>(ReadBigEndian(pos + bytes - take, take));
}

int32_t Plist::ReadRef(size_t pos) const {
  uint64_t r = ReadBigEndian(pos, static_cast<size_t>(refSize) + 1);
  if (r >= objectCount) throw DecodeError("Plist: reference outside the offset table");
  return static_cast<int32_t>(r);
}

Value Plist::Decode() { return GetValue(rootObjectOffset); }

// Each call starts with a fresh budget, so earlier reads from the same Plist do not count against
// it.
Value Plist::GetValue(int32_t i) {
  budget = Budget();
  return Get(i, 0);
}

int64_t Plist::Budget() const {
  // A file whose containers are not shared expands to at most one value per reference byte;
  // sharing that would expand far beyond the input is refused.
  return 4 * static_cast<int64_t>(data.size()) + 1024;
}

// Cycles are caught by the open flags; this catches sharing without a cycle. Thirty nested lists
// that each name the next one twice are tiny in the file but would expand to about a billion
// values. An input of 1000 bytes may spend 5024.
void Plist::Spend(size_t cost) {
  budget -= static_cast<int64_t>(cost);
  if (budget < 0) throw DecodeError("Plist: shared objects expand far beyond the input");
}

// Builds the value of object i with everything below it. Each visit costs one unit, and binary
// data also costs its length because every reference to it makes a new copy.
Value Plist::Get(int32_t i, int depth) {
  Spend(1);
  const uint8_t marker = MarkerOf(i);
  switch (marker >> 4) {
    case 0x0:
      if (marker == 0x00) return Value();
      return Value(marker == 0x09);
    case 0x1: return Value(GetInt(i));
    case 0x2: return Value(GetNumber(i));
    case 0x3: return Value(GetDate(i));
    case 0x4: {
      BytesPtr bytes = GetData(i);
      Spend(bytes->size());
      return Value(std::move(bytes));
    }
    case 0x5:
    case 0x6: return StringValue(i);
    case 0xA:
    case 0xD: return ContainerValue(i, depth);
    default: return Value();  // unique ids, sets and reserved kinds
  }
}

Value Plist::ContainerValue(int32_t i, int depth) {
  const uint8_t kind = MarkerOf(i) >> 4;
  if (kind != 0xA && kind != 0xD) return Value();
  if (depth >= kMaxDepth) throw DecodeError("Plist: containers nested deeper than 256 levels");
  if (open[static_cast<size_t>(i)]) throw DecodeError("Plist: container contains itself");
  // The flag marks containers being built right now. Clearing it in the destructor covers
  // exceptions too, and lets a sibling refer to the same container again, which then yields a
  // second, separate value.
  struct Open {
    uint8_t& flag;
    explicit Open(uint8_t& f) : flag(f) { flag = 1; }
    ~Open() { flag = 0; }
  } guard(open[static_cast<size_t>(i)]);

  size_t pos = ObjectAt(i);
  const size_t count = GetCount(pos);
  const size_t refBytes = static_cast<size_t>(refSize) + 1;
  const size_t refs = kind == 0xD ? 2 * count : count;
  // Comes before any allocation sized by the count, so a false count cannot reserve more than the
  // input could fill. GetCount leaves pos inside the data or at its end, so the subtraction cannot
  // wrap.
  if (refs > (data.size() - pos) / refBytes)
    throw DecodeError("Plist: container references outside the data");
  if (kind == 0xA) {
    auto list = std::make_shared<ValueList>();
    list->reserve(count);
    for (size_t k = 0; k < count; ++k) list->push_back(Get(ReadRef(pos + k * refBytes), depth + 1));
    return Value(std::move(list));
  }
  auto map = std::make_shared<ValueMap>(count);
  for (size_t k = 0; k < count; ++k) {
    Value key = StringValue(ReadRef(pos + k * refBytes));
    if (!key.IsString()) throw DecodeError("Plist: dictionary key is not a text");
    // All key references come first, then all values in the same order. With three entries and
    // one-byte references, the second key is at pos + 1 and its value at pos + 4.
    Value value = Get(ReadRef(pos + (count + k) * refBytes), depth + 1);
    map->Set(std::move(key), std::move(value));
  }
  return Value(std::move(map));
}

Value Plist::GetHashtable(int32_t off) {
  int32_t i = Top(off);
  if ((MarkerOf(i) >> 4) != 0xD) return Value();
  budget = Budget();
  return ContainerValue(i, 0);
}

Value Plist::GetArrayList(int32_t i) {
  if ((MarkerOf(i) >> 4) != 0xA) return Value();
  budget = Budget();
  return ContainerValue(i, 0);
}

// Reads a single level: the keys as text, the values still as object numbers to hand to the other
// getters. No value means the object is not a dictionary, while an empty dictionary gives an empty
// vector. Nothing here detects cycles, so a caller who descends on its own has to limit the depth.
std::optional<std::vector<Plist::KeyValue>> Plist::GetDict(int32_t off) {
  int32_t i = Top(off);
  if ((MarkerOf(i) >> 4) != 0xD) return std::nullopt;
  size_t pos = ObjectAt(i);
  const size_t count = GetCount(pos);
  const size_t refBytes = static_cast<size_t>(refSize) + 1;
  if (count > (data.size() - pos) / (2 * refBytes))
    throw DecodeError("Plist: dictionary references outside the data");
  std::vector<KeyValue> pairs;
  pairs.reserve(count);
  for (size_t k = 0; k < count; ++k) {
    Value key = StringValue(ReadRef(pos + k * refBytes));
    if (!key.IsString()) throw DecodeError("Plist: dictionary key is not a text");
    pairs.push_back(KeyValue{key.ToStdString(), ReadRef(pos + (count + k) * refBytes)});
  }
  return pairs;
}

// Like GetDict, returns object numbers without decoding the items, and no value when the object is
// not an array.
std::optional<std::vector<int32_t>> Plist::GetArray(int32_t off) {
  int32_t i = Top(off);
  if ((MarkerOf(i) >> 4) != 0xA) return std::nullopt;
  size_t pos = ObjectAt(i);
  const size_t count = GetCount(pos);
  const size_t refBytes = static_cast<size_t>(refSize) + 1;
  if (count > (data.size() - pos) / refBytes)
    throw DecodeError("Plist: array references outside the data");
  std::vector<int32_t> refs;
  refs.reserve(count);
  for (size_t k = 0; k < count; ++k) refs.push_back(ReadRef(pos + k * refBytes));
  return refs;
}

Value Plist::StringValue(int32_t i) {
  const uint8_t marker = MarkerOf(i);
  const uint8_t kind = marker >> 4;
  if (kind < 0x4 || kind > 0x6) return Value();
  auto it = strings.find(i);
  if (it != strings.end()) return it->second;
  size_t pos = ObjectAt(i);
  const size_t count = GetCount(pos);
  Value v;
  if (kind == 0x5) {
    Need(pos, count);
    std::string s(reinterpret_cast<const char*>(&data[pos]), count);
    // Bytes above 127 are not ASCII and would be invalid UTF-8 on their own, so each becomes a
    // question mark and the length stays the same.
    for (char& c : s)
      if (static_cast<uint8_t>(c) > 127) c = '?';
    v = Value(std::move(s));
  } else {
    // Bounds the count before it is doubled and before the unit buffer is allocated; the Need call
    // then checks the exact place.
    if (count > data.size() / 2) throw DecodeError("Plist: text length outside the data");
    Need(pos, 2 * count);
    std::u16string units(count, u'\0');
    for (size_t k = 0; k < count; ++k)
      units[k] = static_cast<char16_t>((data[pos + 2 * k] << 8) | data[pos + 2 * k + 1]);
    v = Value(Utf16::ToUtf8(units));
  }
  // Every text is kept: strings share their storage, so a text referenced many times costs
  // one copy.
  strings.emplace(i, v);
  return v;
}

std::optional<std::string> Plist::GetString(int32_t i) {
  Value v = StringValue(i);
  if (!v.IsString()) return std::nullopt;
  return v.ToStdString();
}

// Accepts reals as well, truncated and clamped; other kinds give 0. Integers wider than four bytes
// keep their low 32 bits, so 4294967301 reads as 5.
int32_t Plist::GetInt(int32_t i) {
  const uint8_t marker = MarkerOf(i);
  if ((marker >> 4) == 0x2) return TruncateToInt(GetNumber(i));
  if ((marker >> 4) != 0x1) return 0;
  const size_t bytes = size_t{1} << (marker & 0x0F);
  return static_cast<int32_t>(Low32(ObjectAt(i) + 1, bytes));
}

// Integers pass through GetInt and so have its 32-bit range. The two methods call each other only
// for the other's kind, so the calls end after one step.
double Plist::GetNumber(int32_t i) {
  const uint8_t marker = MarkerOf(i);
  if ((marker >> 4) == 0x1) return GetInt(i);
  if ((marker >> 4) != 0x2) return 0.0;
  const size_t pos = ObjectAt(i) + 1;
  const size_t bytes = size_t{1} << (marker & 0x0F);
  if (bytes == 4) {
    uint32_t u = static_cast<uint32_t>(ReadBigEndian(pos, 4));
    float f;
    std::memcpy(&f, &u, 4);
    return f;
  }
  if (bytes == 8) {
    uint64_t u = ReadBigEndian(pos, 8);
    double d;
    std::memcpy(&d, &u, 8);
    return d;
  }
  return 0.0;  // no real of that size
}

// True just for the marker 0x09; an integer 1 counts as false.
bool Plist::GetBool(int32_t i) { return MarkerOf(i) == 0x09; }

DateTime Plist::GetDate(int32_t i) {
  if (MarkerOf(i) != 0x33) return DateTime();
  uint64_t u = ReadBigEndian(ObjectAt(i) + 1, 8);
  double seconds;
  std::memcpy(&seconds, &u, 8);
  return DateFrom2001(seconds);
}

// Returns a copy that outlives the Plist. Null means another kind of object, while empty data
// gives an empty vector.
BytesPtr Plist::GetData(int32_t i) {
  if ((MarkerOf(i) >> 4) != 0x4) return nullptr;
  size_t pos = ObjectAt(i);
  const size_t count = GetCount(pos);
  Need(pos, count);
  return std::make_shared<std::vector<uint8_t>>(data.begin() + static_cast<std::ptrdiff_t>(pos),
                                                data.begin() + static_cast<std::ptrdiff_t>(pos + count));
}

// ---------------------------------------------------------------------------
// Look-ups in a key array

namespace {
// A linear search that returns the first of several equal keys. The pointer refers into the
// caller's vector and is valid only as long as that vector is unchanged.
const Plist::KeyValue* FindKey(const std::string& key, const std::vector<Plist::KeyValue>& dict) {
  for (const auto& kv : dict)
    if (kv.Key == key) return &kv;
  return nullptr;
}
}  // namespace

// The pairs must come from this same Plist, as their values are its object numbers. A missing key
// and a value of another kind both give no value, so the result does not tell them apart.
std::optional<std::vector<Plist::KeyValue>> Plist::GetDict(const std::string& key,
                                                           const std::vector<KeyValue>& dict) {
  const KeyValue* kv = FindKey(key, dict);
  return kv ? GetDict(kv->Value) : std::nullopt;
}

std::optional<std::vector<int32_t>> Plist::GetArray(const std::string& key,
                                                    const std::vector<KeyValue>& dict) {
  const KeyValue* kv = FindKey(key, dict);
  return kv ? GetArray(kv->Value) : std::nullopt;
}

std::optional<std::string> Plist::GetString(const std::string& key,
                                            const std::vector<KeyValue>& dict) {
  const KeyValue* kv = FindKey(key, dict);
  return kv ? GetString(kv->Value) : std::nullopt;
}

// A missing key gives 0, the same as a stored zero; callers that need the difference must look
// through the pairs themselves.
int32_t Plist::GetInt(const std::string& key, const std::vector<KeyValue>& dict) {
  const KeyValue* kv = FindKey(key, dict);
  return kv ? GetInt(kv->Value) : 0;
}

double Plist::GetNumber(const std::string& key, const std::vector<KeyValue>& dict) {
  const KeyValue* kv = FindKey(key, dict);
  return kv ? GetNumber(kv->Value) : 0.0;
}

bool Plist::GetBool(const std::string& key, const std::vector<KeyValue>& dict) {
  const KeyValue* kv = FindKey(key, dict);
  return kv ? GetBool(kv->Value) : false;
}

// A missing key gives the zero date, as do objects that are not dates and dates out of range.
DateTime Plist::GetDate(const std::string& key, const std::vector<KeyValue>& dict) {
  const KeyValue* kv = FindKey(key, dict);
  return kv ? GetDate(kv->Value) : DateTime();
}

BytesPtr Plist::GetData(const std::string& key, const std::vector<KeyValue>& dict) {
  const KeyValue* kv = FindKey(key, dict);
  return kv ? GetData(kv->Value) : nullptr;
}
