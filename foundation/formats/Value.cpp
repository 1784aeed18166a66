/*
 * Implements a tagged value that holds scalars, text, engine vectors and shared containers, with
 * the UTF-8, calendar and hash-map code it rests on. Short strings and numbers sit inline in a
 * union; longer strings, bounds and containers sit behind shared pointers, so copies share them.
 * The kind, and for strings small_, tells which union member is live. Map lookups go through a bit
 * filter for short keys, then a linear scan or a slot table over the entries. An append must be
 * followed by indexing, and an erase by a rebuild, before the next lookup.
 */
#include "foundation/formats/Value.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <new>

// ===========================================================================
// UTF-8 / UTF-16

namespace {

// Stands for ill-formed input, but can also be real text, so a decoder result equal to it proves
// nothing by itself; IsCanonical looks at the bytes to tell the two apart.
constexpr char32_t kReplacement = 0xFFFD;

// Decodes one code point of generalised UTF-8 (surrogate code points allowed).
// Ill-formed input yields U+FFFD and consumes its maximal valid prefix (at least
// one byte), as the Unicode substitution practice asks.
inline char32_t DecodeOne(const unsigned char* p, size_t n, size_t& used) noexcept {
  // The first byte is read unchecked, so n must be at least 1; the loops below call this only
  // while i < n.
  unsigned char b0 = p[0];
  if (b0 < 0x80) { used = 1; return b0; }
  int len;
  // Bounds for the second byte only. Lead bytes E0, F0 and F4 narrow them to refuse overlong forms
  // and values above U+10FFFF; ED is left alone, which is what lets surrogates through.
  unsigned char lo = 0x80, hi = 0xBF;
  char32_t cp;
  if (b0 >= 0xC2 && b0 <= 0xDF) { len = 2; cp = b0 & 0x1F; }
  else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3; cp = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4; cp = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else { used = 1; return kReplacement; }
  size_t i = 1;
  for (; i < static_cast<size_t>(len); ++i) {
    // Input that ends inside a sequence is consumed as one unit: E2 82 at the end gives a single
    // U+FFFD with used = 2.
    if (i >= n) { used = i; return kReplacement; }
    unsigned char b = p[i];
    // The offending byte is not consumed, so the caller decodes it afresh: E2 41 gives U+FFFD and
    // then 'A'.
    if (i == 1 ? (b < lo || b > hi) : (b < 0x80 || b > 0xBF)) { used = i; return kReplacement; }
    // Each trailing byte adds six bits. E2 82 AC runs 0x2, 0x82, 0x20AC.
    cp = (cp << 6) | (b & 0x3F);
  }
  used = i;
  return cp;
}

inline bool IsHigh(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
inline bool IsLow(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

// Looks for a set top bit, eight bytes at a time and then singly for the rest. Empty text counts
// as ASCII.
bool Utf16::IsAscii(std::string_view s) noexcept {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(s.data());
  size_t n = s.size(), i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    // memcpy allows any alignment. Byte order does not matter, since the mask is the same in each
    // byte.
    std::memcpy(&w, p + i, 8);
    if (w & 0x8080808080808080ULL) return false;
  }
  for (; i < n; ++i)
    if (p[i] & 0x80) return false;
  return true;
}

// Counts the units FromUtf8 would produce, without building them: both walk the text with the same
// decoder, and an ill-formed prefix counts as one unit, a code point from U+10000 up as two.
size_t Utf16::Length(std::string_view s) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(s.data());
  size_t n = s.size(), units = 0, i = 0;
  while (i < n) {
    if (p[i] < 0x80) { ++i; ++units; continue; }
    size_t used;
    char32_t cp = DecodeOne(p + i, n - i, used);
    i += used;
    units += cp >= 0x10000 ? 2 : 1;
  }
  return units;
}

std::u16string Utf16::FromUtf8(std::string_view s) {
  std::u16string out;
  // An upper bound, so the loop does not reallocate: four bytes give at most two units, and
  // shorter sequences give one.
  out.reserve(s.size());
  const unsigned char* p = reinterpret_cast<const unsigned char*>(s.data());
  size_t n = s.size(), i = 0;
  while (i < n) {
    if (p[i] < 0x80) { out.push_back(p[i++]); continue; }
    size_t used;
    char32_t cp = DecodeOne(p + i, n - i, used);
    i += used;
    if (cp >= 0x10000) {
      // Splits into a surrogate pair. U+1F600 less 0x10000 is 0xF600; its upper ten bits 0x3D give
      // D83D and its lower ten 0x200 give DE00.
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

// Does not reject surrogates: a lone half is written as three bytes, which is how it survives a
// round trip. Joining two halves is the caller's work, and cp must not exceed U+10FFFF.
void Utf16::AppendCodePoint(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Appending a high half and then a low half by two calls leaves two three-byte sequences, which
// IsCanonical refuses and Sanitize joins into one of four bytes.
void Utf16::AppendUnit(std::string& out, char16_t unit) { AppendCodePoint(out, unit); }

std::string Utf16::ToUtf8(std::u16string_view u) {
  std::string out;
  out.reserve(u.size());
  for (size_t i = 0; i < u.size(); ++i) {
    char16_t c = u[i];
    // A high half is joined only with a low half right after it. Any other half is written alone,
    // so FromUtf8 gives the same units back.
    if (IsHigh(c) && i + 1 < u.size() && IsLow(u[i + 1])) {
      char32_t cp = 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (u[i + 1] - 0xDC00);
      AppendCodePoint(out, cp);
      ++i;
    } else {
      AppendCodePoint(out, c);
    }
  }
  return out;
}

// Canonical text is well formed, lone surrogates allowed, and has no high half directly followed
// by a low one. Each sequence of UTF-16 units then has one spelling, so comparing bytes compares
// the text.
bool Utf16::IsCanonical(std::string_view s) noexcept {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(s.data());
  size_t n = s.size(), i = 0;
  bool prevHigh = false;
  while (i < n) {
    if (p[i] < 0x80) { ++i; prevHigh = false; continue; }
    size_t used;
    char32_t cp = DecodeOne(p + i, n - i, used);
    // Accepts U+FFFD only when it is spelled out as EF BF BD. The length test comes first, which
    // keeps p[i + 2] in range; it is not enough alone, as a cut four-byte sequence can also use
    // three bytes.
    if (cp == kReplacement && !(used == 3 && p[i] == 0xEF && p[i + 1] == 0xBF && p[i + 2] == 0xBD))
      return false;
    if (prevHigh && IsLow(cp)) return false;
    prevHigh = IsHigh(cp);
    i += used;
  }
  return true;
}

std::string Utf16::Sanitize(std::string_view s) {
  // Canonical input is returned byte for byte; the loop below runs only when something has to
  // change.
  if (IsCanonical(s)) return std::string(s);
  std::string out;
  out.reserve(s.size() + 8);
  const unsigned char* p = reinterpret_cast<const unsigned char*>(s.data());
  size_t n = s.size(), i = 0;
  while (i < n) {
    if (p[i] < 0x80) { out.push_back(static_cast<char>(p[i++])); continue; }
    size_t used;
    char32_t cp = DecodeOne(p + i, n - i, used);
    i += used;
    // Joins halves that were encoded apart: ED A0 BD ED B8 80 decodes to D83D and DE00 and is
    // written as F0 9F 98 80. If the next code point is no low half, i stays before it, so it can
    // still begin a pair of its own.
    if (IsHigh(cp) && i < n) {
      size_t used2;
      char32_t next = DecodeOne(p + i, n - i, used2);
      if (IsLow(next)) {
        AppendCodePoint(out, 0x10000 + ((cp - 0xD800) << 10) + (next - 0xDC00));
        i += used2;
        continue;
      }
    }
    AppendCodePoint(out, cp);
  }
  return out;
}

// ===========================================================================
// DateTime

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date.
constexpr int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) noexcept {
  // Counts years from March, so that a leap day is the last day of its year and the month formula
  // needs no leap case.
  y -= m <= 2;
  // Rounds down for negative years as well, which keeps yoe within 0 to 399. An era is 400 years,
  // or 146097 days.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // For January and February the month index is 10 and 11, for March 0; the unsigned addition of
  // -3 wraps to the right result. 1 January has index 10, so (153 * 10 + 2) / 5 = 306 days after 1
  // March.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 719468 is the number of days from 0000-03-01 to 1970-01-01. For 1970-01-01 itself, era 4 and
  // doe 135080 give 584388 + 135080 - 719468 = 0.
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// The inverse of DaysFromCivil, with the same March-based years and 400-year eras.
void CivilFromDays(int64_t z, int& year, int& month, int& day) noexcept {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Takes the leap days out before dividing by 365. For day 0, doe is 135080 and (135080 - 92 + 3
  // - 0) / 365 = 369, the year within era 4 that begins in March 1969.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t y = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  // January and February belong to the March-based year before, so the calendar year is one
  // higher: 1969 becomes 1970 for day 0.
  year = static_cast<int>(y + (m <= 2));
  month = static_cast<int>(m);
  day = static_cast<int>(d);
}

// Division that rounds towards minus infinity, where C++ rounds towards zero. Second -1 must fall
// on day -1 at 23:59:59, not on day 0 with a negative time. b must not be zero.
inline int64_t FloorDiv(int64_t a, int64_t b) noexcept {
  int64_t q = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

}  // namespace

// Checks each part before computing and throws std::out_of_range, so second 60 and 29 February of
// a common year are refused. kind is only a label here: the parts are stored as given, with no
// zone conversion.
DateTime DateTime::FromParts(int year, int month, int day, int hour, int minute, int second,
                             DateTimeKind kind, int64_t extraTicks) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
      day > kDays[month - 1] + (month == 2 && IsLeap(year) ? 1 : 0) || hour < 0 || hour > 23 ||
      minute < 0 || minute > 59 || second < 0 || second > 59 || extraTicks < 0 ||
      extraTicks >= TicksPerSecond)
    throw std::out_of_range("invalid date or time");
  int64_t days = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
  int64_t secs = days * 86400 + hour * 3600 + minute * 60 + second;
  return DateTime(UnixEpochTicks + secs * TicksPerSecond + extraTicks, kind);
}

DateTime DateTime::FromUnixSeconds(int64_t seconds, DateTimeKind kind) {
  return FromUnixTicks(seconds * TicksPerSecond, kind);
}

// unixTicks counts from the epoch in UTC. The instant is built as Utc first and then converted, so
// a kind other than Utc yields a Local value.
DateTime DateTime::FromUnixTicks(int64_t unixTicks, DateTimeKind kind) {
  DateTime utc(UnixEpochTicks + unixTicks, DateTimeKind::Utc);
  return kind == DateTimeKind::Utc ? utc : utc.ToLocalTime();
}

// Splits the stored clock reading as it stands, whatever the kind. One tick before the epoch gives
// secs -1, fraction TicksPerSecond - 1, day -1 and sod 86399: 1969-12-31 23:59:59.
DateTime::Parts DateTime::ToParts() const {
  Parts p{};
  int64_t unix = ticks - UnixEpochTicks;
  int64_t secs = FloorDiv(unix, TicksPerSecond);
  p.fraction = unix - secs * TicksPerSecond;
  int64_t days = FloorDiv(secs, 86400);
  int64_t sod = secs - days * 86400;
  CivilFromDays(days, p.year, p.month, p.day);
  p.hour = static_cast<int>(sod / 3600);
  p.minute = static_cast<int>(sod / 60 % 60);
  p.second = static_cast<int>(sod % 60);
  return p;
}

DateTime DateTime::ToUniversalTime() const {
  // A value of any kind other than Utc is taken as local time below.
  if (kind == DateTimeKind::Utc) return *this;
  Parts p = ToParts();
  std::tm tm{};
  tm.tm_year = p.year - 1900;
  tm.tm_mon = p.month - 1;
  tm.tm_mday = p.day;
  tm.tm_hour = p.hour;
  tm.tm_min = p.minute;
  tm.tm_sec = p.second;
  // Lets the C library decide whether daylight saving applies at that date.
  tm.tm_isdst = -1;
  std::time_t t = std::mktime(&tm);
  // tm holds whole seconds, so the fraction is carried across separately.
  return DateTime(UnixEpochTicks + static_cast<int64_t>(t) * TicksPerSecond + p.fraction,
                  DateTimeKind::Utc);
}

DateTime DateTime::ToLocalTime() const {
  if (kind != DateTimeKind::Utc) return *this;
  int64_t unix = ticks - UnixEpochTicks;
  int64_t secs = FloorDiv(unix, TicksPerSecond);
  int64_t frac = unix - secs * TicksPerSecond;
  std::time_t t = static_cast<std::time_t>(secs);
  std::tm tm{};
  // If the library cannot convert the instant, the ticks stay as they are and only the label
  // changes to Local.
  if (!localtime_r(&t, &tm)) return DateTime(ticks, DateTimeKind::Local);
  // Turns the local calendar fields back into ticks as though they were UTC, because a Local value
  // stores its wall-clock reading. One hour east of UTC, 12:00 Utc becomes the ticks of 13:00.
  int64_t days = DaysFromCivil(tm.tm_year + 1900, static_cast<unsigned>(tm.tm_mon + 1),
                               static_cast<unsigned>(tm.tm_mday));
  int64_t lsecs = days * 86400 + tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec;
  return DateTime(UnixEpochTicks + lsecs * TicksPerSecond + frac, DateTimeKind::Local);
}

// Converts to UTC first, so a Local value is measured from the epoch as an instant and not by its
// wall clock.
int64_t DateTime::UnixTicks() const { return ToUniversalTime().ticks - UnixEpochTicks; }

// ===========================================================================
// Value

const char* ValueKindName(ValueKind k) noexcept {
  switch (k) {
    case ValueKind::Null: return "Null";
    case ValueKind::Bool: return "Bool";
    case ValueKind::SByte: return "SByte";
    case ValueKind::Byte: return "Byte";
    case ValueKind::Short: return "Short";
    case ValueKind::UShort: return "UShort";
    case ValueKind::Int: return "Int";
    case ValueKind::UInt: return "UInt";
    case ValueKind::Long: return "Long";
    case ValueKind::ULong: return "ULong";
    case ValueKind::Char: return "Char";
    case ValueKind::Float: return "Float";
    case ValueKind::Double: return "Double";
    case ValueKind::String: return "String";
    case ValueKind::DateTime: return "DateTime";
    case ValueKind::Vector2: return "Vector2";
    case ValueKind::Vector3: return "Vector3";
    case ValueKind::Vector4: return "Vector4";
    case ValueKind::Quaternion: return "Quaternion";
    case ValueKind::Rect: return "Rect";
    case ValueKind::Bounds: return "Bounds";
    case ValueKind::Color: return "Color";
    case ValueKind::Color32: return "Color32";
    case ValueKind::Bytes: return "Bytes";
    case ValueKind::BoolArray: return "BoolArray";
    case ValueKind::IntArray: return "IntArray";
    case ValueKind::FloatArray: return "FloatArray";
    case ValueKind::Vector2Array: return "Vector2Array";
    case ValueKind::Vector3Array: return "Vector3Array";
    case ValueKind::Vector4Array: return "Vector4Array";
    case ValueKind::ColorArray: return "ColorArray";
    case ValueKind::Color32Array: return "Color32Array";
    case ValueKind::Array: return "Array";
    case ValueKind::List: return "List";
    case ValueKind::Map: return "Map";
    case ValueKind::Stack: return "Stack";
    case ValueKind::Queue: return "Queue";
    case ValueKind::Record: return "Record";
  }
  // Reached only for a number that is none of the listed kinds.
  return "?";
}

namespace {

// Calls f on the shared_ptr members of two payloads for a reference kind (or a
// heap string); returns false for kinds stored inline.
template <class P, class Q, class F>
bool VisitShared(ValueKind k, bool heapString, P& a, Q& b, F&& f) {
  // The one table that ties a kind to its shared_ptr member. Copying and destruction both go
  // through it, so they agree on what is live; a new shared kind left out of it would have its
  // reference count neither raised nor dropped.
  switch (k) {
    case ValueKind::String:
      // A short string's text occupies the same union bytes as the pointer, so touching str here
      // would treat characters as a shared_ptr.
      if (!heapString) return false;
      f(a.str, b.str);
      return true;
    case ValueKind::Bounds: f(a.bounds, b.bounds); return true;
    case ValueKind::List:
    case ValueKind::Stack:
    case ValueKind::Queue: f(a.list, b.list); return true;
    case ValueKind::Map: f(a.map, b.map); return true;
    case ValueKind::Array: f(a.array, b.array); return true;
    case ValueKind::Record: f(a.record, b.record); return true;
    case ValueKind::Bytes: f(a.bytes, b.bytes); return true;
    case ValueKind::BoolArray: f(a.bools, b.bools); return true;
    case ValueKind::IntArray: f(a.ints, b.ints); return true;
    case ValueKind::FloatArray: f(a.floats, b.floats); return true;
    case ValueKind::Vector2Array: f(a.v2s, b.v2s); return true;
    case ValueKind::Vector3Array: f(a.v3s, b.v3s); return true;
    case ValueKind::Vector4Array: f(a.v4s, b.v4s); return true;
    case ValueKind::ColorArray: f(a.colors, b.colors); return true;
    case ValueKind::Color32Array: f(a.color32s, b.color32s); return true;
    default: return false;
  }
}

template <class T>
void ConstructPtr(T& slot, T&& p) {
  // The slot is raw union memory with no object in it. Assignment would first try to release
  // whatever those bytes held, so the pointer is constructed in place.
  new (&slot) T(std::move(p));
}

}  // namespace

// Up to 15 bytes are stored inline, with the length in small_; from 16 bytes on the text goes to a
// shared block and small_ holds kHeapString. The bytes are taken as given, without a UTF-8 check.
Value::Value(std::string_view s) : kind_(ValueKind::String) {
  if (s.size() < sizeof(u_.s)) {
    small_ = static_cast<uint8_t>(s.size());
    // The padding counts: map lookups compare all 16 bytes as two words, so leftovers behind the
    // text would make equal keys differ.
    std::memset(u_.s, 0, sizeof(u_.s));  // see IsShortString
    if (!s.empty()) std::memcpy(u_.s, s.data(), s.size());
  } else {
    // The length prefix has 32 bits, so a longer string could not record its size.
    if (s.size() > UINT32_MAX) throw std::length_error("string longer than 4 GiB");
    small_ = kHeapString;
    // Count, bytes and length prefix in one block.
    const auto n = static_cast<uint32_t>(s.size());
    // The block is filled completely just below, so it is not zeroed first. A 20-byte text takes
    // 24 bytes, four for the count and 20 for the text, with no terminator.
    std::shared_ptr<char[]> block = std::make_shared_for_overwrite<char[]>(sizeof n + n);
    std::memcpy(block.get(), &n, sizeof n);
    std::memcpy(block.get() + sizeof n, s.data(), n);
    new (&u_.str) std::shared_ptr<const char[]>(std::move(block));
  }
}

// Gains nothing from the rvalue: the bytes are copied and s keeps its contents.
Value::Value(std::string&& s) : Value(std::string_view(s)) {}

// Adopts a finished block without copying. It must have the layout built above, a native 32-bit
// count and then the text, and nothing here checks it. The text should have at least 16 bytes: an
// unhashed map matches short lookup keys against inline strings alone, so a shorter block used as
// a key would not be found.
Value Value::StringBlock(std::shared_ptr<const char[]> block) noexcept {
  Value v;
  v.kind_ = ValueKind::String;
  v.small_ = kHeapString;
  new (&v.u_.str) std::shared_ptr<const char[]>(std::move(block));
  return v;
}

// Components beyond N are set to zero, since equality and hashing run over all four floats
// whatever the kind.
#define PB_VALUE_FLOATS(Type, K, N, ...)                    \
  Value::Value(const Type& v) noexcept : kind_(ValueKind::K) { \
    const float f[4] = {__VA_ARGS__};                       \
    for (int i = 0; i < 4; ++i) u_.v[i] = i < N ? f[i] : 0.0f; \
  }
PB_VALUE_FLOATS(Engine::Vector2, Vector2, 2, v.x, v.y, 0, 0)
PB_VALUE_FLOATS(Engine::Vector3, Vector3, 3, v.x, v.y, v.z, 0)
PB_VALUE_FLOATS(Engine::Vector4, Vector4, 4, v.x, v.y, v.z, v.w)
PB_VALUE_FLOATS(Engine::Quaternion, Quaternion, 4, v.x, v.y, v.z, v.w)
PB_VALUE_FLOATS(Engine::Rect, Rect, 4, v.x, v.y, v.width, v.height)
PB_VALUE_FLOATS(Engine::Color, Color, 4, v.r, v.g, v.b, v.a)
#undef PB_VALUE_FLOATS

Value::Value(const Engine::Bounds& v) : kind_(ValueKind::Bounds) {
  // Six floats do not fit the four inline ones, so they go to a shared vector: center first, then
  // full size. Extents of 1.5 are stored as 3.0, and AsBounds halves them again.
  auto f = std::make_shared<std::vector<float>>(6);
  (*f)[0] = v.center.x;
  (*f)[1] = v.center.y;
  (*f)[2] = v.center.z;
  (*f)[3] = v.extents.x * 2.0f;
  (*f)[4] = v.extents.y * 2.0f;
  (*f)[5] = v.extents.z * 2.0f;
  new (&u_.bounds) std::shared_ptr<const std::vector<float>>(std::move(f));
}

Value::Value(const Engine::Color32& v) noexcept : kind_(ValueKind::Color32) {
  u_.c32[0] = v.r;
  u_.c32[1] = v.g;
  u_.c32[2] = v.b;
  u_.c32[3] = v.a;
}

// A null pointer becomes a Null value, so these constructors do not make a container kind with
// nothing behind it; the code that dereferences u_.list or u_.map relies on that.
#define PB_VALUE_PTR(PtrType, K, member)                   \
  Value::Value(PtrType p) : kind_(p ? ValueKind::K : ValueKind::Null) { \
    if (p) ConstructPtr(u_.member, std::move(p));          \
  }
PB_VALUE_PTR(ListPtr, List, list)
PB_VALUE_PTR(MapPtr, Map, map)
PB_VALUE_PTR(ArrayPtr, Array, array)
PB_VALUE_PTR(RecordPtr, Record, record)
PB_VALUE_PTR(BytesPtr, Bytes, bytes)
PB_VALUE_PTR(BoolArrayPtr, BoolArray, bools)
PB_VALUE_PTR(IntArrayPtr, IntArray, ints)
PB_VALUE_PTR(FloatArrayPtr, FloatArray, floats)
PB_VALUE_PTR(Vector2ArrayPtr, Vector2Array, v2s)
PB_VALUE_PTR(Vector3ArrayPtr, Vector3Array, v3s)
PB_VALUE_PTR(Vector4ArrayPtr, Vector4Array, v4s)
PB_VALUE_PTR(ColorArrayPtr, ColorArray, colors)
PB_VALUE_PTR(Color32ArrayPtr, Color32Array, color32s)
#undef PB_VALUE_PTR

Value Value::Char(char16_t unit) noexcept {
  Value v;
  v.kind_ = ValueKind::Char;
  v.u_.c = unit;
  return v;
}

// The argument only sets capacity; the list starts empty.
Value Value::NewList(size_t reserve) {
  auto l = std::make_shared<ValueList>();
  l->reserve(reserve);
  return Value(std::move(l));
}

Value Value::NewMap(size_t reserve) { return Value(std::make_shared<ValueMap>(reserve)); }

Value Value::List(std::initializer_list<Value> items) {
  return Value(std::make_shared<ValueList>(items));
}

// Reads the items as key, value, key, value. A trailing key without a value is dropped: three
// items give one entry. A repeated key keeps its first place and takes the last value, and a null
// key throws.
Value Value::Map(std::initializer_list<Value> kv) {
  auto m = std::make_shared<ValueMap>(kv.size() / 2);
  for (auto it = kv.begin(); it != kv.end() && it + 1 != kv.end(); it += 2) m->Set(*it, *(it + 1));
  return Value(std::move(m));
}

// Builds a List and then relabels it, which works because both kinds keep their pointer in
// u_.list. A null argument gives an empty stack, not a Null value.
Value Value::Stack(ListPtr bottomFirst) {
  Value v(bottomFirst ? std::move(bottomFirst) : std::make_shared<ValueList>());
  v.kind_ = ValueKind::Stack;
  return v;
}

// Same relabelling as for Stack, with the front of the queue at index 0.
Value Value::Queue(ListPtr frontFirst) {
  Value v(frontFirst ? std::move(frontFirst) : std::make_shared<ValueList>());
  v.kind_ = ValueKind::Queue;
  return v;
}

// Must be called on a value that owns nothing, since the pointer is constructed over whatever u_
// holds. The copy shares the payload: a change made to a list through one value is seen through
// the other.
void Value::CopyShared(const Value& o) noexcept {
  kind_ = o.kind_;
  small_ = o.small_;
  Payload& dst = u_;
  const Payload& src = o.u_;
  VisitShared(o.kind_, o.small_ == kHeapString, dst, src, [](auto& d, const auto& s) {
    using T = std::remove_reference_t<decltype(d)>;
    new (&d) T(s);
  });
}

// Ends the pointer's life but leaves kind_ and small_ as they were, so the caller must overwrite
// the value or be done with it; a second call would release the reference twice. VisitShared wants
// two payloads, so the same one is passed twice.
void Value::DestroyShared() noexcept {
  Payload& p = u_;
  VisitShared(kind_, small_ == kHeapString, p, p, [](auto& d, auto&) {
    using T = std::remove_reference_t<decltype(d)>;
    d.~T();
  });
}

Value& Value::operator=(const Value& o) {
  if (this != &o) {
    // Copies before letting go, because o may be an element of the list this value owns, which
    // Destroy could free. It also leaves this value unchanged if the copy throws.
    Value tmp(o);
    Destroy();
    MoveFrom(tmp);
  }
  return *this;
}
Value& Value::operator=(Value&& o) noexcept {
  if (this != &o) {
    // o may live inside what this value owns: detach it first.
    Value tmp(std::move(o));
    Destroy();
    MoveFrom(tmp);
  }
  return *this;
}

bool Value::IsNumber() const noexcept {
  switch (kind_) {
    case ValueKind::SByte: case ValueKind::Byte: case ValueKind::Short: case ValueKind::UShort:
    case ValueKind::Int: case ValueKind::UInt: case ValueKind::Long: case ValueKind::ULong:
    case ValueKind::Float: case ValueKind::Double:
      return true;
    default:
      return false;
  }
}

bool Value::IsInteger() const noexcept {
  return IsNumber() && kind_ != ValueKind::Float && kind_ != ValueKind::Double;
}

// Rests on the order of the enum: kinds from Bytes onward are compared by identity. A new kind
// must be placed on the right side of Bytes.
bool Value::IsReference() const noexcept { return kind_ >= ValueKind::Bytes; }

void Value::BadCast(ValueKind wanted) const {
  throw InvalidCastError(std::string("invalid cast: value of kind ") + ValueKindName(kind_) +
                         " read as " + ValueKindName(wanted));
}

namespace {

// The text of a short string: a copy of fixed size (inline moves, no library call) cut to
// the length; the first 15 bytes of the buffer are the text and its zero padding. One
// return, so that the result is built in place.
std::string InlineText(const char (&buffer)[16], uint8_t length) {
  std::string r(buffer, sizeof buffer - 1);
  r.resize(length);
  return r;
}

}  // namespace

// The kind must match exactly: AsLong on an Int throws, while ToInt64 accepts any integer kind.
// The getters that return a reference hand out the union slot itself, valid until the value is
// assigned or destroyed.
#define PB_VALUE_GET(Ret, Name, K, expr) \
  Ret Value::Name() const {              \
    if (kind_ != ValueKind::K) BadCast(ValueKind::K); \
    return expr;                         \
  }
PB_VALUE_GET(bool, AsBool, Bool, u_.b)
PB_VALUE_GET(int8_t, AsSByte, SByte, static_cast<int8_t>(u_.i))
PB_VALUE_GET(uint8_t, AsByte, Byte, static_cast<uint8_t>(u_.u))
PB_VALUE_GET(int16_t, AsShort, Short, static_cast<int16_t>(u_.i))
PB_VALUE_GET(uint16_t, AsUShort, UShort, static_cast<uint16_t>(u_.u))
PB_VALUE_GET(int32_t, AsInt, Int, static_cast<int32_t>(u_.i))
PB_VALUE_GET(uint32_t, AsUInt, UInt, static_cast<uint32_t>(u_.u))
PB_VALUE_GET(int64_t, AsLong, Long, u_.i)
PB_VALUE_GET(uint64_t, AsULong, ULong, u_.u)
PB_VALUE_GET(char16_t, AsChar, Char, u_.c)
PB_VALUE_GET(float, AsFloat, Float, u_.f)
PB_VALUE_GET(double, AsDouble, Double, u_.d)
PB_VALUE_GET(std::string_view, AsString, String, AsStringUnchecked())
PB_VALUE_GET(DateTime, AsDateTime, DateTime, u_.dt)
PB_VALUE_GET(const BytesPtr&, AsBytes, Bytes, u_.bytes)
PB_VALUE_GET(const BoolArrayPtr&, AsBoolArray, BoolArray, u_.bools)
PB_VALUE_GET(const IntArrayPtr&, AsIntArray, IntArray, u_.ints)
PB_VALUE_GET(const FloatArrayPtr&, AsFloatArray, FloatArray, u_.floats)
PB_VALUE_GET(const Vector2ArrayPtr&, AsVector2Array, Vector2Array, u_.v2s)
PB_VALUE_GET(const Vector3ArrayPtr&, AsVector3Array, Vector3Array, u_.v3s)
PB_VALUE_GET(const Vector4ArrayPtr&, AsVector4Array, Vector4Array, u_.v4s)
PB_VALUE_GET(const ColorArrayPtr&, AsColorArray, ColorArray, u_.colors)
PB_VALUE_GET(const Color32ArrayPtr&, AsColor32Array, Color32Array, u_.color32s)
PB_VALUE_GET(const ArrayPtr&, AsArray, Array, u_.array)
PB_VALUE_GET(const MapPtr&, AsMap, Map, u_.map)
PB_VALUE_GET(const RecordPtr&, AsRecord, Record, u_.record)
#undef PB_VALUE_GET

std::string Value::ToStdString() const {
  if (kind_ != ValueKind::String) BadCast(ValueKind::String);
  if (small_ == kHeapString) return std::string(AsStringUnchecked());
  return InlineText(u_.s, small_);
}

// Serves three kinds, as Stack and Queue keep their items in the same member. For any other kind
// the error names List.
const ListPtr& Value::AsList() const {
  if (kind_ != ValueKind::List && kind_ != ValueKind::Stack && kind_ != ValueKind::Queue)
    BadCast(ValueKind::List);
  return u_.list;
}

Engine::Vector2 Value::AsVector2() const {
  if (kind_ != ValueKind::Vector2) BadCast(ValueKind::Vector2);
  Engine::Vector2 r;
  r.x = u_.v[0]; r.y = u_.v[1];
  return r;
}
Engine::Vector3 Value::AsVector3() const {
  if (kind_ != ValueKind::Vector3) BadCast(ValueKind::Vector3);
  Engine::Vector3 r;
  r.x = u_.v[0]; r.y = u_.v[1]; r.z = u_.v[2];
  return r;
}
Engine::Vector4 Value::AsVector4() const {
  if (kind_ != ValueKind::Vector4) BadCast(ValueKind::Vector4);
  Engine::Vector4 r;
  r.x = u_.v[0]; r.y = u_.v[1]; r.z = u_.v[2]; r.w = u_.v[3];
  return r;
}
Engine::Quaternion Value::AsQuaternion() const {
  if (kind_ != ValueKind::Quaternion) BadCast(ValueKind::Quaternion);
  Engine::Quaternion r;
  r.x = u_.v[0]; r.y = u_.v[1]; r.z = u_.v[2]; r.w = u_.v[3];
  return r;
}
Engine::Rect Value::AsRect() const {
  if (kind_ != ValueKind::Rect) BadCast(ValueKind::Rect);
  Engine::Rect r;
  r.x = u_.v[0]; r.y = u_.v[1]; r.width = u_.v[2]; r.height = u_.v[3];
  return r;
}
Engine::Color Value::AsColor() const {
  if (kind_ != ValueKind::Color) BadCast(ValueKind::Color);
  Engine::Color r;
  r.r = u_.v[0]; r.g = u_.v[1]; r.b = u_.v[2]; r.a = u_.v[3];
  return r;
}
Engine::Color32 Value::AsColor32() const {
  if (kind_ != ValueKind::Color32) BadCast(ValueKind::Color32);
  Engine::Color32 r;
  r.r = u_.c32[0]; r.g = u_.c32[1]; r.b = u_.c32[2]; r.a = u_.c32[3];
  return r;
}
Engine::Bounds Value::AsBounds() const {
  const float* f = BoundsFloats();
  Engine::Bounds b;
  b.center.x = f[0]; b.center.y = f[1]; b.center.z = f[2];
  b.extents.x = f[3] * 0.5f; b.extents.y = f[4] * 0.5f; b.extents.z = f[5] * 0.5f;
  return b;
}

// Gives six floats, center x, y, z and then the full size, not the extents. The pointer stays
// valid only while some value holds the shared vector.
const float* Value::BoundsFloats() const {
  if (kind_ != ValueKind::Bounds) BadCast(ValueKind::Bounds);
  return u_.bounds->data();
}

// Integers beyond 2^53 may be rounded: 9007199254740993 comes back as 9007199254740992.
double Value::ToDouble() const {
  switch (kind_) {
    case ValueKind::SByte: case ValueKind::Short: case ValueKind::Int: case ValueKind::Long:
      return static_cast<double>(u_.i);
    case ValueKind::Byte: case ValueKind::UShort: case ValueKind::UInt: case ValueKind::ULong:
      return static_cast<double>(u_.u);
    case ValueKind::Float: return u_.f;
    case ValueKind::Double: return u_.d;
    default: BadCast(ValueKind::Double);
  }
}

// Float and Double throw instead of being truncated. A ULong above the signed range wraps: 2^64 -
// 1 is returned as -1.
int64_t Value::ToInt64() const {
  switch (kind_) {
    case ValueKind::SByte: case ValueKind::Short: case ValueKind::Int: case ValueKind::Long:
      return u_.i;
    case ValueKind::Byte: case ValueKind::UShort: case ValueKind::UInt: case ValueKind::ULong:
      return static_cast<int64_t>(u_.u);
    default: BadCast(ValueKind::Long);
  }
}

// The address of the shared container, which serves as its identity in equality and hashing: two
// empty lists made separately differ. Null for the other kinds, String and Bounds among them,
// although those may hold a shared pointer.
const void* Value::Identity() const noexcept {
  switch (kind_) {
    case ValueKind::List: case ValueKind::Stack: case ValueKind::Queue: return u_.list.get();
    case ValueKind::Map: return u_.map.get();
    case ValueKind::Array: return u_.array.get();
    case ValueKind::Record: return u_.record.get();
    case ValueKind::Bytes: return u_.bytes.get();
    case ValueKind::BoolArray: return u_.bools.get();
    case ValueKind::IntArray: return u_.ints.get();
    case ValueKind::FloatArray: return u_.floats.get();
    case ValueKind::Vector2Array: return u_.v2s.get();
    case ValueKind::Vector3Array: return u_.v3s.get();
    case ValueKind::Vector4Array: return u_.v4s.get();
    case ValueKind::ColorArray: return u_.colors.get();
    case ValueKind::Color32Array: return u_.color32s.get();
    default: return nullptr;
  }
}

namespace {

// Writes the fewest digits that read back to the same number. F must stay the value's own type:
// 0.1f gives 0.1, but widened to double it would give 0.10000000149011612. NaN and infinities are
// spelled by hand, since to_chars would write nan and inf.
template <class F>
std::string ShortestFloat(F f) {
  if (std::isnan(f)) return "NaN";
  if (std::isinf(f)) return f > 0 ? "Infinity" : "-Infinity";
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, f);
  return std::string(buf, r.ptr);
}

// The largest float has 39 digits before the point, so 64 characters are enough.
std::string Fixed1(float f) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.1f", static_cast<double>(f));
  return buf;
}

std::string FloatTuple(const float* v, int n) {
  std::string s = "(";
  for (int i = 0; i < n; ++i) {
    if (i) s += ", ";
    s += Fixed1(v[i]);
  }
  return s + ")";
}

}  // namespace

// Text for display, which does not always tell kinds apart: Null and an empty String both give an
// empty string.
std::string Value::ToString() const {
  switch (kind_) {
    case ValueKind::Null: return std::string();
    case ValueKind::Bool: return u_.b ? "True" : "False";
    case ValueKind::SByte: case ValueKind::Short: case ValueKind::Int: case ValueKind::Long:
      return std::to_string(u_.i);
    case ValueKind::Byte: case ValueKind::UShort: case ValueKind::UInt: case ValueKind::ULong:
      return std::to_string(u_.u);
    case ValueKind::Char: {
      std::string s;
      Utf16::AppendUnit(s, u_.c);
      return s;
    }
    case ValueKind::Float: return ShortestFloat(u_.f);
    case ValueKind::Double: return ShortestFloat(u_.d);
    case ValueKind::String: return std::string(AsStringUnchecked());
    // The fraction and the kind are left out, so values that differ only there print alike.
    case ValueKind::DateTime: {
      DateTime::Parts p = u_.dt.ToParts();
      char buf[40];
      std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", p.year, p.month, p.day,
                    p.hour, p.minute, p.second);
      return buf;
    }
    case ValueKind::Vector2: return FloatTuple(u_.v, 2);
    case ValueKind::Vector3: return FloatTuple(u_.v, 3);
    case ValueKind::Vector4: case ValueKind::Quaternion: return FloatTuple(u_.v, 4);
    case ValueKind::Rect:
      return "(x:" + Fixed1(u_.v[0]) + ", y:" + Fixed1(u_.v[1]) + ", width:" + Fixed1(u_.v[2]) +
             ", height:" + Fixed1(u_.v[3]) + ")";
    // Stored sizes are halved to print extents: a stored 3.0 appears as 1.5.
    case ValueKind::Bounds: {
      const float* f = u_.bounds->data();
      return "Center: " + FloatTuple(f, 3) + ", Extents: (" + Fixed1(f[3] / 2) + ", " +
             Fixed1(f[4] / 2) + ", " + Fixed1(f[5] / 2) + ")";
    }
    case ValueKind::Color: {
      char buf[96];
      std::snprintf(buf, sizeof buf, "RGBA(%.3f, %.3f, %.3f, %.3f)", u_.v[0], u_.v[1], u_.v[2],
                    u_.v[3]);
      return buf;
    }
    case ValueKind::Color32: {
      char buf[64];
      std::snprintf(buf, sizeof buf, "RGBA(%u, %u, %u, %u)", u_.c32[0], u_.c32[1], u_.c32[2],
                    u_.c32[3]);
      return buf;
    }
    // Containers and arrays give just their kind name. Their contents are not walked, so a list
    // that contains itself causes no endless recursion.
    default: return ValueKindName(kind_);
  }
}

size_t Value::HashString(std::string_view s) noexcept {
  // FNV-1a over 8-byte words; short keys dominate.
  uint64_t h = 0xcbf29ce484222325ULL;
  size_t i = 0;
  // An 11-byte string takes one step here and three single-byte steps in the next loop.
  for (; i + 8 <= s.size(); i += 8) {
    uint64_t w;
    std::memcpy(&w, s.data() + i, 8);
    h = (h ^ w) * 0x100000001b3ULL;
    // Multiplication carries changes only upwards, so the high bits are folded down; the slot
    // tables use the low bits.
    h ^= h >> 29;
  }
  for (; i < s.size(); ++i) h = (h ^ static_cast<unsigned char>(s[i])) * 0x100000001b3ULL;
  h ^= h >> 32;
  return static_cast<size_t>(h);
}

namespace {

// Spreads a difference in any input bit towards the low bits that select a slot.
inline uint64_t Mix(uint64_t h) noexcept {
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  return h;
}

// Must agree with FloatEq: floats it calls equal need the same bits here, or a hashed map would
// miss the key.
inline uint32_t FloatBits(float f) noexcept {
  if (f == 0.0f) return 0;                 // 0.0 and -0.0 are equal
  if (std::isnan(f)) return 0x7FC00000u;   // all NaNs are equal
  return std::bit_cast<uint32_t>(f);
}

// NaN equals NaN here, against the usual float rule, so that a NaN key can be found again.
inline bool FloatEq(float a, float b) noexcept {
  return a == b || (std::isnan(a) && std::isnan(b));
}

}  // namespace

// Values that operator== calls equal must hash alike. The kind is mixed in because Int 1 and Long
// 1 are different keys.
size_t Value::Hash() const noexcept {
  uint64_t k = static_cast<uint64_t>(kind_) * 0x9E3779B97F4A7C15ULL;
  switch (kind_) {
    case ValueKind::Null: return 0;
    // Must be plain HashString, without the kind, because lookups by string_view hash the text
    // directly and have to land on the same slot.
    case ValueKind::String: return HashString(AsStringUnchecked());
    case ValueKind::Bool: return Mix(k ^ u_.b);
    case ValueKind::SByte: case ValueKind::Short: case ValueKind::Int: case ValueKind::Long:
    case ValueKind::Byte: case ValueKind::UShort: case ValueKind::UInt: case ValueKind::ULong:
      // Signed kinds are read through u_.u too: the two members share their 64 bits, and equality
      // compares the same ones.
      return Mix(k ^ u_.u);
    case ValueKind::Char: return Mix(k ^ u_.c);
    case ValueKind::Float: return Mix(k ^ FloatBits(u_.f));
    case ValueKind::Double: {
      double d = u_.d;
      uint64_t b = d == 0.0 ? 0 : std::isnan(d) ? 0x7FF8000000000000ULL : std::bit_cast<uint64_t>(d);
      return Mix(k ^ b);
    }
    case ValueKind::DateTime: return Mix(k ^ static_cast<uint64_t>(u_.dt.ticks) ^ static_cast<uint64_t>(u_.dt.kind));
    // Runs over all four floats, so a Vector2 also mixes in its two zeroed components.
    case ValueKind::Vector2: case ValueKind::Vector3: case ValueKind::Vector4:
    case ValueKind::Quaternion: case ValueKind::Rect: case ValueKind::Color: {
      uint64_t h = k;
      for (float f : u_.v) h = Mix(h ^ FloatBits(f));
      return h;
    }
    case ValueKind::Color32: {
      uint32_t w;
      std::memcpy(&w, u_.c32, 4);
      return Mix(k ^ w);
    }
    case ValueKind::Bounds: {
      uint64_t h = k;
      for (float f : *u_.bounds) h = Mix(h ^ FloatBits(f));
      return h;
    }
    default:
      // Hashes the address, not the contents, so a list used as a key can still be found after its
      // items change.
      return Mix(k ^ reinterpret_cast<uintptr_t>(Identity()));
  }
}

bool operator==(const Value& a, const Value& b) noexcept {
  // There is no numeric promotion: Int 1 and Long 1 are unequal.
  if (a.kind_ != b.kind_) return false;
  switch (a.kind_) {
    case ValueKind::Null: return true;
    case ValueKind::Bool: return a.u_.b == b.u_.b;
    case ValueKind::SByte: case ValueKind::Short: case ValueKind::Int: case ValueKind::Long:
    case ValueKind::Byte: case ValueKind::UShort: case ValueKind::UInt: case ValueKind::ULong:
      return a.u_.u == b.u_.u;
    case ValueKind::Char: return a.u_.c == b.u_.c;
    case ValueKind::Float: return FloatEq(a.u_.f, b.u_.f);
    case ValueKind::Double:
      return a.u_.d == b.u_.d || (std::isnan(a.u_.d) && std::isnan(b.u_.d));
    case ValueKind::String: return a.AsStringUnchecked() == b.AsStringUnchecked();
    case ValueKind::DateTime: return a.u_.dt == b.u_.dt;
    case ValueKind::Vector2: case ValueKind::Vector3: case ValueKind::Vector4:
    case ValueKind::Quaternion: case ValueKind::Rect: case ValueKind::Color:
      for (int i = 0; i < 4; ++i)
        if (!FloatEq(a.u_.v[i], b.u_.v[i])) return false;
      return true;
    case ValueKind::Color32: return std::memcmp(a.u_.c32, b.u_.c32, 4) == 0;
    case ValueKind::Bounds:
      for (int i = 0; i < 6; ++i)
        if (!FloatEq((*a.u_.bounds)[i], (*b.u_.bounds)[i])) return false;
      return true;
    default:
      // Containers are equal only when they are the same object; DeepEquals compares contents.
      return a.Identity() == b.Identity();
  }
}

namespace {

// Both pointers must be non-null. comps is the number of floats in one T and is used only in the
// last branch, where it has to equal sizeof(T) / sizeof(float).
template <class T>
bool VecEq(const std::shared_ptr<std::vector<T>>& a, const std::shared_ptr<std::vector<T>>& b,
           size_t comps) {
  if (a->size() != b->size()) return false;
  // std::vector<bool> packs its elements and offers no data(), so it cannot take the float path.
  if constexpr (std::is_same_v<T, bool>) {
    (void)comps;
    return *a == *b;
  } else if constexpr (std::is_same_v<T, uint8_t> || std::is_same_v<T, int32_t>) {
    (void)comps;
    return *a == *b;
  } else if constexpr (std::is_same_v<T, Engine::Color32>) {
    (void)comps;
    for (size_t i = 0; i < a->size(); ++i) {
      const auto& x = (*a)[i];
      const auto& y = (*b)[i];
      if (x.r != y.r || x.g != y.g || x.b != y.b || x.a != y.a) return false;
    }
    return true;
  } else {
    static_assert(sizeof(T) % sizeof(float) == 0);
    // Reads the elements as one flat run of floats: three Vector3 make nine. They are compared
    // with FloatEq and not as raw bytes, so that NaN matches NaN and 0.0 matches -0.0.
    const float* x = reinterpret_cast<const float*>(a->data());
    const float* y = reinterpret_cast<const float*>(b->data());
    size_t n = a->size() * comps;
    for (size_t i = 0; i < n; ++i)
      if (!FloatEq(x[i], y[i])) return false;
    return true;
  }
}

}  // namespace

bool Value::DeepEquals(const Value& a, const Value& b, int maxDepth) {
  if (a.kind_ != b.kind_) return false;
  if (!a.IsReference()) return a == b;
  // The same object equals itself without a walk, which saves time on shared parts and works even
  // with no depth left.
  if (a.Identity() == b.Identity()) return true;
  // Bounds the recursion for cyclic data. With maxDepth 1, two lists of Ints are compared in full,
  // but lists nested in them are equal only if they are the same object.
  if (maxDepth <= 0) return false;
  switch (a.kind_) {
    case ValueKind::Bytes: return VecEq(a.u_.bytes, b.u_.bytes, 1);
    case ValueKind::BoolArray: return VecEq(a.u_.bools, b.u_.bools, 1);
    case ValueKind::IntArray: return VecEq(a.u_.ints, b.u_.ints, 1);
    case ValueKind::FloatArray: return VecEq(a.u_.floats, b.u_.floats, 1);
    case ValueKind::Vector2Array: return VecEq(a.u_.v2s, b.u_.v2s, 2);
    case ValueKind::Vector3Array: return VecEq(a.u_.v3s, b.u_.v3s, 3);
    case ValueKind::Vector4Array: return VecEq(a.u_.v4s, b.u_.v4s, 4);
    case ValueKind::ColorArray: return VecEq(a.u_.colors, b.u_.colors, 4);
    case ValueKind::Color32Array: return VecEq(a.u_.color32s, b.u_.color32s, 1);
    case ValueKind::List: case ValueKind::Stack: case ValueKind::Queue: {
      const ValueList& x = *a.u_.list;
      const ValueList& y = *b.u_.list;
      if (x.size() != y.size()) return false;
      for (size_t i = 0; i < x.size(); ++i)
        if (!DeepEquals(x[i], y[i], maxDepth - 1)) return false;
      return true;
    }
    case ValueKind::Map: {
      const ValueMap& x = *a.u_.map;
      const ValueMap& y = *b.u_.map;
      // Keys are unique within a map, so equal sizes and each key of x found in y prove that the
      // key sets match. Order does not matter. Keys are matched by Find, so a container used as a
      // key must be the same object in both maps.
      if (x.size() != y.size()) return false;
      for (const auto& [k, v] : x) {
        const Value* w = y.Find(k);
        if (!w || !DeepEquals(v, *w, maxDepth - 1)) return false;
      }
      return true;
    }
    case ValueKind::Array: {
      const ValueArray& x = *a.u_.array;
      const ValueArray& y = *b.u_.array;
      // The lengths are compared as well as the items: a 2 by 3 and a 3 by 2 array with the same
      // six items differ.
      if (!(x.elementType == y.elementType) || x.lengths != y.lengths ||
          x.items.size() != y.items.size())
        return false;
      for (size_t i = 0; i < x.items.size(); ++i)
        if (!DeepEquals(x.items[i], y.items[i], maxDepth - 1)) return false;
      return true;
    }
    case ValueKind::Record: {
      const ValueRecord& x = *a.u_.record;
      const ValueRecord& y = *b.u_.record;
      if (x.module != y.module || x.typeName != y.typeName || x.fields.size() != y.fields.size())
        return false;
      // Fields are compared by position, so the same fields in another order are unequal.
      for (size_t i = 0; i < x.fields.size(); ++i)
        if (x.fields[i].first != y.fields[i].first ||
            !DeepEquals(x.fields[i].second, y.fields[i].second, maxDepth - 1))
          return false;
      return true;
    }
    default: return false;
  }
}

// ===========================================================================
// ValueMap

void ValueMap::Reserve(size_t n, ValueArena* arena) {
  // Does nothing when there is room already, so it does not shrink the map or move it into the
  // given arena.
  if (n <= capacity_) return;
  // Keeps counts, and the index + 1 stored in slots_, within 32 bits.
  if (n > UINT32_MAX / 2) throw std::length_error("map too large");
  // Allocated before any entry moves, so a failure here leaves the map as it was.
  Entry* block = static_cast<Entry*>(arena ? arena->TakeBlock(n * sizeof(Entry), alignof(Entry))
                                           : ::operator new(n * sizeof(Entry)));
  // slots_ needs no change: it holds positions, and each entry keeps its own. Pointers from Find
  // do go stale.
  for (uint32_t i = 0; i < size_; ++i) {
    new (&block[i]) Entry(std::move(entries_[i]));
    entries_[i].~Entry();
  }
  // Release clears these along with the block, so they are saved and put back.
  const uint32_t size = size_;
  const uint64_t shortKeys = shortKeys_;
  size_ = 0;  // the old entries are moved out: only the block goes
  Release();
  entries_ = block;
  size_ = size;
  shortKeys_ = shortKeys;
  capacity_ = static_cast<uint32_t>(n);
  // Set after Release, which reads the old arena_ to decide where the old block goes.
  arena_ = arena;
}

// Leaves slots_ as it is, so a caller that goes on using the map must keep, replace or clear it.
void ValueMap::Release() noexcept {
  for (uint32_t i = 0; i < size_; ++i) entries_[i].~Entry();
  if (entries_) {
    // arena_ records where the block came from. Arena memory must not reach operator delete, nor
    // heap memory the arena.
    if (arena_) arena_->GiveBackBlock();
    else ::operator delete(entries_);
  }
  entries_ = nullptr;
  size_ = capacity_ = 0;
  arena_ = nullptr;
  shortKeys_ = 0;
}

// Copied slots stay right because each entry keeps its position. The copy takes its block from the
// heap, even if the source sits in an arena, and has capacity for just its own entries.
ValueMap::ValueMap(const ValueMap& o) : slots_(o.slots_) {
  Reserve(o.size_, nullptr);
  for (const Entry& e : o) new (&entries_[size_++]) Entry(e);
  shortKeys_ = o.shortKeys_;
}

ValueMap::ValueMap(ValueMap&& o) noexcept
    : entries_(o.entries_), size_(o.size_), capacity_(o.capacity_), arena_(o.arena_),
      shortKeys_(o.shortKeys_), slots_(std::move(o.slots_)) {
  // Without this both destructors would release the same block.
  o.entries_ = nullptr;
  o.size_ = o.capacity_ = 0;
  o.arena_ = nullptr;
  o.shortKeys_ = 0;
  // A moved-from vector need not be empty, and leftover slots would point lookups at entries that
  // are gone.
  o.slots_.clear();
}

ValueMap& ValueMap::operator=(const ValueMap& o) {
  // The full copy is made first, so this map is unchanged if it throws.
  if (this != &o) *this = ValueMap(o);
  return *this;
}

ValueMap& ValueMap::operator=(ValueMap&& o) noexcept {
  if (this != &o) {
    // o may live inside one of this map's values: take it over before letting go.
    ValueMap tmp(std::move(o));
    Release();
    entries_ = tmp.entries_;
    size_ = tmp.size_;
    capacity_ = tmp.capacity_;
    arena_ = tmp.arena_;
    shortKeys_ = tmp.shortKeys_;
    slots_ = std::move(tmp.slots_);
    // tmp's destructor would otherwise free the block just taken over.
    tmp.entries_ = nullptr;
    tmp.size_ = tmp.capacity_ = 0;
    tmp.arena_ = nullptr;
    tmp.shortKeys_ = 0;
  }
  return *this;
}

ValueMap::~ValueMap() { Release(); }

// Returns the index, so the check can sit inside a subscript expression.
size_t ValueMap::Checked(size_t i) const {
  if (i >= size_) throw std::out_of_range("ValueMap entry " + std::to_string(i));
  return i;
}

// Adds the key's bits to a filter over the inline string keys. Bits are only added here, so a
// missing bit proves a short key absent, while a set bit proves nothing. Other keys add no bits
// and are looked up without the filter.
inline void ValueMap::NoteKey(const Value& key) noexcept {
  if (key.IsShortString()) {
    uint64_t w0;
    std::memcpy(&w0, key.u_.s, 8);
    shortKeys_ |= ShortKeyBits(key.small_, w0);
  }
}

// Inlined where entries are added: every decoded entry comes this way.
[[gnu::always_inline]] inline void ValueMap::Append(Value&& key, Value&& value) {
  // Grows 0, 4, 8, 16 and so on. The new block comes from the heap, so a map that outgrows its
  // arena block leaves the arena.
  if (size_ == capacity_) [[unlikely]] Reserve(capacity_ < 4 ? 4 : size_t{capacity_} * 2, nullptr);
  NoteKey(key);
  new (&entries_[size_]) Entry(std::move(key), std::move(value));
  // Counted only once the entry is built. The caller must have ruled out a duplicate key and must
  // call IndexEntry afterwards.
  ++size_;
}

// Moves later entries down by one, which keeps their order but costs time in proportion to the
// size. slots_ then holds stale positions until Rebuild runs. i must be below size_.
void ValueMap::EraseAt(size_t i) noexcept {
  for (size_t k = i + 1; k < size_; ++k) entries_[k - 1] = std::move(entries_[k]);
  entries_[--size_].~Entry();
  // Other keys may share the erased key's bit.
  shortKeys_ = 0;
  for (size_t k = 0; k < size_; ++k) NoteKey(entries_[k].first);
}

// Probes from the hash until it meets the key or an empty slot, and returns that slot either way,
// so lookup and insertion share it. A slot holds 0 for empty or entry index + 1. slots_ must not
// be empty. With a null key, the text skey is compared instead.
size_t ValueMap::LookupSlot(size_t hash, const Value* key, std::string_view skey) const noexcept {
  // The slot count is a power of two, so the mask stands in for a modulo.
  const size_t mask = slots_.size() - 1;
  size_t i = hash & mask;
  while (true) {
    uint32_t s = slots_[i];
    if (s == 0) return i;
    const Value& k = entries_[s - 1].first;
    if (key ? k == *key : k == skey) return i;
    // Wraps at the end: with 32 slots, 31 is followed by 0. The loop ends because the table is
    // kept at most half full.
    i = (i + 1) & mask;
  }
}

namespace {

// Reads a T from any address, aligned or not; T must be trivially copyable.
template <class T>
inline T LoadBytes(const char* p) noexcept {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// The 16 bytes a short string of n (< 16) bytes holds, zero-padded, as two little-endian
// words. Built from overlapping loads that stay inside the key's own bytes: no byte past
// p + n is read, and no library call is made.
inline void PackShort(const char* p, size_t n, uint64_t& w0, uint64_t& w1) noexcept {
  // The shifts below place a key's first byte in the lowest bits, which matches a plain load of
  // the stored bytes only on a little-endian machine.
  static_assert(std::endian::native == std::endian::little, "short strings are read as words");
  w0 = 0;
  w1 = 0;
  // For n = 11, w0 takes bytes 0 to 7; the second load takes bytes 3 to 10 and drops 40 bits,
  // which leaves bytes 8 to 10. n = 8 is excluded there because a shift by 64 bits is undefined.
  if (n >= 8) {
    w0 = LoadBytes<uint64_t>(p);
    // The last eight bytes, shifted down past those already in w0.
    if (n > 8) w1 = LoadBytes<uint64_t>(p + n - 8) >> (8 * (16 - n));
  } else if (n >= 4) {
    // For n = 6 the loads cover bytes 0 to 3 and 2 to 5. Shifted by 16 bits, the shared bytes 2
    // and 3 land on themselves, so the OR leaves them unchanged.
    const uint64_t lo = LoadBytes<uint32_t>(p);
    const uint64_t hi = LoadBytes<uint32_t>(p + n - 4);
    w0 = lo | hi << (8 * (n - 4));
  } else if (n > 0) {
    const auto byte = [p](size_t i) { return uint64_t{static_cast<unsigned char>(p[i])} << (8 * i); };
    // First, middle and last byte cover lengths 1 to 3 without a branch: length 1 reads byte 0
    // three times, length 2 reads 0, 1, 1.
    w0 = byte(0) | byte(n / 2) | byte(n - 1);
  }
}

}  // namespace

// Lookups by short text are most of a book's reads: the whole path below is inlined into
// Find and Remove, and only hashed maps and long keys leave it.
[[gnu::always_inline]] inline const ValueMap::Entry* ValueMap::ShortEntry(
    uint8_t n, uint64_t w0, uint64_t w1, std::string_view key) const noexcept {
  const uint64_t bits = ShortKeyBits(n, w0);
  // All the key's bits must be present. Most lookups for absent keys can end here without touching
  // an entry.
  if ((shortKeys_ & bits) != bits) return nullptr;
  if (!slots_.empty()) [[unlikely]] {
    const size_t i = IndexOfOther(key);
    return i == npos ? nullptr : entries_ + i;
  }
  for (const Entry *e = entries_, *end = entries_ + size_; e != end; ++e) {
    // Short strings are zero-padded, so their kind, length and two words decide. The
    // first word (set for every kind) rules out nearly every other key on its own.
    const Value& k = e->first;
    // The length is needed beside the words: "ab" and "ab" followed by a zero byte have the same
    // 16 bytes.
    if (LoadBytes<uint64_t>(k.u_.s) == w0 && k.kind_ == ValueKind::String && k.small_ == n &&
        LoadBytes<uint64_t>(k.u_.s + 8) == w1)
      return e;
  }
  return nullptr;
}

[[gnu::always_inline]] inline const ValueMap::Entry* ValueMap::EntryOf(std::string_view key) const noexcept {
  // From 16 bytes on a key cannot be inline, so neither the filter nor PackShort applies.
  if (key.size() >= 16) [[unlikely]] {
    const size_t i = IndexOfOther(key);
    return i == npos ? nullptr : entries_ + i;
  }
  uint64_t w0, w1;
  PackShort(key.data(), key.size(), w0, w1);
  return ShortEntry(static_cast<uint8_t>(key.size()), w0, w1, key);
}

size_t ValueMap::IndexOf(std::string_view key) const noexcept {
  const Entry* e = EntryOf(key);
  return e ? static_cast<size_t>(e - entries_) : npos;
}

// Takes any key in a hashed map, but only long ones in a linear map: a short key would be missed
// by the scan below.
size_t ValueMap::IndexOfOther(std::string_view key) const noexcept {
  if (!slots_.empty()) {
    uint32_t s = slots_[LookupSlot(Value::HashString(key), nullptr, key)];
    return s ? s - 1 : npos;
  }
  // A linear map is only asked here for a long key, which only a heap string can equal.
  for (size_t i = 0; i < size_; ++i) {
    const Value& k = entries_[i].first;
    if (k.kind_ == ValueKind::String && k.small_ == Value::kHeapString && k.AsStringUnchecked() == key)
      return i;
  }
  return npos;
}

// Strings must go by their text, since the table places them by HashString. A short key is already
// padded in its own buffer, so its two words are loaded directly, without PackShort.
[[gnu::always_inline]] inline size_t ValueMap::IndexOf(const Value& key) const noexcept {
  if (key.IsShortString()) [[likely]] {
    const Entry* e = ShortEntry(key.small_, LoadBytes<uint64_t>(key.u_.s),
                                LoadBytes<uint64_t>(key.u_.s + 8), key.AsStringUnchecked());
    return e ? static_cast<size_t>(e - entries_) : npos;
  }
  if (key.IsString()) return IndexOf(key.AsStringUnchecked());
  if (slots_.empty()) {
    for (size_t i = 0; i < size_; ++i)
      if (entries_[i].first == key) return i;
    return npos;
  }
  uint32_t s = slots_[LookupSlot(key.Hash(), &key, {})];
  return s ? s - 1 : npos;
}

// Builds the table anew from the entries. Remove needs this because later entries have moved, and
// because emptying one slot would break probe chains that run across it.
void ValueMap::Rebuild() {
  slots_.clear();
  // A small map has no table, and the empty slots_ is what tells lookups to scan.
  if (size_ <= kLinearMax) return;
  // The size doubles from 16 until at least half the slots are free: 20 entries need 40, so the
  // table gets 64.
  size_t cap = 16;
  while (cap < size_t{size_} * 2) cap <<= 1;
  slots_.assign(cap, 0);
  for (size_t e = 0; e < size_; ++e) {
    const Value& k = entries_[e].first;
    size_t slot = k.IsString() ? LookupSlot(Value::HashString(k.AsString()), nullptr, k.AsString())
                               : LookupSlot(k.Hash(), &k, {});
    slots_[slot] = static_cast<uint32_t>(e + 1);
  }
}

// Call it once right after Append, with e as the new last entry; size_ already counts it.
void ValueMap::IndexEntry(size_t e) {
  if (size_ <= kLinearMax) return;
  // Also true when the map first passes kLinearMax, as slots_ is still empty then; Rebuild indexes
  // all entries, the new one included. A table of 64 lasts up to 32 entries, and the 33rd brings
  // 128.
  if (slots_.size() < size_t{size_} * 2) {
    Rebuild();
    return;
  }
  const Value& k = entries_[e].first;
  size_t slot = k.IsString() ? LookupSlot(Value::HashString(k.AsString()), nullptr, k.AsString())
                             : LookupSlot(k.Hash(), &k, {});
  slots_[slot] = static_cast<uint32_t>(e + 1);
}

// The pointer is good until the map grows, removes an entry or is cleared.
const Value* ValueMap::Find(std::string_view key) const noexcept {
  const Entry* e = EntryOf(key);
  return e ? &e->second : nullptr;
}
Value* ValueMap::Find(std::string_view key) noexcept {
  // The entry is this map's own: only the lookup is const.
  const Entry* e = EntryOf(key);
  return e ? &entries_[e - entries_].second : nullptr;
}
const Value* ValueMap::Find(const Value& key) const noexcept {
  size_t i = IndexOf(key);
  return i == npos ? nullptr : &entries_[i].second;
}
Value* ValueMap::Find(const Value& key) noexcept {
  size_t i = IndexOf(key);
  return i == npos ? nullptr : &entries_[i].second;
}

// Returns a copy. A missing key and a key stored with a Null value look the same; use Find to tell
// them apart.
Value ValueMap::Get(std::string_view key) const {
  const Value* v = Find(key);
  return v ? *v : Value();
}
Value ValueMap::Get(const Value& key) const {
  const Value* v = Find(key);
  return v ? *v : Value();
}

// Replaces the value of an existing key, which keeps its position; a new key goes to the end.
void ValueMap::Set(Value key, Value value) {
  if (key.IsNull()) throw std::invalid_argument("map key is null");
  SetMoved(std::move(key), std::move(value));
}

// Leaves out the null check, so the caller must ensure that the key is not Null.
void ValueMap::SetMoved(Value&& key, Value&& value) {
  size_t i = IndexOf(key);
  if (i != npos) {
    entries_[i].second = std::move(value);
    return;
  }
  Append(std::move(key), std::move(value));
  IndexEntry(size_ - 1);
}

// Leaves an existing entry untouched and returns false; the value passed in is then discarded.
bool ValueMap::Insert(Value key, Value value) {
  if (key.IsNull()) throw std::invalid_argument("map key is null");
  if (IndexOf(key) != npos) return false;
  Append(std::move(key), std::move(value));
  IndexEntry(size_ - 1);
  return true;
}

// key may refer to a key in this very map: it is not read again once EraseAt has moved the
// entries. Each removal shifts entries and rebuilds the index, so its cost grows with the map.
bool ValueMap::Remove(const Value& key) {
  size_t i = IndexOf(key);
  if (i == npos) return false;
  EraseAt(i);
  Rebuild();
  return true;
}

bool ValueMap::Remove(std::string_view key) {
  size_t i = IndexOf(key);
  if (i == npos) return false;
  EraseAt(i);
  Rebuild();
  return true;
}

// Keeps the block, its capacity and its arena, so the map can be refilled without allocating
// entries again.
void ValueMap::Clear() noexcept {
  for (uint32_t i = 0; i < size_; ++i) entries_[i].~Entry();
  size_ = 0;
  shortKeys_ = 0;
  slots_.clear();
}

// ===========================================================================

ValueElementType ValueElementType::ArrayOf(ValueElementType elem, int rank) {
  ValueElementType t(ValueKind::Array);
  t.rank = rank;
  // The element type is shared and const, so copies of a nested array type can point at the same
  // one.
  t.element = std::make_shared<const ValueElementType>(std::move(elem));
  return t;
}

ValueElementType ValueElementType::RecordType(std::string module, std::string typeName) {
  ValueElementType t(ValueKind::Record);
  t.module = std::move(module);
  t.typeName = std::move(typeName);
  return t;
}

// Arrays compare rank and then the element type, recursively. An array type with no element set
// equals nothing, not even itself. Other kinds, records aside, are settled by the kind alone.
bool operator==(const ValueElementType& a, const ValueElementType& b) {
  if (a.kind != b.kind) return false;
  if (a.kind == ValueKind::Array)
    return a.rank == b.rank && a.element && b.element && *a.element == *b.element;
  if (a.kind == ValueKind::Record) return a.module == b.module && a.typeName == b.typeName;
  return true;
}

// Scans in order, so with repeated names the first one wins. The pointer refers into fields and is
// stale once that container reallocates.
const Value* ValueRecord::Field(std::string_view name) const noexcept {
  for (const auto& f : fields)
    if (f.first == name) return &f.second;
  return nullptr;
}
