/*
 * Reads lenient JSON text into a Value tree and writes such a tree back as ASCII text. The reader
 * converts its input to UTF-16 and descends recursively: ParseValue classifies the next unit with
 * LookAhead and hands over to the parser for that token, all of them advancing one shared
 * position. A false return passes straight up, and the public functions turn it into a null Value.
 * The writer recurses over the tree in the same way, appending to one buffer, and gives up on the
 * whole text at the first value it cannot write. Both sides limit nesting to kMaxDepth.
 */
#include "foundation/formats/JSON.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace NuvoraWerk::Prefs {


// ===========================================================================
// Reading

struct JSON::Reader {
  std::u16string buf;  // private copy of the input; strings are decoded into its front
  size_t pos = 0;
  // Lowered again only when a container closes properly, so after a failed parse the count is
  // stale and the Reader is not fit for another one.
  int depth = 0;

  explicit Reader(std::string_view json) : buf(Utf16::FromUtf8(json)) {}

  size_t n() const { return buf.size(); }

  static bool IsDigit(char16_t c) { return c >= '0' && c <= '9'; }
  static bool IsLetter(char16_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

  // Every unit up to 0x20 counts as blank, which takes in all the control characters and not just
  // the four JSON blanks.
  void SkipBlanks() {
    while (pos < n() && buf[pos] <= 0x20) ++pos;
  }

  // The subtraction is unsigned, so pos must not be past the end; LookAhead has checked that
  // before it calls.
  bool At(std::u16string_view word) const {
    return n() - pos >= word.size() && std::u16string_view(buf).substr(pos, word.size()) == word;
  }

  // Skips blanks but leaves pos on the token itself, so the parser chosen from the result still
  // finds its opening unit, and a second call gives the same answer.
  int LookAhead() {
    SkipBlanks();
    if (pos >= n()) return TOKEN_NONE;
    char16_t c = buf[pos];
    switch (c) {
      case '{': return TOKEN_CURLY_OPEN;
      case '}': return TOKEN_CURLY_CLOSE;
      case '[': return TOKEN_SQUARED_OPEN;
      case ']': return TOKEN_SQUARED_CLOSE;
      case ':': return TOKEN_COLON;
      case ',': return TOKEN_COMMA;
      case '"':
      case '\'': return TOKEN_STRING;
      case '-': return TOKEN_NUMBER;
      default: break;
    }
    if (IsDigit(c)) return TOKEN_NUMBER;
    if (c == 't' && At(u"true")) return TOKEN_TRUE;
    if (c == 'f' && At(u"false")) return TOKEN_FALSE;
    if (c == 'n' && At(u"null")) return TOKEN_NULL;
    if (IsLetter(c) || c == '_') return TOKEN_KEY_STRING;
    return TOKEN_NONE;
  }

  // On success pos stands just after the value; what follows is left to the caller. On failure out
  // is untouched and pos stays where reading stopped, which Decode uses to report the error
  // offset.
  bool ParseValue(Value& out) {
    switch (LookAhead()) {
      case TOKEN_STRING: {
        std::string s;
        if (!ParseString(s)) return false;
        out = Value(std::move(s));
        return true;
      }
      case TOKEN_NUMBER: return ParseNumber(out);
      case TOKEN_CURLY_OPEN: return ParseObject(out);
      case TOKEN_SQUARED_OPEN: return ParseArray(out);
      case TOKEN_TRUE: pos += 4; out = Value(true); return true;
      case TOKEN_FALSE: pos += 5; out = Value(false); return true;
      case TOKEN_NULL: pos += 4; out = Value(); return true;
      // An unquoted word in value position is taken as a string, so [abc] gives one element,
      // "abc".
      case TOKEN_KEY_STRING: {
        std::string s;
        if (!ParseKey(s)) return false;
        out = Value(std::move(s));
        return true;
      }
      default: return false;
    }
  }

  bool ParseObject(Value& out) {
    // Bounds the recursion, and so the stack used by hostile nesting: 256 open containers are
    // accepted and the 257th fails.
    if (depth >= kMaxDepth) return false;
    ++depth;
    auto map = std::make_shared<ValueMap>(6);
    ++pos;  // {
    while (true) {
      int t = LookAhead();
      if (t == TOKEN_NONE) return false;
      if (t == TOKEN_CURLY_CLOSE) {
        ++pos;
        break;
      }
      // Commas are skipped wherever a key could start, so leading, doubled, trailing and absent
      // commas all read alike.
      if (t == TOKEN_COMMA) {
        ++pos;
        continue;
      }
      std::string key;
      if (!(t == TOKEN_KEY_STRING ? ParseKey(key) : ParseString(key))) return false;
      SkipBlanks();
      if (pos >= n() || buf[pos] != ':') return false;
      ++pos;
      Value v;
      if (!ParseValue(v)) return false;
      map->Set(Value(std::move(key)), std::move(v));
    }
    --depth;
    out = Value(std::move(map));
    return true;
  }

  bool ParseArray(Value& out) {
    if (depth >= kMaxDepth) return false;
    ++depth;
    auto list = std::make_shared<ValueList>();
    list->reserve(16);
    ++pos;  // [
    while (true) {
      int t = LookAhead();
      if (t == TOKEN_NONE) return false;
      // Commas are skipped, not counted: [1,,2] and [1 2] both give two elements, with no null for
      // the gap.
      if (t == TOKEN_COMMA) {
        ++pos;
        continue;
      }
      if (t == TOKEN_SQUARED_CLOSE) {
        ++pos;
        break;
      }
      Value v;
      if (!ParseValue(v)) return false;
      list->push_back(std::move(v));
    }
    --depth;
    out = Value(std::move(list));
    return true;
  }

  static int HexDigit(char16_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }
  static bool IsHexBlank(char16_t c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); }

  // Four units as a hexadecimal number, blanks around the digits allowed.
  bool ParseHex4(size_t at, char16_t& unit) const {
    // The caller has made sure that four units are left. Blanks are trimmed only at the ends: " 41
    // " gives 4 * 16 + 1 = 65, while a blank between digits fails.
    size_t b = at, e = at + 4;
    while (b < e && IsHexBlank(buf[b])) ++b;
    while (e > b && IsHexBlank(buf[e - 1])) --e;
    if (b == e) return false;
    unsigned v = 0;
    for (size_t i = b; i < e; ++i) {
      int d = HexDigit(buf[i]);
      if (d < 0) return false;
      v = v * 16 + static_cast<unsigned>(d);
    }
    unit = static_cast<char16_t>(v);
    return true;
  }

  // Expects pos on the opening quote. Either quote mark works, but the same one must close the
  // string, so the other may appear inside unescaped. Raw line breaks are kept as they are.
  bool ParseString(std::string& out) {
    const char16_t delim = buf[pos++];
    // Each escape consumes more units than it stores, so the write index cannot overtake pos. The
    // text already parsed is destroyed on the way, hence pos must never be moved back after a
    // string.
    size_t w = 0;  // decoded units go to the front of buf, always behind pos
    while (true) {
      if (pos >= n()) return false;
      char16_t c = buf[pos++];
      if (c == delim) break;
      if (c != '\\') {
        buf[w++] = c;
        continue;
      }
      if (pos >= n()) return false;
      char16_t e = buf[pos++];
      switch (e) {
        case '"': case '\'': case '/': case '\\': buf[w++] = e; break;
        case 'b': buf[w++] = 0x08; break;
        case 'f': buf[w++] = 0x0C; break;
        case 'n': buf[w++] = 0x0A; break;
        case 'r': buf[w++] = 0x0D; break;
        case 't': buf[w++] = 0x09; break;
        case 'u': {
          if (n() - pos < 4) return false;
          char16_t unit;
          if (!ParseHex4(pos, unit)) return false;
          // Stores one UTF-16 unit per escape. A character outside the basic plane arrives as two
          // escapes, and its halves meet only when the whole string is converted to UTF-8 below.
          buf[w++] = unit;
          pos += 4;
          break;
        }
        default: break;  // unknown escapes are dropped
      }
    }
    out = Utf16::ToUtf8(std::u16string_view(buf.data(), w));
    return true;
  }

  bool ParseKey(std::string& out) {
    size_t start = pos;
    while (pos < n() && (IsLetter(buf[pos]) || IsDigit(buf[pos]) || buf[pos] == '_')) ++pos;
    if (pos >= n()) return false;  // a word must be followed by something
    out.resize(pos - start);
    // The scan let through only ASCII letters, digits and underscores, so narrowing each unit to
    // char loses nothing.
    for (size_t i = start; i < pos; ++i) out[i - start] = static_cast<char>(buf[i]);
    return true;
  }

  // mantissa x 10^exponent, the exponent's sign and digits at [at, at + length).
  double ApplyExponent(double mantissa, size_t at, size_t length) const {
    bool negative = false;
    size_t i = at;
    if (buf[i] == '+' || buf[i] == '-') negative = buf[i++] == '-';
    int exponent = 0;
    // The cap keeps a long exponent from overflowing the int. It changes no result, as 10^9999 is
    // already infinite in a double and 10^-9999 is zero.
    for (; i < at + length; ++i) exponent = std::min(exponent * 10 + (buf[i] - '0'), 9999);
    return mantissa * std::pow(10.0, negative ? -exponent : exponent);
  }

  // An exponent: e or E, an optional sign and at least one digit.
  size_t ExponentLength(size_t at) const {
    // Returns the length including the e, so "e+05" gives 4. Zero means there is no exponent, and
    // the e then stays unread for the next token.
    if (at >= n() || (buf[at] != 'e' && buf[at] != 'E')) return 0;
    size_t i = at + 1;
    if (i < n() && (buf[i] == '+' || buf[i] == '-')) ++i;
    if (i >= n() || !IsDigit(buf[i])) return 0;
    while (i < n() && IsDigit(buf[i])) ++i;
    return i - at;
  }

  // Takes signs and points in any order; ParseNumber judges the run afterwards. That way "1-2"
  // fails as one bad number and is not split in two.
  void SkipNumberCharacters() {
    while (pos < n()) {
      char16_t c = buf[pos];
      if (c == '+' || c == '-' || c == '.' || IsDigit(c)) ++pos;
      else break;
    }
  }

  // Finds the extent of the number first, then reads it digit by digit. For "-12.5e1" the whole
  // part is 12 and the fraction 5 / 10, the exponent makes 12.5 into 125, and the sign goes on
  // last, giving -125.
  bool ParseNumber(Value& out) {
    const size_t start = pos;
    SkipNumberCharacters();
    const size_t mantissaEnd = pos;
    const size_t exponentLength = ExponentLength(pos);
    if (exponentLength > 0) {
      // Whatever number characters follow the exponent belong to it and make the number bad.
      pos += exponentLength;
      SkipNumberCharacters();
      if (pos != mantissaEnd + exponentLength) return false;
    }
    const size_t end = mantissaEnd;
    size_t i = start;
    bool negative = false;
    if (i < end && buf[i] == '-') {
      negative = true;
      ++i;
    }
    // Summed in double and rounded to single precision once, so long numbers read as the nearest float.
    double value = 0.0;
    while (i < end && IsDigit(buf[i])) value = value * 10.0 + (buf[i++] - '0');
    int64_t f = 0;
    int digits = 0;
    if (i < end && buf[i] == '.') {
      ++i;
      while (i < end && IsDigit(buf[i])) {
        // Seventeen digits fit an int64_t and match the last entry of _powLookup. Further digits
        // are stepped over without being counted, as they are far below float precision.
        if (digits < 17) {
          f = f * 10 + (buf[i] - '0');
          ++digits;
        }
        ++i;
      }
    }
    // Anything left over, such as the second point in "1.2.3" or a sign in the middle, makes the
    // number bad. A bare trailing point is accepted, so "5." reads as 5.
    if (i != end) return false;
    double result = value + static_cast<double>(f) / static_cast<double>(_powLookup[digits]);
    if (exponentLength > 0) result = ApplyExponent(result, mantissaEnd + 1, exponentLength - 1);
    // Whole numbers above 2^24 may lose their last digits here: 16777217 becomes 16777216.
    out = Value(static_cast<float>(negative ? -result : result));
    return true;
  }
};

// Only the first value counts; text after it is not examined, so "1 x" decodes to 1.
Value JSON::Decode(std::string_view json) {
  Reader r(json);
  Value v;
  return r.ParseValue(v) ? v : Value();
}

Value JSON::Decode(std::string_view json, size_t& errorOffset) {
  Reader r(json);
  Value v;
  if (r.ParseValue(v)) {
    errorOffset = std::string_view::npos;
    return v;
  }
  // Map the unit position back to a byte offset of the UTF-8 text.
  size_t units = 0, bytes = 0;
  // Recounts the original text, since buf may have been overwritten. For an unclosed string ["
  // followed by a two-byte letter, reading stops at unit 3, and the walk adds 1, 1 and 2 bytes to
  // give offset 4.
  while (bytes < json.size() && units < r.pos) {
    unsigned char c = static_cast<unsigned char>(json[bytes]);
    size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    // A sequence cut off at the end of the text must not carry the offset past it.
    len = std::min(len, json.size() - bytes);
    units += Utf16::Length(json.substr(bytes, len));
    bytes += len;
  }
  errorOffset = bytes;
  return Value();
}

Value JSON::JsonDecode(std::string_view json) {
  Value v = Decode(json);
  return v.IsMap() ? v : Value();
}

Value JSON::JsonDecode(std::string_view json, int32_t startindex, bool& success) {
  Reader r(json);
  // An index equal to the length passes this test but finds no token, so it too ends with success
  // false.
  if (startindex < 0 || static_cast<size_t>(startindex) > r.n()) {
    success = false;
    return Value();
  }
  r.pos = static_cast<size_t>(startindex);
  Value v;
  success = r.ParseValue(v);
  return success ? v : Value();
}

Value JSON::JsonDecode(const char* json, int32_t startindex, bool& success) {
  if (!json) {
    // A null pointer counts as a successfully read null value, unlike empty text, which fails.
    success = true;
    return Value();
  }
  return JsonDecode(std::string_view(json), startindex, success);
}

// ===========================================================================
// Writing

namespace {

// General format with `precision` significant digits: fixed-point for decimal
// exponents -5 to precision - 1, else d.dddE+XX. Non-finite numbers have no
// JSON form and are written as null.
void AppendGeneral(std::string& out, double v, int precision) {
  if (!std::isfinite(v)) {
    out += "null";
    return;
  }
  if (v == 0.0) {
    out += std::signbit(v) ? "-0" : "0";
    return;
  }
  char buf[64];
  // One digit stands before the point, so precision - 1 decimals give the wanted total. Rounding
  // happens here, before the form is chosen: 9999999.6 at precision 7 becomes 1.000000e+07 and is
  // written as 1E+07.
  std::snprintf(buf, sizeof buf, "%.*e", precision - 1, v);
  const char* p = buf;
  bool negative = *p == '-';
  if (negative) ++p;
  std::string digits;
  while (*p && *p != 'e') {
    if (*p != '.') digits += *p;
    ++p;
  }
  int exp = *p == 'e' ? std::atoi(p + 1) : 0;
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  if (negative) out += '-';
  // The digits now carry no point or trailing zeros. 1250 is "125" with exponent 3 and gets one
  // zero back; 12.5 is "125" with exponent 1 and is split after two digits; 0.05 is "5" with
  // exponent -2 and gets one zero after "0.".
  if (exp >= -5 && exp < precision) {
    if (exp >= 0) {
      size_t intLen = static_cast<size_t>(exp) + 1;
      if (digits.size() <= intLen) {
        out += digits;
        out.append(intLen - digits.size(), '0');
      } else {
        out.append(digits, 0, intLen);
        out += '.';
        out.append(digits, intLen, std::string::npos);
      }
    } else {
      out += "0.";
      out.append(static_cast<size_t>(-exp - 1), '0');
      out += digits;
    }
  } else {
    out += digits[0];
    if (digits.size() > 1) {
      out += '.';
      out.append(digits, 1, std::string::npos);
    }
    char e[16];
    std::snprintf(e, sizeof e, "E%c%02d", exp < 0 ? '-' : '+', exp < 0 ? -exp : exp);
    out += e;
  }
}

// Decides which arrays may be written at all. Passing does not make the elements writable: a
// Record, Stack or Queue inside still fails in SerializeValue.
bool IsReferenceElement(const ValueElementType& t) {
  switch (t.kind) {
    case ValueKind::Null:  // any value
    case ValueKind::String:
    case ValueKind::Map:
    case ValueKind::List:
    case ValueKind::Array:
    case ValueKind::Record:
    case ValueKind::Stack:
    case ValueKind::Queue:
      return true;
    default:
      return false;
  }
}

}  // namespace

struct JSON::Writer {
  std::string out;
  // Identities of the containers on the path from the root to the current value. A container used
  // twice side by side is therefore written twice, and only one inside itself is refused.
  std::vector<const void*> open;

  Writer() { out.reserve(BUILDER_CAPACITY); }

  void SerializeString(std::string_view s) {
    out += '"';
    if (Utf16::IsAscii(s)) {
      for (char c : s) AppendUnit(static_cast<char16_t>(c));
    } else {
      // Escapes name UTF-16 units, so other text is converted first; a character outside the basic
      // plane comes out as two escapes.
      for (char16_t u : Utf16::FromUtf8(s)) AppendUnit(u);
    }
    out += '"';
  }

  void AppendUnit(char16_t c) {
    switch (c) {
      case '"': out += "\\\""; return;
      case '\\': out += "\\\\"; return;
      case 0x08: out += "\\b"; return;
      case 0x09: out += "\\t"; return;
      case 0x0A: out += "\\n"; return;
      case 0x0C: out += "\\f"; return;
      case 0x0D: out += "\\r"; return;
      default: break;
    }
    if (c >= 0x20 && c <= 0x7E) {
      out += static_cast<char>(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c));
      out += buf;
    }
  }

  // After a true result the caller must pop open once its container is written. Failure paths skip
  // the pop, because the whole Writer is then discarded.
  bool Enter(const Value& v) {
    if (static_cast<int>(open.size()) >= kMaxDepth) return false;
    if (std::find(open.begin(), open.end(), v.Identity()) != open.end()) return false;
    open.push_back(v.Identity());
    return true;
  }

  bool SerializeArray(const ValueList& items) {
    out += '[';
    bool first = true;
    for (const Value& e : items) {
      if (!first) out += ", ";
      first = false;
      if (!SerializeValue(e)) return false;
    }
    out += ']';
    return true;
  }

  bool SerializeValue(const Value& v) {
    switch (v.kind()) {
      case ValueKind::Null: out += "null"; return true;
      case ValueKind::String: SerializeString(v.AsString()); return true;
      case ValueKind::Map: {
        if (!Enter(v)) return false;
        out += '{';
        bool first = true;
        for (const auto& [k, e] : *v.AsMap()) {
          if (!first) out += ", ";
          first = false;
          // JSON names are strings, so a key of another kind is written in its text form.
          SerializeString(k.IsString() ? std::string(k.AsString()) : k.ToString());
          out += ':';
          if (!SerializeValue(e)) return false;
        }
        out += '}';
        open.pop_back();
        return true;
      }
      case ValueKind::List: {
        if (!Enter(v)) return false;
        if (!SerializeArray(*v.AsList())) return false;
        open.pop_back();
        return true;
      }
      case ValueKind::Array: {
        const ValueArray& a = *v.AsArray();
        if (a.rank() != 1 || !IsReferenceElement(a.elementType)) return false;
        if (!Enter(v)) return false;
        if (!SerializeArray(a.items)) return false;
        open.pop_back();
        return true;
      }
      case ValueKind::IntArray: {
        out += '[';
        bool first = true;
        // Integers cannot contain a container, so no Enter is needed here.
        for (int32_t i : *v.AsIntArray()) {
          if (!first) out += ", ";
          first = false;
          out += std::to_string(i);
        }
        out += ']';
        return true;
      }
      case ValueKind::Int: out += std::to_string(v.AsInt()); return true;
      case ValueKind::Byte: out += std::to_string(v.AsByte()); return true;
      case ValueKind::Float: AppendGeneral(out, v.AsFloat(), 7); return true;
      case ValueKind::Bool: out += v.AsBool() ? "true" : "false"; return true;
      case ValueKind::SByte:
      case ValueKind::Short:
      case ValueKind::UShort:
      case ValueKind::UInt:
      case ValueKind::Long:
      case ValueKind::ULong:
      case ValueKind::Double:
        // Going through a double with 15 digits shortens large integers: the Long
        // 1234567890123456789 is written as 1.23456789012346E+18.
        AppendGeneral(out, v.ToDouble(), 15);
        return true;
      default:
        return false;
    }
  }
};

std::optional<std::string> JSON::JsonEncode(const Value& json) {
  Writer w;
  if (!w.SerializeValue(json)) return std::nullopt;
  return std::move(w.out);
}

}  // namespace NuvoraWerk::Prefs
