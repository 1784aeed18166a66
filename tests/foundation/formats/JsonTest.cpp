/*
 * Pins down the dialect that the JSON reader accepts and the exact text that the writer produces.
 * Reading is lenient about quotes, commas and bare words, turns numbers into Float values and
 * yields null on failure, so a separate ok flag is needed to tell a failed parse from a real null.
 * Writing returns an optional that is empty if any part of the value cannot be written. The number
 * and round-trip tests feed the writer's text back into the reader so that the two stay in step.
 */
#include "foundation/formats/JSON.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

using NuvoraWerk::Prefs::JSON;

Value L(std::initializer_list<Value> v) { return Value::List(v); }

TEST(JsonTest, ReadsSingleAndDoubleQuotesAlike) {
  // The number is given as 1.0f because DeepEquals compares kinds as well, and an Int 1 would not
  // match the Float that the reader makes.
  Value expected = Value::Map({"a", 1.0f, "b", L({true, Value(), "x"})});
  for (const char* text : {"{'a':1,'b':[true,null,'x']}", "{\"a\":1,\"b\":[true,null,\"x\"]}"}) {
    Value v = JSON::JsonDecode(text);
    ASSERT_TRUE(v.IsMap()) << text;
    EXPECT_TRUE(Value::DeepEquals(v, expected)) << text;
    EXPECT_EQ(v.AsMap()->Get("a").kind(), ValueKind::Float);
  }
}

// Since null stands for failure here, a text that properly parses to null cannot go in this table;
// TopLevelKinds covers that case.
struct LenientCase {
  const char* text;
  Value expected;  // null: the parse fails
};

TEST(JsonTest, LenientCases) {
  std::vector<LenientCase> cases = {
      {"{a: 'x'}", Value::Map({"a", "x"})},
      {"[1 2,,3,]", L({1.0f, 2.0f, 3.0f})},
      {"[1e5]", L({100000.0f})},
      {"[0e+1]", L({0.0f})},
      {"[1E+2]", L({100.0f})},
      {"[-1.0e+28]", L({-1.0e28f})},
      {"[2.5E-3 1e2x]", L({0.0025f, 100.0f, "x"})},
      {"[1e]", L({1.0f, "e"})},
      {"[1e5.3]", Value()},
      {"[1e5e5]", L({100000.0f, "e5"})},
      {"[truex ]", L({true, "x"})},
      {"[nullish ]", L({Value(), "ish"})},
      {"[tru ]", L({"tru"})},
      {"{,,'a':1,,}", Value::Map({"a", 1.0f})},
      {"{'a':1,'a':2}", Value::Map({"a", 2.0f})},
      {"['line\nbreak\x01']", L({"line\nbreak\x01"})},
      {"{'a':1} trailing words", Value::Map({"a", 1.0f})},
      {"  \t\r\n[ ]", L({})},
      {"[-]", L({-0.0f})},
      {"[5.]", L({5.0f})},
      {"[\"\\q\"]", L({""})},
      {"[\"a\\/b\\\\c\\'d\\\"e\"]", L({"a/b\\c'd\"e"})},
      {"[\"\\b\\f\\n\\r\\t\"]", L({"\b\f\n\r\t"})},
      {"['\\u00e9']", L({"\xC3\xA9"})},
      {"['\\u 41 ']", L({"A"})},
      {"['\\ud83d\\ude00']", L({"\xF0\x9F\x98\x80"})},
      {"{'a':1e5}", Value::Map({"a", 100000.0f})},
      {"['abc", Value()},
      {"{'a':1", Value()},
      {"[1,2", Value()},
      {"word", Value()},
      {"['\\u12']", Value()},
      {"['\\uzzzz']", Value()},
      {"['\\", Value()},
      {"[1.2.3]", Value()},
      {"[1-2]", Value()},
      {"[+1]", Value()},
      {"{'a' 1}", Value()},
      {"[}", Value()},
      {"", Value()},
      {"@", Value()},
  };
  for (const auto& c : cases) {
    Value v = JSON::Decode(c.text);
    EXPECT_TRUE(Value::DeepEquals(v, c.expected)) << c.text << " -> " << v.ToString();
    // Starting from true means that the failing cases pass only if JsonDecode itself writes false.
    bool ok = true;
    JSON::JsonDecode(c.text, 0, ok);
    EXPECT_EQ(ok, !c.expected.IsNull()) << c.text;
  }
}

TEST(JsonTest, NumbersAreSinglePrecision) {
  auto num = [](const char* t) { return (*JSON::Decode(t).AsList())[0].AsFloat(); };
  EXPECT_EQ(num("[0.1]"), 0.1f);
  // 16777217 is 2^24 + 1, the first whole number a float cannot hold, so it becomes 16777216.
  EXPECT_EQ(num("[16777217]"), 16777216.0f);
  EXPECT_EQ(num("[0.000000000000000001]"), 0.0f);
  EXPECT_EQ(num("[-2.5]"), -2.5f);
  // -0.0f compares equal to 0.0f, so only the sign bit shows that the minus was kept.
  EXPECT_TRUE(std::signbit(num("[-0]")));
}

TEST(JsonTest, TopLevelKinds) {
  // The one-argument JsonDecode gives null for a top-level array, while Decode and the form with a
  // start index return the list.
  EXPECT_TRUE(JSON::JsonDecode("[1,2]").IsNull());
  EXPECT_EQ(JSON::Decode("[1,2]").AsList()->size(), 2u);
  EXPECT_TRUE(JSON::JsonDecode(static_cast<const char*>(nullptr)).IsNull());
  bool ok = false;
  EXPECT_TRUE(JSON::JsonDecode(static_cast<const char*>(nullptr), 0, ok).IsNull());
  // Null text counts as a success with a null value; ok was false before the call, so the call
  // must have set it.
  EXPECT_TRUE(ok);
  // The second argument is the index to start from: 3 skips "xx " and lands on the bracket.
  Value v = JSON::JsonDecode("xx [7]", 3, ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ((*v.AsList())[0].AsFloat(), 7.0f);
  JSON::JsonDecode("[1]", 9, ok);
  EXPECT_FALSE(ok);
  // A null value parses with success.
  EXPECT_TRUE(JSON::JsonDecode("null ", 0, ok).IsNull());
  EXPECT_TRUE(ok);
}

TEST(JsonTest, DepthIsBounded) {
  std::string deep(100000, '[');
  EXPECT_TRUE(JSON::Decode(deep).IsNull());
  // The limit is inclusive: exactly kMaxDepth nested lists still parse.
  std::string ok(JSON::kMaxDepth, '[');
  ok += std::string(JSON::kMaxDepth, ']');
  EXPECT_TRUE(JSON::Decode(ok).IsList());
}

TEST(JsonTest, WritesCompactText) {
  EXPECT_EQ(JSON::JsonEncode(Value::Map({"a", 1, "b", 0.5f})).value(), "{\"a\":1, \"b\":0.5}");
  EXPECT_EQ(JSON::JsonEncode(L({"x", 2})).value(), "[\"x\", 2]");
  EXPECT_EQ(JSON::JsonEncode(Value("\xC3\xA9\t")).value(), "\"\\u00e9\\t\"");
  EXPECT_EQ(JSON::JsonEncode(Value("\xF0\x9F\x98\x80")).value(), "\"\\ud83d\\ude00\"");
  EXPECT_EQ(JSON::JsonEncode(Value("q\"\\/\b\f\n\r\x01\x7F")).value(),
            "\"q\\\"\\\\/\\b\\f\\n\\r\\u0001\\u007f\"");
  EXPECT_EQ(JSON::JsonEncode(Value()).value(), "null");
  EXPECT_EQ(JSON::JsonEncode(Value(true)).value(), "true");
  EXPECT_EQ(JSON::JsonEncode(Value(-12)).value(), "-12");
  EXPECT_EQ(JSON::JsonEncode(Value(uint8_t{200})).value(), "200");
  EXPECT_EQ(JSON::JsonEncode(Value::TypedArray<int32_t>({1, -2})).value(), "[1, -2]");
  auto strings = std::make_shared<ValueArray>(ValueElementType(ValueKind::String),
                                              std::vector<Value>{"a", Value()});
  EXPECT_EQ(JSON::JsonEncode(Value(strings)).value(), "[\"a\", null]");
  // Keys must be text in JSON, so the Int key 7 is written as "7".
  EXPECT_EQ(JSON::JsonEncode(Value::Map({7, true})).value(), "{\"7\":true}");
}

TEST(JsonTest, NumberFormats) {
  struct Case {
    Value v;
    const char* text;
  };
  // Floats keep seven significant digits and switch to an exponent beyond that: 1234567 stays
  // plain, 12345678 becomes 1.234568E+07. Doubles stay plain up to fifteen digits, and 1e15 has
  // sixteen.
  std::vector<Case> cases = {
      {100000000.0f, "1E+08"}, {1234567.0f, "1234567"}, {12345678.0f, "1.234568E+07"},
      {0.1f, "0.1"},           {0.00001f, "0.00001"}, {0.000001f, "1E-06"},    {0.0001f, "0.0001"},
      {-1.5f, "-1.5"},         {3.0f, "3"},             {1.0f / 3.0f, "0.3333333"},
      {0.1, "0.1"},            {1e15, "1E+15"},         {123456789012345.0, "123456789012345"},
      {int64_t{1} << 40, "1099511627776"}, {uint16_t{7}, "7"}, {int8_t{-3}, "-3"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(JSON::JsonEncode(c.v).value_or("<fail>"), c.text) << c.v.ToString();
    // What the writer writes reads back as the number it stands for (seven significant digits).
    Value back = JSON::Decode(std::string("[") + c.text + "]");
    ASSERT_TRUE(back.IsList()) << c.text;
    const double read = (*back.AsList())[0].AsFloat();
    EXPECT_EQ(static_cast<float>(read), std::strtof(c.text, nullptr)) << c.text;
    const double written = c.v.ToDouble();
    // Rounding to seven digits loses a little: 12345678 reads back as 12345680, off by 2 where
    // about 12 is allowed.
    EXPECT_NEAR(read, written, std::abs(written) * 1e-6) << c.text;
  }
  EXPECT_EQ(JSON::JsonEncode(Value(std::numeric_limits<float>::infinity())).value(), "null");
}

TEST(JsonTest, UnwritableValuesFailTheWholeText) {
  EXPECT_FALSE(JSON::JsonEncode(Value::Map({"v", Engine::Vector3(1, 2, 3)})).has_value());
  EXPECT_FALSE(JSON::JsonEncode(L({Engine::Color32(1, 2, 3, 4)})).has_value());
  EXPECT_FALSE(JSON::JsonEncode(Value(DateTime::FromParts(2020, 1, 1))).has_value());
  // A typed int32_t array can be written, but a float one makes the whole encoding fail.
  EXPECT_FALSE(JSON::JsonEncode(Value::TypedArray<float>({1.0f})).has_value());
  EXPECT_FALSE(JSON::JsonEncode(Value::Char(u'5')).has_value());
  Value self = Value::NewList();
  self.AsList()->push_back(self);
  EXPECT_FALSE(JSON::JsonEncode(self).has_value());
  // The list holds a reference to itself, so it would never be freed unless the cycle is broken
  // here.
  self.AsList()->clear();
}

TEST(JsonTest, RoundTripThroughText) {
  // The numbers are floats on purpose: an Int would come back as a Float and fail DeepEquals.
  Value v = Value::Map({"name", "p\xC3\xA9ge \xF0\x9F\x98\x80", "n", 2.5f, "list",
                        L({true, false, Value(), Value::Map({"k", -1.0f})})});
  auto text = JSON::JsonEncode(v);
  ASSERT_TRUE(text.has_value());
  EXPECT_TRUE(Value::DeepEquals(JSON::JsonDecode(*text), v)) << *text;
}

}  // namespace
