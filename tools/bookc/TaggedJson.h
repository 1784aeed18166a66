/*
 * Turns text into a Value tree and a Value tree back into text. Reading takes two passes:
 * FromTaggedJson feeds the nlohmann SAX parser into Builder, which stacks up a tree of Node, and
 * then Reader::Convert walks that tree and hands one-key "$" objects to Tag. Writing is a single
 * recursive pass in which Writer::Write appends to one string and wraps kinds without a plain form
 * through Tagged and TagBody. The two sides must stay in step: a tag name, element name or body
 * shape changed in Writer needs the same change in Reader. ElementNames is the one table both of
 * them use.
 */
#pragma once
// Tagged JSON: the text form of a Value tree that bookc reads and bookdump writes.
// Plain JSON maps to the common kinds (integer literals -> Int, literals with a
// point or exponent -> Float, strings, booleans, null, arrays -> List, objects ->
// Map); every other kind is an object with one "$tag" key, e.g.
//   {"$vec3": [0, 1, 0]}  {"$color": [255, 255, 255, 255]}  {"$int[]": [1, 2]}
//   {"$date": "2024-05-01T10:00:00Z"}  {"$double": 0.1}  {"$map": [[1, "one"]]}
// Header-only so that both tools (and their test) share one definition.

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "foundation/formats/Value.h"

namespace bookc {

// Carries syntax errors, values that do not fit their tag and the writer's nesting limit, so a
// caller has one type to catch for both directions.
class TaggedJsonError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

namespace tagged_detail {

// A parsed JSON node that keeps the literal text of numbers, so floats are
// read straight into single precision.
struct Node {
  // The parser reports non-negative integer literals as UInt and negative ones as Int, so integer
  // code has to handle both. An integer literal too big for 64 bits comes in as Number.
  enum class Type { Null, Bool, Int, UInt, Number, String, Array, Object } type = Type::Null;
  bool b = false;
  int64_t i = 0;
  uint64_t u = 0;
  std::string text;  // string content, or the literal of a Number
  std::vector<Node> items;
  // A vector keeps the members in source order, which Reader::ElementType depends on because it
  // matches "array" and "rank" by position.
  std::vector<std::pair<std::string, Node>> members;
  // Key whose value has not arrived yet. It has meaning while this object sits on Builder's stack;
  // Add moves it into members.
  std::string pendingKey;
};

// Receives parser events and assembles the Node tree. Unfinished containers wait in open_, and a
// finished node goes to the container above it. Returning false from a handler stops the parse.
class Builder : public nlohmann::json_sax<nlohmann::json> {
 public:
  // Holds the result once done is true; until then it is a default Null node, which looks the same
  // as a parsed null.
  Node root;
  bool done = false;
  std::string error;

  bool null() override { return Add(Node{}); }
  bool boolean(bool v) override {
    Node n;
    n.type = Node::Type::Bool;
    n.b = v;
    return Add(std::move(n));
  }
  bool number_integer(number_integer_t v) override {
    Node n;
    n.type = Node::Type::Int;
    n.i = v;
    return Add(std::move(n));
  }
  bool number_unsigned(number_unsigned_t v) override {
    Node n;
    n.type = Node::Type::UInt;
    n.u = v;
    return Add(std::move(n));
  }
  // The parser's double is ignored and the literal kept, because going from text to double to
  // float can round twice and end on a different float than a direct read.
  bool number_float(number_float_t, const string_t& s) override {
    Node n;
    n.type = Node::Type::Number;
    n.text = s;
    return Add(std::move(n));
  }
  // The parser hands over its string by non-const reference, so the text can be moved out instead
  // of copied.
  bool string(string_t& s) override {
    Node n;
    n.type = Node::Type::String;
    n.text = std::move(s);
    return Add(std::move(n));
  }
  bool binary(binary_t&) override { return Fail("binary values are not JSON"); }
  bool start_object(std::size_t) override {
    // One data level can hold four containers open: a $record opens the tag object, its body, the
    // fields array and a [name, value] pair. 256 levels of that make 1024, the value of kMaxOpen.
    // Reader::Convert applies the limit of 256 to the data itself.
    if (open_.size() >= kMaxOpen) return Fail("nesting deeper than 256 levels");
    Node n;
    n.type = Node::Type::Object;
    open_.push_back(std::move(n));
    return true;
  }
  // Rejects a repeated key here, so Reader can look at members without caring which of two equal
  // names wins. The accepted key is parked in pendingKey because its value comes in a later event.
  bool key(string_t& k) override {
    Node& top = open_.back();
    for (const auto& m : top.members)
      if (m.first == k) return Fail("duplicate key \"" + k + "\"");
    top.pendingKey = std::move(k);
    return true;
  }
  bool end_object() override { return Close(); }
  bool start_array(std::size_t) override {
    if (open_.size() >= kMaxOpen) return Fail("nesting deeper than 256 levels");
    Node n;
    n.type = Node::Type::Array;
    open_.push_back(std::move(n));
    return true;
  }
  bool end_array() override { return Close(); }
  bool parse_error(std::size_t position, const std::string&,
                   const nlohmann::detail::exception& ex) override {
    // Leaves an error recorded by Fail in place, as it says more than a general syntax message.
    if (error.empty()) {
      std::string what = ex.what();
      // The parser counts bytes read, including the offending one, so one is taken off to get an
      // offset from zero. In "[1,x]" the x is the fourth byte read and is reported as byte 3. The
      // check for zero keeps the unsigned subtraction from wrapping.
      error = "syntax error at byte " + std::to_string(position > 0 ? position - 1 : 0) + ": " + what;
    }
    return false;
  }

 private:
  bool Fail(const std::string& what) {
    error = what;
    return false;
  }
  // Places a finished node: as the root when nothing is open, at the end of an open array, or
  // under the pending key of an open object. A lone scalar such as 5 takes the first branch and is
  // a complete document.
  bool Add(Node n) {
    if (open_.empty()) {
      root = std::move(n);
      done = true;
    } else if (open_.back().type == Node::Type::Array) {
      open_.back().items.push_back(std::move(n));
    } else {
      Node& top = open_.back();
      top.members.emplace_back(std::move(top.pendingKey), std::move(n));
    }
    return true;
  }
  // The node must leave the stack before Add runs, since Add attaches to open_.back(), which by
  // then has to be the parent.
  bool Close() {
    Node n = std::move(open_.back());
    open_.pop_back();
    return Add(std::move(n));
  }
  // Tags add a level of their own, so allow some room above the data limit.
  static constexpr size_t kMaxOpen = 1024;
  // Containers started but not yet ended, innermost last. A container is owned here until Close
  // moves it into its parent or into root.
  std::vector<Node> open_;
};

struct KindName {
  ValueKind kind;
  const char* name;
};
// Element type names for "$array", searched by name in Reader::ElementType and by kind in
// Writer::ElementTypeText, so names and kinds must both stay unique. Null stands for "any". Array
// and Record have no row because they are spelled as objects. Note that "color" is the byte form
// and "colorf" the float form.
inline const std::vector<KindName>& ElementNames() {
  static const std::vector<KindName> names = {
      {ValueKind::Null, "any"},       {ValueKind::Bool, "bool"},       {ValueKind::SByte, "sbyte"},
      {ValueKind::Byte, "byte"},      {ValueKind::Short, "short"},     {ValueKind::UShort, "ushort"},
      {ValueKind::Int, "int"},        {ValueKind::UInt, "uint"},       {ValueKind::Long, "long"},
      {ValueKind::ULong, "ulong"},    {ValueKind::Char, "char"},       {ValueKind::Float, "float"},
      {ValueKind::Double, "double"},  {ValueKind::String, "string"},   {ValueKind::DateTime, "date"},
      {ValueKind::Vector2, "vec2"},   {ValueKind::Vector3, "vec3"},    {ValueKind::Vector4, "vec4"},
      {ValueKind::Quaternion, "quat"}, {ValueKind::Rect, "rect"},      {ValueKind::Bounds, "bounds"},
      {ValueKind::Color, "colorf"},   {ValueKind::Color32, "color"},   {ValueKind::Map, "map"},
      {ValueKind::List, "list"},      {ValueKind::Stack, "stack"},     {ValueKind::Queue, "queue"},
      {ValueKind::Bytes, "byte[]"},   {ValueKind::BoolArray, "bool[]"}, {ValueKind::IntArray, "int[]"},
      {ValueKind::FloatArray, "float[]"}, {ValueKind::Vector2Array, "vec2[]"},
      {ValueKind::Vector3Array, "vec3[]"}, {ValueKind::Vector4Array, "vec4[]"},
      {ValueKind::ColorArray, "colorf[]"}, {ValueKind::Color32Array, "color[]"},
  };
  return names;
}

// ---------------------------------------------------------------------------
// Reading

class Reader {
 public:
  // Converts one node and recurses into its children. path exists for error messages and grows by
  // "/index" or "/key"; depth counts data levels from 0. In [[5]] the 5 is converted at depth 2
  // with path "/0/0".
  Value Convert(const Node& n, const std::string& path, int depth) {
    if (depth > 256) Fail(path, "nesting deeper than 256 levels");
    switch (n.type) {
      case Node::Type::Null: return Value();
      case Node::Type::Bool: return Value(n.b);
      case Node::Type::Int:
      // A bare integer has to fit 32 bits. 2147483648 fails here and must be written as {"$long":
      // 2147483648}.
      case Node::Type::UInt: return Value(Int32(n, path));
      case Node::Type::Number: return Value(Float(n, path));
      case Node::Type::String: return Value(n.text);
      case Node::Type::Array: {
        auto list = std::make_shared<ValueList>();
        list->reserve(n.items.size());
        for (size_t i = 0; i < n.items.size(); ++i)
          list->push_back(Convert(n.items[i], path + "/" + std::to_string(i), depth + 1));
        return Value(std::move(list));
      }
      case Node::Type::Object: {
        // An object is a tag when it has exactly one member and that key starts with '$'. {"$a":
        // 1} therefore fails as an unknown tag, while {"$a": 1, "b": 2} is an ordinary map. Depth
        // is passed on unchanged because the wrapper is notation, not a data level.
        if (n.members.size() == 1 && !n.members[0].first.empty() && n.members[0].first[0] == '$')
          return Tag(n.members[0].first, n.members[0].second, path + "/" + n.members[0].first,
                     depth);
        auto map = std::make_shared<ValueMap>(n.members.size());
        for (const auto& [k, v] : n.members) map->Set(Value(k), Convert(v, path + "/" + k, depth + 1));
        return Value(std::move(map));
      }
    }
    return Value();
  }

 private:
  // Marked noreturn so that value-returning functions may end in a call to it. An empty path means
  // the root and is shown as "/".
  [[noreturn]] static void Fail(const std::string& path, const std::string& what) {
    throw TaggedJsonError("at " + (path.empty() ? std::string("/") : path) + ": " + what);
  }

  // Returns the node it checked, so a caller can test the type and read a field in one expression.
  static const Node& Want(const Node& n, Node::Type t, const std::string& path, const char* what) {
    if (n.type != t) Fail(path, std::string("expected ") + what);
    return n;
  }

  // A size of 0 means that any length will do, so this cannot be used to demand an empty array.
  static const std::vector<Node>& Array(const Node& n, const std::string& path, size_t size = 0) {
    Want(n, Node::Type::Array, path, "an array");
    if (size && n.items.size() != size)
      Fail(path, "expected " + std::to_string(size) + " elements");
    return n.items;
  }

  template <class I>
  static I Integer(const Node& n, const std::string& path) {
    if (n.type == Node::Type::Int) {
      // The upper bound is compared as unsigned. For I = uint64_t the maximum would turn into -1
      // if cast to int64_t, and every positive value would then look too large.
      if (n.i < static_cast<int64_t>(std::numeric_limits<I>::min()) ||
          (n.i > 0 && static_cast<uint64_t>(n.i) > static_cast<uint64_t>(std::numeric_limits<I>::max())))
        Fail(path, std::to_string(n.i) + " is out of range");
      return static_cast<I>(n.i);
    }
    if (n.type == Node::Type::UInt) {
      if (n.u > static_cast<uint64_t>(std::numeric_limits<I>::max()))
        Fail(path, std::to_string(n.u) + " is out of range");
      return static_cast<I>(n.u);
    }
    Fail(path, "expected an integer");
  }

  // Makes the same range check as Integer<int32_t>, but first, so that the message can point to
  // $long. A node that is not an integer passes this test and is refused inside Integer.
  static int32_t Int32(const Node& n, const std::string& path) {
    if ((n.type == Node::Type::Int && (n.i < INT32_MIN || n.i > INT32_MAX)) ||
        (n.type == Node::Type::UInt && n.u > INT32_MAX))
      Fail(path, "integer out of the 32-bit range (use {\"$long\": n})");
    return Integer<int32_t>(n, path);
  }

  // Reads a number as F straight from its literal. JSON has no NaN or infinities, so those three
  // come as strings; they are understood where a tag or typed array asks for a number, while a
  // bare "NaN" elsewhere stays a string.
  template <class F>
  static F Real(const Node& n, const std::string& path) {
    switch (n.type) {
      case Node::Type::Int: return static_cast<F>(n.i);
      case Node::Type::UInt: return static_cast<F>(n.u);
      case Node::Type::Number: {
        F f{};
        const char* b = n.text.data();
        const char* e = b + n.text.size();
        auto r = std::from_chars(b, e, f);
        // Depends on F: 1e40 is a fine double but is out of range for a float.
        if (r.ec == std::errc::result_out_of_range) Fail(path, "number out of range: " + n.text);
        // The whole literal must be consumed, otherwise a valid prefix would be taken as the
        // number.
        if (r.ec != std::errc() || r.ptr != e) Fail(path, "bad number " + n.text);
        return f;
      }
      case Node::Type::String:
        if (n.text == "NaN") return std::numeric_limits<F>::quiet_NaN();
        if (n.text == "Infinity") return std::numeric_limits<F>::infinity();
        if (n.text == "-Infinity") return -std::numeric_limits<F>::infinity();
        [[fallthrough]];
      default: Fail(path, "expected a number");
    }
  }
  static float Float(const Node& n, const std::string& path) { return Real<float>(n, path); }

  // Reads exactly N numbers. The index is added to the path, so a bad third entry of a $vec3 is
  // reported under ".../$vec3/2".
  template <size_t N>
  static std::array<float, N> Floats(const Node& n, const std::string& path) {
    const auto& items = Array(n, path, N);
    std::array<float, N> f{};
    for (size_t i = 0; i < N; ++i) f[i] = Float(items[i], path + "/" + std::to_string(i));
    return f;
  }

  // Components are integers from 0 to 255 in the order r, g, b, a; 256, -1 or 1.0 is an error and
  // is not clamped.
  static Engine::Color32 Color32(const Node& n, const std::string& path) {
    const auto& items = Array(n, path, 4);
    uint8_t c[4];
    for (size_t i = 0; i < 4; ++i) c[i] = Integer<uint8_t>(items[i], path + "/" + std::to_string(i));
    return Engine::Color32(c[0], c[1], c[2], c[3]);
  }

  // Parses by position: 19 characters of date and time, an optional fraction, then an optional "Z"
  // or offset that must end the text.
  static DateTime Date(const Node& n, const std::string& path) {
    Want(n, Node::Type::String, path, "a date text like 2024-05-01T10:00:00Z");
    const std::string& s = n.text;
    int y, mo, d, h, mi, sec;
    int used = 0;
    // %n stores how many characters were read and is not counted in the result, hence 6. The test
    // for 19 refuses shortened fields: "2024-5-01T10:00:00" yields six numbers but uses 18
    // characters.
    if (std::sscanf(s.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &y, &mo, &d, &h, &mi, &sec, &used) != 6 ||
        used != 19)
      Fail(path, "bad date \"" + s + "\" (expected YYYY-MM-DDTHH:MM:SS[.fffffff][Z|+HH:MM])");
    size_t p = 19;
    int64_t frac = 0;
    if (p < s.size() && s[p] == '.') {
      ++p;
      // Scale drops by a factor of ten before each digit is added, so ".25" gives two tenths plus
      // five hundredths of TicksPerSecond. Digits after the seventh are accepted but dropped,
      // without rounding.
      int64_t scale = DateTime::TicksPerSecond;
      size_t digits = 0;
      while (p < s.size() && s[p] >= '0' && s[p] <= '9') {
        if (digits < 7) {
          scale /= 10;
          frac += (s[p] - '0') * scale;
        }
        ++digits;
        ++p;
      }
      if (digits == 0) Fail(path, "bad date fraction in \"" + s + "\"");
    }
    // Stays Unspecified when the text ends without "Z" or an offset, so such a time is not taken
    // to be UTC.
    DateTimeKind kind = DateTimeKind::Unspecified;
    int64_t offsetSeconds = 0;
    if (p < s.size() && s[p] == 'Z') {
      kind = DateTimeKind::Utc;
      ++p;
    } else if (p < s.size() && (s[p] == '+' || s[p] == '-')) {
      int oh, om;
      // The length test comes first, so that s[p + 3] is known to exist. It also requires the
      // offset to be the six characters "+HH:MM" at the very end.
      if (p + 6 != s.size() || std::sscanf(s.c_str() + p + 1, "%2d:%2d", &oh, &om) != 2 || s[p + 3] != ':')
        Fail(path, "bad date offset in \"" + s + "\"");
      offsetSeconds = (s[p] == '+' ? 1 : -1) * (oh * 3600 + om * 60);
      kind = DateTimeKind::Utc;
      p = s.size();
    }
    if (p != s.size()) Fail(path, "bad date \"" + s + "\"");
    try {
      DateTime t = DateTime::FromParts(y, mo, d, h, mi, sec, kind, frac);
      // The offset is subtracted to get from local time to UTC: 10:00:00+02:00 has an offset of
      // 7200 seconds and becomes 08:00:00 UTC.
      t.ticks -= offsetSeconds * DateTime::TicksPerSecond;
      return t;
    } catch (const std::out_of_range&) {
      Fail(path, "no such date \"" + s + "\"");
    }
  }

  // Accepts a name from ElementNames, an array of another element type, or a module and type pair
  // for a record. It recurses without a depth argument; what bounds it is Builder's cap on open
  // containers.
  static ValueElementType ElementType(const Node& n, const std::string& path) {
    if (n.type == Node::Type::String) {
      for (const auto& kn : ElementNames())
        if (n.text == kn.name) return ValueElementType(kn.kind);
      Fail(path, "unknown element type \"" + n.text + "\"");
    }
    Want(n, Node::Type::Object, path, "an element type");
    // Members are matched by position, so "array" has to come before "rank". ElementTypeText
    // writes them in that order.
    if (n.members.size() == 2 && n.members[0].first == "array" && n.members[1].first == "rank") {
      int rank = Integer<int>(n.members[1].second, path + "/rank");
      if (rank < 1 || rank > 4) Fail(path + "/rank", "rank must be 1 to 4");
      return ValueElementType::ArrayOf(ElementType(n.members[0].second, path + "/array"), rank);
    }
    if (n.members.size() == 1 && n.members[0].first == "record") {
      const auto& names = Array(n.members[0].second, path + "/record", 2);
      return ValueElementType::RecordType(
          Want(names[0], Node::Type::String, path + "/record/0", "a text").text,
          Want(names[1], Node::Type::String, path + "/record/1", "a text").text);
    }
    Fail(path, "expected {\"array\": T, \"rank\": n} or {\"record\": [module, type]}");
  }

  // Finds a member by name, so the parts of $array and $record may come in any order, and other
  // keys are ignored.
  static const Node& Member(const Node& n, const char* key, const std::string& path) {
    for (const auto& m : n.members)
      if (m.first == key) return m.second;
    Fail(path, std::string("missing \"") + key + "\"");
  }

  // Builds a packed vector of T by calling element with each item and its path. The first item
  // that does not fit throws, so no partly filled array gets out.
  template <class T, class F>
  static Value TypedArray(const Node& n, const std::string& path, F element) {
    const auto& items = Array(n, path);
    std::vector<T> out;
    out.reserve(items.size());
    for (size_t i = 0; i < items.size(); ++i) out.push_back(element(items[i], path + "/" + std::to_string(i)));
    return Value(std::make_shared<std::vector<T>>(std::move(out)));
  }

  // Builds the Value for one tag; path already ends in the tag name. Bodies that hold further
  // Values call Convert with depth + 1, which makes this and Convert mutually recursive.
  Value Tag(const std::string& tag, const Node& n, const std::string& path, int depth) {
    if (tag == "$int") return Value(Int32(n, path));
    if (tag == "$long") return Value(Integer<int64_t>(n, path));
    if (tag == "$ulong") return Value(Integer<uint64_t>(n, path));
    if (tag == "$uint") return Value(Integer<uint32_t>(n, path));
    if (tag == "$short") return Value(Integer<int16_t>(n, path));
    if (tag == "$ushort") return Value(Integer<uint16_t>(n, path));
    if (tag == "$sbyte") return Value(Integer<int8_t>(n, path));
    if (tag == "$byte") return Value(Integer<uint8_t>(n, path));
    // Takes either a one-unit string or a number. A character outside the basic plane, such as an
    // emoji, needs two UTF-16 units and is refused. Writer uses the number form, which also covers
    // surrogates.
    if (tag == "$char") {
      if (n.type == Node::Type::String) {
        std::u16string u = Utf16::FromUtf8(n.text);
        if (u.size() != 1) Fail(path, "expected one UTF-16 unit");
        return Value::Char(u[0]);
      }
      return Value::Char(Integer<uint16_t>(n, path));
    }
    if (tag == "$float") return Value(Float(n, path));
    if (tag == "$double") return Value(Real<double>(n, path));
    if (tag == "$string") return Value(Want(n, Node::Type::String, path, "a text").text);
    // Gives a string as UTF-16 code units, for content that a JSON string cannot carry unchanged.
    // [72, 105] becomes "Hi".
    if (tag == "$utf16") {
      const auto& items = Array(n, path);
      std::u16string u;
      for (size_t i = 0; i < items.size(); ++i)
        u.push_back(Integer<uint16_t>(items[i], path + "/" + std::to_string(i)));
      return Value(Utf16::ToUtf8(u));
    }
    if (tag == "$date") return Value(Date(n, path));
    if (tag == "$vec2") {
      auto f = Floats<2>(n, path);
      return Value(Engine::Vector2(f[0], f[1]));
    }
    if (tag == "$vec3") {
      auto f = Floats<3>(n, path);
      return Value(Engine::Vector3(f[0], f[1], f[2]));
    }
    if (tag == "$vec4") {
      auto f = Floats<4>(n, path);
      return Value(Engine::Vector4(f[0], f[1], f[2], f[3]));
    }
    // Components are assigned by name, which fixes the order in the text as x, y, z, w.
    if (tag == "$quat") {
      auto f = Floats<4>(n, path);
      Engine::Quaternion q;
      q.x = f[0]; q.y = f[1]; q.z = f[2]; q.w = f[3];
      return Value(q);
    }
    if (tag == "$rect") {
      auto f = Floats<4>(n, path);
      return Value(Engine::Rect(f[0], f[1], f[2], f[3]));
    }
    // Six flat numbers: the first three form the first vector given to Bounds and the last three
    // the second.
    if (tag == "$bounds") {
      auto f = Floats<6>(n, path);
      return Value(Engine::Bounds(Engine::Vector3(f[0], f[1], f[2]), Engine::Vector3(f[3], f[4], f[5])));
    }
    if (tag == "$colorf") {
      auto f = Floats<4>(n, path);
      return Value(Engine::Color(f[0], f[1], f[2], f[3]));
    }
    if (tag == "$color") return Value(Color32(n, path));
    if (tag == "$bool[]")
      return TypedArray<bool>(n, path, [](const Node& e, const std::string& p) {
        return Want(e, Node::Type::Bool, p, "true or false").b;
      });
    if (tag == "$byte[]")
      return TypedArray<uint8_t>(n, path, [](const Node& e, const std::string& p) { return Integer<uint8_t>(e, p); });
    if (tag == "$int[]")
      return TypedArray<int32_t>(n, path, [](const Node& e, const std::string& p) { return Int32(e, p); });
    if (tag == "$float[]")
      return TypedArray<float>(n, path, [](const Node& e, const std::string& p) { return Float(e, p); });
    if (tag == "$vec2[]")
      return TypedArray<Engine::Vector2>(n, path, [](const Node& e, const std::string& p) {
        auto f = Floats<2>(e, p);
        return Engine::Vector2(f[0], f[1]);
      });
    if (tag == "$vec3[]")
      return TypedArray<Engine::Vector3>(n, path, [](const Node& e, const std::string& p) {
        auto f = Floats<3>(e, p);
        return Engine::Vector3(f[0], f[1], f[2]);
      });
    if (tag == "$vec4[]")
      return TypedArray<Engine::Vector4>(n, path, [](const Node& e, const std::string& p) {
        auto f = Floats<4>(e, p);
        return Engine::Vector4(f[0], f[1], f[2], f[3]);
      });
    if (tag == "$colorf[]")
      return TypedArray<Engine::Color>(n, path, [](const Node& e, const std::string& p) {
        auto f = Floats<4>(e, p);
        return Engine::Color(f[0], f[1], f[2], f[3]);
      });
    if (tag == "$color[]")
      return TypedArray<Engine::Color32>(n, path, [](const Node& e, const std::string& p) { return Color32(e, p); });
    // The form for keys that a JSON object cannot express. Keys go through Convert, so a key may
    // be a number or a tagged value itself.
    if (tag == "$map") {
      const auto& pairs = Array(n, path);
      auto map = std::make_shared<ValueMap>(pairs.size());
      for (size_t i = 0; i < pairs.size(); ++i) {
        std::string p = path + "/" + std::to_string(i);
        const auto& kv = Array(pairs[i], p, 2);
        Value key = Convert(kv[0], p + "/0", depth + 1);
        if (key.IsNull()) Fail(p + "/0", "a map key cannot be null");
        // Builder's duplicate check sees object keys alone, so pairs need their own. Here keys are
        // compared as Values after conversion.
        if (map->Contains(key)) Fail(p + "/0", "duplicate key");
        map->Set(std::move(key), Convert(kv[1], p + "/1", depth + 1));
      }
      return Value(std::move(map));
    }
    // These share one body and differ in the wrapper at the end. Items keep the order of the text,
    // and Writer emits them in stored order, so a stack or queue is not reversed on a round trip.
    if (tag == "$list" || tag == "$stack" || tag == "$queue") {
      const auto& items = Array(n, path);
      auto list = std::make_shared<ValueList>();
      for (size_t i = 0; i < items.size(); ++i)
        list->push_back(Convert(items[i], path + "/" + std::to_string(i), depth + 1));
      if (tag == "$stack") return Value::Stack(std::move(list));
      if (tag == "$queue") return Value::Queue(std::move(list));
      return Value(std::move(list));
    }
    if (tag == "$array") {
      Want(n, Node::Type::Object, path, "{\"type\", \"lengths\", \"items\"}");
      auto arr = std::make_shared<ValueArray>();
      arr->elementType = ElementType(Member(n, "type", path), path + "/type");
      const auto& lengths = Array(Member(n, "lengths", path), path + "/lengths");
      if (lengths.empty() || lengths.size() > 4) Fail(path + "/lengths", "expected 1 to 4 lengths");
      // The product of the lengths must match the number of items: lengths [2, 3] need 6 items in
      // one flat list, and a length of 0 needs an empty one.
      size_t total = 1;
      for (size_t i = 0; i < lengths.size(); ++i) {
        int32_t len = Int32(lengths[i], path + "/lengths/" + std::to_string(i));
        if (len < 0) Fail(path + "/lengths", "negative length");
        arr->lengths.push_back(len);
        total *= static_cast<size_t>(len);
      }
      const auto& items = Array(Member(n, "items", path), path + "/items");
      if (items.size() != total)
        Fail(path + "/items", "expected " + std::to_string(total) + " items for the lengths given");
      // An item gets its kind from its own JSON, not from elementType: a bare 1 becomes an Int
      // even if the declared type is "long", so it has to be written as {"$long": 1}.
      for (size_t i = 0; i < items.size(); ++i)
        arr->items.push_back(Convert(items[i], path + "/items/" + std::to_string(i), depth + 1));
      return Value(std::move(arr));
    }
    if (tag == "$record") {
      Want(n, Node::Type::Object, path, "{\"module\", \"type\", \"fields\"}");
      auto rec = std::make_shared<ValueRecord>();
      rec->module = Want(Member(n, "module", path), Node::Type::String, path + "/module", "a text").text;
      rec->typeName = Want(Member(n, "type", path), Node::Type::String, path + "/type", "a text").text;
      // Fields are [name, value] pairs and not object members, so their order is kept and a
      // repeated name is not rejected.
      const auto& fields = Array(Member(n, "fields", path), path + "/fields");
      for (size_t i = 0; i < fields.size(); ++i) {
        std::string p = path + "/fields/" + std::to_string(i);
        const auto& kv = Array(fields[i], p, 2);
        rec->fields.emplace_back(Want(kv[0], Node::Type::String, p + "/0", "a field name").text,
                                 Convert(kv[1], p + "/1", depth + 1));
      }
      return Value(std::move(rec));
    }
    Fail(path, "unknown tag \"" + tag + "\"");
  }
};

// ---------------------------------------------------------------------------
// Writing

class Writer {
 public:
  // The text so far. The methods append to it and do not look back, so the order of calls is the
  // order of the output.
  std::string out;

  // Appends v at the given indent, which is that of the line v starts on. Kinds with a plain JSON
  // form are finished in the switch; the rest leave it and are wrapped in a tag.
  void Write(const Value& v, int indent) {
    // Indent grows by 2 per level, so it doubles as a depth counter: 600 is 300 levels. This ends
    // the recursion for a container that holds itself.
    if (indent > 2 * 300) throw TaggedJsonError("nesting too deep to print");
    switch (v.kind()) {
      case ValueKind::Null: out += "null"; return;
      case ValueKind::Bool: out += v.AsBool() ? "true" : "false"; return;
      case ValueKind::Int: out += std::to_string(v.AsInt()); return;
      case ValueKind::Float: {
        float f = v.AsFloat();
        // A non-finite float needs the tag, because the bare string "NaN" would be read back as a
        // string.
        if (std::isfinite(f)) Number(f);
        else Tagged("$float", [&] { NonFinite(f); });
        return;
      }
      case ValueKind::String: String(v.AsString()); return;
      case ValueKind::List: {
        const ValueList& l = *v.AsList();
        if (v.kind() == ValueKind::List) {
          Open('[', l.empty());
          for (size_t i = 0; i < l.size(); ++i) {
            Item(i, indent + 2);
            Write(l[i], indent + 2);
          }
          Close(']', l.empty(), indent);
        }
        return;
      }
      case ValueKind::Map: WriteMap(*v.AsMap(), indent); return;
      default: break;
    }
    Tagged(TagName(v), [&] { TagBody(v, indent); });
  }

 private:
  // Names must match those tested in Reader::Tag. A kind without a case gives "$unknown", which
  // Reader rejects.
  static const char* TagName(const Value& v) {
    switch (v.kind()) {
      case ValueKind::SByte: return "$sbyte";
      case ValueKind::Byte: return "$byte";
      case ValueKind::Short: return "$short";
      case ValueKind::UShort: return "$ushort";
      case ValueKind::UInt: return "$uint";
      case ValueKind::Long: return "$long";
      case ValueKind::ULong: return "$ulong";
      case ValueKind::Char: return "$char";
      case ValueKind::Double: return "$double";
      case ValueKind::String: return "$utf16";
      case ValueKind::DateTime: return "$date";
      case ValueKind::Vector2: return "$vec2";
      case ValueKind::Vector3: return "$vec3";
      case ValueKind::Vector4: return "$vec4";
      case ValueKind::Quaternion: return "$quat";
      case ValueKind::Rect: return "$rect";
      case ValueKind::Bounds: return "$bounds";
      case ValueKind::Color: return "$colorf";
      case ValueKind::Color32: return "$color";
      case ValueKind::Bytes: return "$byte[]";
      case ValueKind::BoolArray: return "$bool[]";
      case ValueKind::IntArray: return "$int[]";
      case ValueKind::FloatArray: return "$float[]";
      case ValueKind::Vector2Array: return "$vec2[]";
      case ValueKind::Vector3Array: return "$vec3[]";
      case ValueKind::Vector4Array: return "$vec4[]";
      case ValueKind::ColorArray: return "$colorf[]";
      case ValueKind::Color32Array: return "$color[]";
      case ValueKind::Array: return "$array";
      case ValueKind::Map: return "$map";
      case ValueKind::Stack: return "$stack";
      case ValueKind::Queue: return "$queue";
      case ValueKind::Record: return "$record";
      default: return "$unknown";
    }
  }

  // Wraps whatever body appends in a one-key object. The tag is copied without escaping, so it
  // must be plain text, and body must append exactly one JSON value.
  template <class F>
  void Tagged(const char* tag, F body) {
    out += "{\"";
    out += tag;
    out += "\": ";
    body();
    out += '}';
  }

  void Open(char c, bool empty) {
    out += c;
    (void)empty;
  }
  // Starts item i on its own line, with a comma before every item but the first. Callers write the
  // item right after this.
  void Item(size_t i, int indent) {
    if (i) out += ',';
    out += '\n';
    out.append(static_cast<size_t>(indent), ' ');
  }
  void Close(char c, bool empty, int indent) {
    // An empty container has had no line break so far, so it closes on the same line and prints as
    // [] or {}.
    if (!empty) {
      out += '\n';
      out.append(static_cast<size_t>(indent), ' ');
    }
    out += c;
  }

  // Writes the shortest text that reads back to the same F, so a float 0.1 prints as 0.1 and not
  // with the digits of its double value. A result with no point or exponent gets ".0": 3 becomes
  // 3.0, and -0 becomes -0.0, which as an integer literal would lose its sign.
  template <class F>
  void Number(F f) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, f);
    std::string_view s(buf, static_cast<size_t>(r.ptr - buf));
    out += s;
    // Keep it a float literal, not an integer one.
    if (s.find_first_of(".eEn") == std::string_view::npos) out += ".0";
  }
  template <class F>
  void Real(F f) {
    if (std::isfinite(f)) Number(f);
    else NonFinite(f);
  }
  // Spells the values with the three strings Reader::Real knows. They are valid inside a tag or
  // typed array, where a number is expected.
  template <class F>
  void NonFinite(F f) {
    out += std::isnan(f) ? "\"NaN\"" : f > 0 ? "\"Infinity\"" : "\"-Infinity\"";
  }

  // In UTF-8 the byte ED followed by A0 or above encodes D800 to DFFF, the surrogate range; ED 9F
  // is still an ordinary character. Writing the bound as i + 1 < size keeps an empty string from
  // wrapping size - 1.
  static bool HasLoneSurrogate(std::string_view s) {
    for (size_t i = 0; i + 1 < s.size(); ++i)
      if (static_cast<unsigned char>(s[i]) == 0xED && static_cast<unsigned char>(s[i + 1]) >= 0xA0)
        return true;
    return false;
  }

  // Uses a quoted string when the text survives that form and falls back to unit numbers
  // otherwise. The result may thus be an object, which is why map keys go through Quoted.
  void String(std::string_view s) {
    if (HasLoneSurrogate(s) || !Utf16::IsCanonical(s)) {
      Tagged("$utf16", [&] { Units(s); });
      return;
    }
    Quoted(s);
  }

  void Quoted(std::string_view s) {
    out += '"';
    for (char c : s) {
      // Plain char may be signed, in which case bytes from 0x80 up would be negative and pass the
      // test for control characters below. As unsigned they are copied through as UTF-8.
      unsigned char u = static_cast<unsigned char>(c);
      switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
          if (u < 0x20 || u == 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", u);
            out += buf;
          } else {
            out += c;
          }
      }
    }
    out += '"';
  }

  void Units(std::string_view s) {
    out += '[';
    bool first = true;
    for (char16_t u : Utf16::FromUtf8(s)) {
      if (!first) out += ", ";
      first = false;
      out += std::to_string(static_cast<unsigned>(u));
    }
    out += ']';
  }

  // Tells whether the map can be a JSON object. Keys must be strings that quoting preserves, and a
  // single key starting with '$' is ruled out because Reader would take it for a tag. With two or
  // more entries such a key is fine, and an empty map passes and prints as {}.
  static bool PlainKeys(const ValueMap& m) {
    if (m.size() == 1 && m.EntryAt(0).first.IsString()) {
      std::string_view k = m.EntryAt(0).first.AsString();
      if (!k.empty() && k[0] == '$') return false;
    }
    for (const auto& e : m) {
      if (!e.first.IsString()) return false;
      std::string_view k = e.first.AsString();
      if (HasLoneSurrogate(k) || !Utf16::IsCanonical(k)) return false;
    }
    return true;
  }

  // Writes an object when PlainKeys allows it and a $map list of [key, value] pairs otherwise.
  // Both follow the iteration order of the map.
  void WriteMap(const ValueMap& m, int indent) {
    if (!PlainKeys(m)) {
      Tagged("$map", [&] {
        out += '[';
        size_t i = 0;
        for (const auto& [k, v] : m) {
          Item(i++, indent + 2);
          out += '[';
          Write(k, indent + 2);
          out += ", ";
          Write(v, indent + 2);
          out += ']';
        }
        Close(']', m.empty(), indent);
      });
      return;
    }
    out += '{';
    size_t i = 0;
    for (const auto& [k, v] : m) {
      Item(i++, indent + 2);
      // A key must be a bare JSON string, so this skips String, which could emit a $utf16 object.
      // PlainKeys has already excluded the keys that would need one.
      Quoted(k.AsString());
      out += ": ";
      Write(v, indent + 2);
    }
    Close('}', m.empty(), indent);
  }

  // Reads n floats that lie next to each other in memory. Callers with a vector or color pass the
  // address of its first component and rely on the others following it.
  void Floats(const float* f, int n) {
    out += '[';
    for (int i = 0; i < n; ++i) {
      if (i) out += ", ";
      Real(f[i]);
    }
    out += ']';
  }

  // Writes packed arrays on one line, unlike lists of Values, which get a line per item through
  // Item.
  template <class T, class F>
  void List(const std::vector<T>& items, F each) {
    out += '[';
    for (size_t i = 0; i < items.size(); ++i) {
      if (i) out += ", ";
      each(items[i]);
    }
    out += ']';
  }

  void Color32(const Engine::Color32& c) {
    out += '[' + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) +
           ", " + std::to_string(c.a) + ']';
  }

  // Text is in UTC with a "Z", so an offset from the input is not kept: 10:00:00+02:00 comes back
  // out as 08:00:00Z.
  static std::string DateText(const DateTime& d) {
    DateTime::Parts p = d.ToUniversalTime().ToParts();
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", p.year, p.month, p.day, p.hour,
                  p.minute, p.second);
    std::string s = buf;
    // The fraction is padded to seven digits and then loses its trailing zeros: 2500000 becomes
    // ".2500000" and then ".25". Since it is not zero here, trimming stops at a digit before it
    // reaches the point.
    if (p.fraction) {
      std::snprintf(buf, sizeof buf, ".%07lld", static_cast<long long>(p.fraction));
      std::string f = buf;
      while (f.back() == '0') f.pop_back();
      s += f;
    }
    return s + "Z";
  }

  // Counterpart of Reader::ElementType. Names for array and record types are built recursively or
  // quoted; a kind with no row in ElementNames is written as "any".
  static std::string ElementTypeText(const ValueElementType& t) {
    if (t.kind == ValueKind::Array && t.element)
      return "{\"array\": " + ElementTypeText(*t.element) + ", \"rank\": " + std::to_string(t.rank) + "}";
    if (t.kind == ValueKind::Record) {
      // This function is static and has no output of its own, so a temporary Writer is used to get
      // the escaping of Quoted.
      Writer w;
      w.out += "{\"record\": [";
      w.Quoted(t.module);
      w.out += ", ";
      w.Quoted(t.typeName);
      w.out += "]}";
      return w.out;
    }
    for (const auto& kn : ElementNames())
      if (kn.kind == t.kind) return std::string("\"") + kn.name + "\"";
    return "\"any\"";
  }

  // Appends the value that goes behind the tag from TagName, in the shape Reader::Tag expects for
  // it. A kind added to one of these switches needs a case in the other and in Reader::Tag.
  void TagBody(const Value& v, int indent) {
    switch (v.kind()) {
      case ValueKind::SByte: case ValueKind::Short: case ValueKind::Long:
      case ValueKind::Byte: case ValueKind::UShort: case ValueKind::UInt:
        out += std::to_string(v.ToInt64());
        return;
      // Kept apart from the other integers because values above the int64_t maximum do not fit
      // ToInt64.
      case ValueKind::ULong: out += std::to_string(v.AsULong()); return;
      case ValueKind::Char: out += std::to_string(static_cast<unsigned>(v.AsChar())); return;
      case ValueKind::Double: Real(v.AsDouble()); return;
      case ValueKind::DateTime: Quoted(DateText(v.AsDateTime())); return;
      case ValueKind::Vector2: Floats(v.Floats(), 2); return;
      case ValueKind::Vector3: Floats(v.Floats(), 3); return;
      case ValueKind::Vector4: case ValueKind::Quaternion: case ValueKind::Rect:
      case ValueKind::Color:
        Floats(v.Floats(), 4);
        return;
      case ValueKind::Bounds: Floats(v.BoundsFloats(), 6); return;
      case ValueKind::Color32: Color32(v.AsColor32()); return;
      case ValueKind::Bytes:
        List(*v.AsBytes(), [&](uint8_t b) { out += std::to_string(b); });
        return;
      case ValueKind::BoolArray: {
        const auto& a = *v.AsBoolArray();
        out += '[';
        for (size_t i = 0; i < a.size(); ++i) {
          if (i) out += ", ";
          out += a[i] ? "true" : "false";
        }
        out += ']';
        return;
      }
      case ValueKind::IntArray:
        List(*v.AsIntArray(), [&](int32_t i) { out += std::to_string(i); });
        return;
      case ValueKind::FloatArray:
        List(*v.AsFloatArray(), [&](float f) { Real(f); });
        return;
      case ValueKind::Vector2Array:
        List(*v.AsVector2Array(), [&](const Engine::Vector2& e) { Floats(&e.x, 2); });
        return;
      case ValueKind::Vector3Array:
        List(*v.AsVector3Array(), [&](const Engine::Vector3& e) { Floats(&e.x, 3); });
        return;
      case ValueKind::Vector4Array:
        List(*v.AsVector4Array(), [&](const Engine::Vector4& e) { Floats(&e.x, 4); });
        return;
      case ValueKind::ColorArray:
        List(*v.AsColorArray(), [&](const Engine::Color& e) { Floats(&e.r, 4); });
        return;
      case ValueKind::Color32Array:
        List(*v.AsColor32Array(), [&](const Engine::Color32& e) { Color32(e); });
        return;
      case ValueKind::Stack:
      case ValueKind::Queue: {
        // Items are written from the start of the stored list, the same order Reader fills it in.
        const ValueList& l = *v.AsList();
        out += '[';
        for (size_t i = 0; i < l.size(); ++i) {
          Item(i, indent + 2);
          Write(l[i], indent + 2);
        }
        Close(']', l.empty(), indent);
        return;
      }
      case ValueKind::Array: {
        // Items are one flat list and the lengths alone carry the shape, so both must be written
        // for Reader to accept the count.
        const ValueArray& a = *v.AsArray();
        out += "{\"type\": " + ElementTypeText(a.elementType) + ", \"lengths\": [";
        for (size_t i = 0; i < a.lengths.size(); ++i) {
          if (i) out += ", ";
          out += std::to_string(a.lengths[i]);
        }
        out += "], \"items\": [";
        for (size_t i = 0; i < a.items.size(); ++i) {
          Item(i, indent + 2);
          Write(a.items[i], indent + 2);
        }
        Close(']', a.items.empty(), indent);
        out += '}';
        return;
      }
      case ValueKind::Record: {
        const ValueRecord& r = *v.AsRecord();
        out += "{\"module\": ";
        Quoted(r.module);
        out += ", \"type\": ";
        Quoted(r.typeName);
        out += ", \"fields\": [";
        for (size_t i = 0; i < r.fields.size(); ++i) {
          Item(i, indent + 2);
          out += '[';
          Quoted(r.fields[i].first);
          out += ", ";
          Write(r.fields[i].second, indent + 2);
          out += ']';
        }
        Close(']', r.fields.empty(), indent);
        out += '}';
        return;
      }
      // Still appends a value, so the surrounding tag object remains well-formed JSON.
      default: out += "null"; return;
    }
  }
};

}  // namespace tagged_detail

// Parses tagged JSON text. Throws TaggedJsonError with the byte offset of a
// syntax error, or the JSON path of a value that does not fit its tag.
inline Value FromTaggedJson(std::string_view text) {
  tagged_detail::Builder b;
  // The parser is strict by default, so text after the first complete value is a syntax error.
  bool ok = nlohmann::json::sax_parse(text.begin(), text.end(), &b);
  // Builder's own message is preferred. The fallback covers a parse that ended without a root and
  // without a recorded error.
  if (!ok || !b.done) throw TaggedJsonError(b.error.empty() ? "no JSON value" : b.error);
  tagged_detail::Reader r;
  return r.Convert(b.root, "", 0);
}

// Writes v as indented tagged JSON (the form FromTaggedJson reads back to the same tree).
// Throws TaggedJsonError for a container inside itself (nesting beyond 300 levels).
inline std::string ToTaggedJson(const Value& v) {
  tagged_detail::Writer w;
  w.Write(v, 0);
  w.out += '\n';
  // The move is needed because w.out is a member of a local and not a local itself, so a plain
  // return would copy the whole text.
  return std::move(w.out);
}

}  // namespace bookc
