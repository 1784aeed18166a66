/*
 * Checks the tagged JSON text form in both directions: tags must give values of the right kind,
 * and printed values must read back equal. A further test sends a source through BOR and text and
 * back to BOR, where the bytes must not change. The last one checks that errors name the byte or
 * the path at fault.
 */
#include "tests/foundation/formats/BookToolsFixture.h"

using namespace booktoolstest;

namespace {

struct TagCase {
  const char* text;
  Value expected;
};

TEST(BookToolsTest, TagsGiveTheirKinds) {
  auto strings = std::make_shared<ValueArray>(ValueElementType(ValueKind::String),
                                              std::vector<Value>{"a", "b"});
  // A plain number is an int, or a single-precision float once it has a point or an exponent, so
  // 0.1 as a double needs $double. A date with an offset is turned into UTC: 12:00:00.25+02:00
  // becomes 10:00 with 2,500,000 ticks of 100 ns. $map takes pairs, which allows keys that are not
  // text and keys that look like tags, such as "$vec3". In $utf16, 55296 is 0xD800, half of a
  // surrogate pair, which has no valid UTF-8 form of its own.
  std::vector<TagCase> cases = {
      {"5", Value(5)},
      {"-5", Value(-5)},
      {"1.5", Value(1.5f)},
      {"1e3", Value(1000.0f)},
      {"0.1", Value(0.1f)},
      {"{\"$double\": 0.1}", Value(0.1)},
      {"{\"$float\": 2}", Value(2.0f)},
      {"{\"$float\": \"NaN\"}", Value(std::numeric_limits<float>::quiet_NaN())},
      {"{\"$long\": 5000000000}", Value(int64_t{5000000000})},
      {"{\"$ulong\": 18446744073709551615}", Value(UINT64_MAX)},
      {"{\"$uint\": 4000000000}", Value(uint32_t{4000000000u})},
      {"{\"$short\": -2}", Value(int16_t{-2})},
      {"{\"$ushort\": 2}", Value(uint16_t{2})},
      {"{\"$sbyte\": -1}", Value(int8_t{-1})},
      {"{\"$byte\": 255}", Value(uint8_t{255})},
      {"{\"$char\": \"x\"}", Value::Char(u'x')},
      {"{\"$int\": 7}", Value(7)},
      {"{\"$vec2\": [1, 2]}", Value(Engine::Vector2(1, 2))},
      {"{\"$vec3\": [0, 1, 0]}", Value(Engine::Vector3(0, 1, 0))},
      {"{\"$vec4\": [1, 2, 3, 4]}", Value(Engine::Vector4(1, 2, 3, 4))},
      {"{\"$rect\": [1, 2, 3, 4]}", Value(Engine::Rect(1, 2, 3, 4))},
      {"{\"$bounds\": [0, 0, 0, 2, 4, 6]}",
       Value(Engine::Bounds(Engine::Vector3(0, 0, 0), Engine::Vector3(2, 4, 6)))},
      {"{\"$colorf\": [1, 0.5, 0, 1]}", Value(Engine::Color(1, 0.5f, 0, 1))},
      {"{\"$color\": [255, 255, 255, 255]}", Value(Engine::Color32(255, 255, 255, 255))},
      {"{\"$date\": \"2024-05-01T10:00:00Z\"}", Value(DateTime::FromParts(2024, 5, 1, 10, 0, 0))},
      {"{\"$date\": \"2024-05-01T12:00:00.25+02:00\"}",
       Value(DateTime::FromParts(2024, 5, 1, 10, 0, 0, DateTimeKind::Utc, 2'500'000))},
      {"{\"$int[]\": [1, -2]}", Value::TypedArray<int32_t>({1, -2})},
      {"{\"$byte[]\": [0, 255]}", Value::TypedArray<uint8_t>({0, 255})},
      {"{\"$bool[]\": [true, false]}", Value::TypedArray<bool>({true, false})},
      {"{\"$float[]\": [0.5, 1]}", Value::TypedArray<float>({0.5f, 1.0f})},
      {"{\"$vec3[]\": [[1, 2, 3]]}", Value::TypedArray<Engine::Vector3>({{1, 2, 3}})},
      {"{\"$color[]\": [[1, 2, 3, 4]]}", Value::TypedArray<Engine::Color32>({{1, 2, 3, 4}})},
      {"{\"$map\": [[1, \"one\"]]}", Value::Map({1, "one"})},
      {"{\"$map\": [[\"$vec3\", 1]]}", Value::Map({"$vec3", 1})},
      {"{\"$stack\": [1, 2]}", Value::Stack(std::make_shared<ValueList>(ValueList{1, 2}))},
      {"{\"$array\": {\"type\": \"string\", \"lengths\": [2], \"items\": [\"a\", \"b\"]}}", Value(strings)},
      {"{\"$utf16\": [97, 55296]}", Value(Utf16::ToUtf8(std::u16string(u"a\xD800")))},
      {"{\"a\": [1, null, true]}", Value::Map({"a", Value::List({1, Value(), true})})},
  };
  // The expectation is not fatal, so one wrong case does not hide the ones after it.
  for (const auto& c : cases) {
    Value v = FromTaggedJson(c.text);
    EXPECT_TRUE(Value::DeepEquals(v, c.expected)) << c.text << " -> " << v.ToString();
  }
}

TEST(BookToolsTest, EveryKindPrintsAndReadsBack) {
  auto rec = std::make_shared<ValueRecord>();
  rec->module = "Mod";
  rec->typeName = "Name";
  rec->fields = {{"f", 1}};
  // A 1 by 2 array whose elements are int arrays themselves: lengths multiply to 2, matching the
  // two items, one of which is null.
  auto grid = std::make_shared<ValueArray>();
  grid->elementType = ValueElementType::ArrayOf(ValueKind::Int, 1);
  grid->lengths = {1, 2};
  grid->items = {Value::TypedArray<int32_t>({1}), Value()};
  Engine::Quaternion q;
  q.x = 0.25f;
  // Keys and values alternate, so additions must come in pairs. The end of the list is the hard
  // part for the printer: the key 5 cannot be a JSON object key as an int, and the map with the
  // single key "$tagLike" would read back as an unknown tag if it were printed as a plain object.
  Value v = Value::Map({
      "null", Value(), "b", true, "i", -3, "f", 0.1f, "fnan", std::nanf(""), "d", 1e300,
      "dinf", -std::numeric_limits<double>::infinity(), "l", INT64_MIN, "ul", UINT64_MAX,
      "u", uint32_t{7}, "s", int16_t{-7}, "us", uint16_t{7}, "sb", int8_t{-7}, "by", uint8_t{7},
      "c", Value::Char(u'\xE9'), "str", "tab\there \"quoted\" \xC3\xA9",
      "lone", Utf16::ToUtf8(std::u16string(u"\xDC00")), "date",
      DateTime::FromParts(2000, 2, 3, 4, 5, 6, DateTimeKind::Utc, 1), "v2", Engine::Vector2(1, 2),
      "v3", Engine::Vector3(1, 2, 3), "v4", Engine::Vector4(1, 2, 3, 4), "q", q, "r",
      Engine::Rect(1, 2, 3, 4), "bo", Engine::Bounds(Engine::Vector3(1, 1, 1), Engine::Vector3(2, 2, 2)),
      "cf", Engine::Color(0.1f, 0.2f, 0.3f, 0.4f), "c32", Engine::Color32(1, 2, 3, 4),
      "bytes", Value::TypedArray<uint8_t>({1, 2}), "bools", Value::TypedArray<bool>({true}),
      "ints", Value::TypedArray<int32_t>({INT32_MIN}), "floats", Value::TypedArray<float>({1e-30f}),
      "v2s", Value::TypedArray<Engine::Vector2>({{1, 2}}), "v3s", Value::TypedArray<Engine::Vector3>({{1, 2, 3}}),
      "v4s", Value::TypedArray<Engine::Vector4>({{1, 2, 3, 4}}),
      "cfs", Value::TypedArray<Engine::Color>({{1, 0, 0, 1}}),
      "c32s", Value::TypedArray<Engine::Color32>({{9, 8, 7, 6}}), "grid", Value(grid),
      "list", Value::List({Value::NewList(), Value::NewMap()}), "queue",
      Value::Queue(std::make_shared<ValueList>(ValueList{"x"})), "rec", Value(rec),
      Value(5), "int key", "$lonely", Value::Map({"$tagLike", 1}),
  });
  std::string text = ToTaggedJson(v);
  // DeepEquals must take two NaNs as equal here, since "fnan" is part of the tree.
  Value back = FromTaggedJson(text);
  EXPECT_TRUE(Value::DeepEquals(back, v)) << text;
}

// Compares encoded bytes and not text, because the dump need not keep the layout of the source. A
// number that changed kind or lost digits on the way, such as the float 0.3 or the double 0.1,
// would show up as a difference.
TEST(BookToolsTest, SourceToBorToTextToBorIsByteIdentical) {
  const char* source = R"({
    "converter_version": 2,
    "files": ["a.png", "b.ogg"],
    "project": {"scenes": [{"id": "s1", "type": "page", "pos": {"$vec3": [0, 1.5, -2]},
                            "colour": {"$color": [10, 20, 30, 255]},
                            "path": {"$vec3[]": [[0, 0, 0], [1, 1, 1]]},
                            "indices": {"$int[]": [0, 1, 2, 2, 3, 0]},
                            "created": {"$date": "2024-05-01T10:00:00Z"},
                            "speed": 0.3, "precise": {"$double": 0.1}}]}
  })";
  std::vector<uint8_t> first = BOR::Encode(FromTaggedJson(source));
  std::string dumped = ToTaggedJson(BOR::Decode(first));
  std::vector<uint8_t> second = BOR::Encode(FromTaggedJson(dumped));
  EXPECT_EQ(first, second) << dumped;
}

TEST(BookToolsTest, ErrorsNameTheirPlace) {
  try {
    FromTaggedJson("{\"a\": [1,,2]}");
    ADD_FAILURE() << "accepted bad syntax";
  } catch (const TaggedJsonError& e) {
    // Byte positions count from 0: the second comma, where a value was expected, is byte 9.
    EXPECT_NE(std::string(e.what()).find("byte 9"), std::string::npos) << e.what();
  }
  // where is a piece of text that the error message must contain.
  struct Bad {
    const char* text;
    const char* where;
  };
  // Paths list keys, tags and zero-based positions from the root down. 256 is the fourth colour
  // part and does not fit a byte, hence /a/$color/3; the null key is the first half of the first
  // pair, hence /a/$map/0/0. The plain number 5000000000 is refused, not widened to a long, and a
  // repeated key is an error too.
  std::vector<Bad> bad = {
      {"{\"a\": {\"$vec3\": [1, 2]}}", "/a/$vec3"},
      {"{\"a\": 5000000000}", "/a"},
      {"{\"a\": {\"$nope\": 1}}", "/a/$nope"},
      {"{\"a\": {\"$color\": [1, 2, 3, 256]}}", "/a/$color/3"},
      {"{\"a\": {\"$date\": \"2024-02-30T00:00:00Z\"}}", "/a/$date"},
      {"{\"a\": {\"$map\": [[null, 1]]}}", "/a/$map/0/0"},
      {"[{\"$int[]\": [1, \"x\"]}]", "/0/$int[]/1"},
      {"{\"k\": 1, \"k\": 2}", ""},
  };
  for (const auto& b : bad) {
    try {
      FromTaggedJson(b.text);
      ADD_FAILURE() << "accepted " << b.text;
    } catch (const TaggedJsonError& e) {
      EXPECT_NE(std::string(e.what()).find(b.where), std::string::npos) << e.what();
    }
  }
  // Nesting this deep must end in an ordinary error and not in an exhausted stack.
  std::string deep(100000, '[');
  EXPECT_THROW(FromTaggedJson(deep), TaggedJsonError);
}

}  // namespace
