/*
 * Turns Value trees into CBOR bytes and back, with one recursive pass each way. Encoding writes at
 * `index` into a buffer that grows on demand and is cut to length at the end; decoding moves the
 * same `index` through the caller's bytes. Both sides keep a ring of recent short ASCII strings,
 * and back-references resolve because both enter the same strings in the same order. A codec
 * object serves one call, so the ring and the list of open containers start empty.
 */
#include "foundation/formats/Cbor.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// The encoder and the decoder test the same two bounds before entering a string. If one side used
// others, the rings would drift apart and later distances would name the wrong strings.
constexpr size_t kMinRingUnits = 2;
constexpr size_t kMaxRingUnits = 63;

bool IsSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDFFF; }
bool IsHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Well-formed UTF-8 of a string: surrogate pairs as one four-byte sequence, a lone
// surrogate as U+FFFD (text strings must be valid UTF-8).
std::string ToWellFormedUtf8(std::string_view s) {
  std::u16string units = Utf16::FromUtf8(s);
  std::string out;
  out.reserve(s.size() + 8);
  for (size_t i = 0; i < units.size(); ++i) {
    char16_t c = units[i];
    if (IsHigh(c) && i + 1 < units.size() && IsLow(units[i + 1])) {
      // Each half carries ten bits above a base of 0x10000: D83D DE00 gives 0x10000 + (0x3D << 10)
      // + 0x200 = 0x1F600. The extra ++i then skips the low half, which would otherwise come out
      // again as U+FFFD.
      char32_t cp = 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      Utf16::AppendCodePoint(out, cp);
      ++i;
    } else if (IsSurrogate(c)) {
      Utf16::AppendCodePoint(out, 0xFFFD);
    } else {
      Utf16::AppendCodePoint(out, c);
    }
  }
  return out;
}

// Strict UTF-8 decoding: every maximal ill-formed subpart (surrogate code points included)
// becomes one U+FFFD.
std::string FromStrictUtf8(const uint8_t* p, size_t n) {
  std::string out;
  out.reserve(n);
  size_t i = 0;
  while (i < n) {
    uint8_t b0 = p[i];
    if (b0 < 0x80) {
      out.push_back(static_cast<char>(b0));
      ++i;
      continue;
    }
    size_t len;
    // Range of the second byte, narrowed below for four lead bytes: E0 and F0 would otherwise
    // allow overlong forms, ED surrogates, and F4 code points above 10FFFF.
    uint8_t lo = 0x80, hi = 0xBF;
    if (b0 >= 0xC2 && b0 <= 0xDF) {
      len = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
      len = 3;
      if (b0 == 0xE0) lo = 0xA0;
      if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
      len = 4;
      if (b0 == 0xF0) lo = 0x90;
      if (b0 == 0xF4) hi = 0x8F;
    } else {
      Utf16::AppendCodePoint(out, 0xFFFD);
      ++i;
      continue;
    }
    // Counts the bytes that fit the sequence, so a failure replaces just those and the offending
    // byte is read afresh: E2 82 41 gives one U+FFFD and then 'A'. Since j starts at 1, the outer
    // loop always moves forward.
    size_t j = 1;
    for (; j < len; ++j) {
      if (i + j >= n) break;
      uint8_t b = p[i + j];
      if (j == 1 ? (b < lo || b > hi) : (b < 0x80 || b > 0xBF)) break;
    }
    if (j == len) {
      out.append(reinterpret_cast<const char*>(p + i), len);
      i += len;
    } else {
      Utf16::AppendCodePoint(out, 0xFFFD);
      i += j;
    }
  }
  return out;
}

// Exponent 0 has no implicit leading bit, so 0x0001 is 2^-24. Exponents 1 to 30 add 1024 to the
// mantissa: 0xC000, with exponent 16 and mantissa 0, is -(1024 * 2^-9) = -2.
float HalfToFloat(uint16_t h) {
  int exponent = (h >> 10) & 0x1F;
  int mantissa = h & 0x3FF;
  float value;
  if (exponent == 0)
    value = std::ldexp(static_cast<float>(mantissa), -24);
  else if (exponent != 31)
    value = std::ldexp(static_cast<float>(mantissa + 1024), exponent - 25);
  else
    value = mantissa == 0 ? std::numeric_limits<float>::infinity()
                          : std::numeric_limits<float>::quiet_NaN();
  return (h & 0x8000) ? -value : value;
}

}  // namespace

CBOR::DecodeError::DecodeError(const std::string& what, size_t offset)
    : std::runtime_error("CBOR: " + what + " at byte " + std::to_string(offset)),
      offset_(offset) {}

// ===========================================================================
// Encoding

std::vector<uint8_t> CBOR::Encode(const Value& o, bool stringReferences) {
  CBOR c;
  c.stringReferences = stringReferences;
  return c.EncodeValue(o);
}

std::vector<uint8_t> CBOR::EncodeValue(const Value& o) {
  data.resize(kInitialSize);
  index = 0;
  Add(o, 0);
  data.resize(index);
  return std::move(data);
}

void CBOR::IncreaseDataSize(size_t requiredBytes) {
  data.resize(std::max(data.size() * 2, index + requiredBytes));
}

// Nine bytes are the longest head: one initial byte and eight of argument. `b` must have its low
// five bits clear, as they receive the argument or its size code: 0x40 with 300 gives 59 01 2C.
void CBOR::Add(uint8_t b, uint64_t r) {
  Ensure(9);
  if (r <= 23) {
    data[index++] = static_cast<uint8_t>(b | r);
    return;
  }
  int bytes;
  if (r <= 0xFF) {
    data[index++] = b | 24;
    bytes = 1;
  } else if (r <= 0xFFFF) {
    data[index++] = b | 25;
    bytes = 2;
  } else if (r <= 0xFFFFFFFFull) {
    data[index++] = b | 26;
    bytes = 4;
  } else {
    data[index++] = b | 27;
    bytes = 8;
  }
  for (int i = bytes - 1; i >= 0; --i) data[index++] = static_cast<uint8_t>(r >> (8 * i));
}

void CBOR::Add(float v) {
  Ensure(5);
  uint32_t u;
  std::memcpy(&u, &v, 4);
  data[index++] = 0xFA;
  for (int i = 3; i >= 0; --i) data[index++] = static_cast<uint8_t>(u >> (8 * i));
}

void CBOR::Add(std::string_view s) {
  const bool ascii = Utf16::IsAscii(s);
  // Only ASCII strings ever enter the ring, so only they can be found in it.
  if (ascii && s.size() >= kMinRingUnits && s.size() <= kMaxRingUnits) {
    // A distance has to fit one byte, so the search covers the 255 newest entries, nearest first,
    // which favours the short form.
    for (uint32_t d = 1; d <= 255; ++d) {
      const Value& slot = stringRef[(stringRefIndex - static_cast<int32_t>(d)) & 0xFF];
      // Slots fill in order, so a null one means nothing older exists. With stringReferences off
      // nothing is entered, and the search ends here at once.
      if (slot.IsNull()) break;
      if (slot == s) {
        // Distances 1 to 19 fit the initial byte (1 gives E1); larger ones take a second (20 gives
        // F8 14). The string is not entered again, just as Get enters nothing for a reference.
        Ensure(2);
        if (d < 20) {
          data[index++] = static_cast<uint8_t>(0xE0 + d);
        } else {
          data[index++] = 0xF8;
          data[index++] = static_cast<uint8_t>(d);
        }
        return;
      }
    }
  }
  if (ascii) {
    Add(0x40, s.size());
    Ensure(s.size());
    if (!s.empty()) std::memcpy(&data[index], s.data(), s.size());
    index += s.size();
    if (stringReferences && s.size() >= kMinRingUnits && s.size() <= kMaxRingUnits) {
      stringRef[stringRefIndex] = Value(s);
      stringRefIndex = (stringRefIndex + 1) & 0xFF;
    }
    return;
  }
  std::string utf8 = ToWellFormedUtf8(s);
  Add(0x60, utf8.size());
  Ensure(utf8.size());
  std::memcpy(&data[index], utf8.data(), utf8.size());
  index += utf8.size();
}

void CBOR::Add(const Value& o, int depth) {
  switch (o.kind()) {
    case ValueKind::String: Add(o.AsString()); return;
    case ValueKind::Int: {
      // CBOR stores a negative number n as -1 - n: -500 becomes argument 499, written 39 01 F3.
      int32_t v = o.AsInt();
      if (v >= 0)
        Add(0x00, static_cast<uint64_t>(v));
      else
        Add(0x20, static_cast<uint64_t>(-1 - static_cast<int64_t>(v)));
      return;
    }
    case ValueKind::Bool:
      Ensure(1);
      data[index++] = o.AsBool() ? 0xF5 : 0xF4;
      return;
    case ValueKind::Float: Add(o.AsFloat()); return;
    case ValueKind::Double: Add(static_cast<float>(o.AsDouble())); return;
    case ValueKind::Map:
    case ValueKind::List: {
      if (depth >= kMaxDepth) throw EncodeError("CBOR: value nested deeper than 256 levels");
      // `open` holds the containers on the path from the root to here. A repeat among them is a
      // cycle; a container shared by siblings has been popped by then and is simply written again.
      const void* id = o.Identity();
      if (std::find(open.begin(), open.end(), id) != open.end())
        throw EncodeError("CBOR: value contains itself");
      open.push_back(id);
      if (o.IsMap()) {
        const ValueMap& map = *o.AsMap();
        Add(0xA0, map.size());
        for (const auto& [key, value] : map) {
          if (key.IsString())
            Add(key.AsString());
          else
            Add(key, depth + 1);
          Add(value, depth + 1);
        }
      } else {
        const ValueList& list = *o.AsList();
        Add(0x80, list.size());
        for (const Value& item : list) Add(item, depth + 1);
      }
      open.pop_back();
      return;
    }
    default:  // null and every kind the format does not carry
      Ensure(1);
      data[index++] = 0xF6;
      return;
  }
}

// ===========================================================================
// Decoding

Value CBOR::Decode(const std::vector<uint8_t>& bytes) { return Decode(bytes.data(), bytes.size()); }

Value CBOR::Decode(const uint8_t* bytes, size_t size) {
  if (!bytes || size == 0) return Value();
  CBOR c;
  return c.DecodeValue(bytes, size);
}

Value CBOR::DecodeValue(const uint8_t* bytes, size_t size) {
  in = bytes;
  inSize = size;
  index = 0;
  return Get(0);
}

void CBOR::Fail(const char* what) const { throw DecodeError(what, index); }

void CBOR::Need(size_t bytes) const {
  if (bytes > inSize - index) Fail("input ends inside an item");
}

void CBOR::Enter(const Value& s) {
  stringRef[stringRefIndex] = s;
  stringRefIndex = (stringRefIndex + 1) & 0xFF;
}

// Distance 1 is the string entered last; the mask wraps below slot 0, so with stringRefIndex 0 it
// reads slot 255. A slot not yet filled gives null.
Value CBOR::Reference(uint32_t distance) const {
  return stringRef[(stringRefIndex - static_cast<int32_t>(distance)) & 0xFF];
}

Value CBOR::Get(int depth) {
  Need(1);
  const uint8_t initial = in[index++];
  const uint8_t major = initial >> 5;
  const uint8_t ai = initial & 0x1F;

  if (major == 7) {
    if (initial <= 0xF3) return Reference(ai);
    switch (initial) {
      case 0xF4: return Value(false);
      case 0xF5: return Value(true);
      case 0xF8:
        if (index >= inSize) return Value();
        return Reference(in[index++]);
      case 0xF9: {
        Need(2);
        uint16_t h = static_cast<uint16_t>((in[index] << 8) | in[index + 1]);
        index += 2;
        return Value(HalfToFloat(h));
      }
      case 0xFA: {
        Need(4);
        uint32_t u = 0;
        for (int i = 0; i < 4; ++i) u = (u << 8) | in[index++];
        float f;
        std::memcpy(&f, &u, 4);
        return Value(f);
      }
      case 0xFB: {
        Need(8);
        uint64_t u = 0;
        for (int i = 0; i < 8; ++i) u = (u << 8) | in[index++];
        double d;
        std::memcpy(&d, &u, 8);
        return Value(d);
      }
      default: return Value();  // undefined, reserved and unassigned simple values
    }
  }

  // The argument: a 32-bit signed value; 28 to 30 (and 31 outside strings and containers)
  // read as -1.
  const bool indefinite = ai == 31;
  int32_t arg;
  if (ai <= 23) {
    arg = ai;
  } else if (ai <= 27) {
    size_t bytes = ai == 24 ? 1 : ai == 25 ? 2 : ai == 26 ? 4 : 8;
    Need(bytes);
    uint64_t r = 0;
    for (size_t i = 0; i < bytes; ++i) r = (r << 8) | in[index++];
    // Only the low 32 bits survive, so an eight-byte 0x100000005 reads as 5. From 0x80000000 on
    // the result is negative, which the length and count checks below refuse.
    arg = static_cast<int32_t>(static_cast<uint32_t>(r));
  } else {
    arg = -1;
  }

  switch (major) {
    case 0: return Value(arg);
    case 1: return Value(static_cast<int32_t>(~static_cast<uint32_t>(arg)));
    case 2:
    case 3: {
      const uint8_t* start;
      size_t length;
      if (indefinite) {
        // The byte 0xFF occurs in neither ASCII nor valid UTF-8, so it can end the text. The index
        // then moves one past it.
        const uint8_t* end = static_cast<const uint8_t*>(
            std::memchr(in + index, 0xFF, inSize - index));
        if (!end) Fail("input ends inside an item");
        start = in + index;
        length = static_cast<size_t>(end - start);
        index += length + 1;
      } else {
        if (arg < 0) Fail("negative length");
        length = static_cast<size_t>(arg);
        Need(length);
        start = in + index;
        index += length;
      }
      if (major == 3) return Value(FromStrictUtf8(start, length));
      std::string s(reinterpret_cast<const char*>(start), length);
      for (char& ch : s)
        if (static_cast<uint8_t>(ch) > 0x7F) ch = '?';
      Value v(std::move(s));
      if (length >= kMinRingUnits && length <= kMaxRingUnits) Enter(v);
      return v;
    }
    case 4:
    case 5: {
      if (depth >= kMaxDepth) Fail("value nested deeper than 256 levels");
      if (!indefinite && arg < 0) Fail("negative count");
      const size_t count = indefinite ? 0 : static_cast<size_t>(arg);
      const size_t minBytes = major == 4 ? 1 : 2;
      // An item takes at least one byte and a map pair two, so a larger count cannot be met. The
      // check precedes reserve, so a short input cannot ask for a huge allocation.
      if (!indefinite && count > (inSize - index) / minBytes) Fail("count exceeds the input");
      // The break must be tested before Get, which would take 0xFF for an unassigned simple value
      // and return null. It is consumed only when present.
      auto atBreak = [&] {
        Need(1);
        if (in[index] != 0xFF) return false;
        ++index;
        return true;
      };
      if (major == 4) {
        auto list = std::make_shared<ValueList>();
        list->reserve(count);
        if (indefinite) {
          while (!atBreak()) list->push_back(Get(depth + 1));
        } else {
          for (size_t i = 0; i < count; ++i) list->push_back(Get(depth + 1));
        }
        return Value(std::move(list));
      }
      auto map = std::make_shared<ValueMap>(count);
      auto pair = [&] {
        size_t keyAt = index;
        Value key = Get(depth + 1);
        if (!key.IsString()) throw DecodeError("map key is not a string", keyAt);
        Value value = Get(depth + 1);
        map->Set(std::move(key), std::move(value));
      };
      if (indefinite) {
        while (!atBreak()) pair();
      } else {
        for (size_t i = 0; i < count; ++i) pair();
      }
      return Value(std::move(map));
    }
    default:  // major 6: tags are not supported; their content stays unread
      // `index` stays right after the tag head, so inside a container the tagged content is read
      // as the next item.
      return Value();
  }
}
