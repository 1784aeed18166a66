/*
 * Checks CBOR::Encode and CBOR::Decode against literal hex, mostly through tables whose rows each
 * run as a test of their own. Heads and numbers follow standard CBOR with the high byte first, but
 * text that is plain ASCII is written as a byte string, and simple values serve as back-references
 * into a ring of recent strings. Encoding takes a flag that turns these references on, while
 * decoding resolves them without one. Further tests cover the limits of the ring, half floats,
 * malformed input, nesting depth and whole trees.
 */
#include "foundation/formats/Cbor.h"

#include <gtest/gtest.h>

#include "tests/foundation/formats/HexBytes.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using hexbytes::Bytes;
using hexbytes::Hex;
using hexbytes::ToHex;

// Builds a list value of strings, the shape the back-reference rows need.
Value Strings(std::initializer_list<const char*> items) {
  auto list = std::make_shared<ValueList>();
  for (const char* s : items) list->push_back(Value(s));
  return Value(list);
}

// One row of the encoder table; refs is passed on as the flag for back-references.
struct EncodeCase {
  const char* name;
  Value value;
  bool refs;
  const char* hex;
};

class CborEncode : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(CborEncode, WritesExactly) {
  const EncodeCase& c = GetParam();
  EXPECT_EQ(ToHex(CBOR::Encode(c.value, c.refs)), c.hex);
}

// Low head bits up to 23 are the value itself, while 24, 25 and 26 announce one, two or four
// bytes: 23 is 17, 24 is 18 18 and 500 is 19 01 F4. E1 means the string entered last. Strings of
// one character and strings with non-ASCII text never enter the ring and are repeated in full.
// Kinds the format does not carry, such as int64_t and vectors, become null, F6.
INSTANTIATE_TEST_SUITE_P(
    Table, CborEncode,
    ::testing::Values(
        EncodeCase{"refsOn", Strings({"ab", "ab"}), true, "82 42 61 62 E1"},
        EncodeCase{"refsOff", Strings({"ab", "ab"}), false, "82 42 61 62 42 61 62"},
        EncodeCase{"oneCharNeverInRing", Strings({"a", "a"}), true, "82 41 61 41 61"},
        EncodeCase{"emptyString", Value(""), true, "40"},
        EncodeCase{"accented", Value("\xC3\xA9"), true, "62 C3 A9"},
        EncodeCase{"nonAsciiNeverInRing", Strings({"\xC3\xA9\xC3\xA9", "\xC3\xA9\xC3\xA9"}), true,
                   "82 64 C3 A9 C3 A9 64 C3 A9 C3 A9"},
        EncodeCase{"outsideBmp", Value("\xF0\x9D\x84\x9E"), false, "64 F0 9D 84 9E"},
        EncodeCase{"loneSurrogate", Value("\xED\xA0\x80"), false, "63 EF BF BD"},
        EncodeCase{"zero", Value(0), false, "00"}, EncodeCase{"23", Value(23), false, "17"},
        EncodeCase{"24", Value(24), false, "18 18"},
        EncodeCase{"500", Value(500), false, "19 01 F4"},
        EncodeCase{"65536", Value(65536), false, "1A 00 01 00 00"},
        EncodeCase{"minus1", Value(-1), false, "20"},
        EncodeCase{"intMin", Value(INT32_MIN), false, "3A 7F FF FF FF"},
        EncodeCase{"true", Value(true), false, "F5"}, EncodeCase{"false", Value(false), false, "F4"},
        EncodeCase{"null", Value(), false, "F6"},
        EncodeCase{"float", Value(1.0f), false, "FA 3F 80 00 00"},
        EncodeCase{"doubleAsSingle", Value(0.5), false, "FA 3F 00 00 00"},
        EncodeCase{"longIsNotCarried", Value(int64_t{5}), false, "F6"},
        EncodeCase{"vectorIsNotCarried", Value(Engine::Vector3(1, 2, 3)), false, "F6"},
        EncodeCase{"map", Value::Map({"a", 1}), false, "A1 41 61 01"},
        EncodeCase{"nonStringKeyIsWritten", Value::Map({1, 2}), false, "A1 01 02"},
        EncodeCase{"list", Value::List({1, Value::List({})}), false, "82 01 80"}),
    [](const ::testing::TestParamInfo<EncodeCase>& info) { return std::string(info.param.name); });

// A distance up to 19 is added to E0, so 19 gives F3. The next codes, F4 to F6, are false, true
// and null, so from 20 on the distance follows F8 in its own byte: 20 is F8 14.
TEST(Cbor, BackReferencesUseOneByteBelowTwentyAndTwoFromTwenty) {
  auto list = std::make_shared<ValueList>();
  for (int i = 0; i < 21; ++i) {
    char name[8];
    std::snprintf(name, sizeof name, "s%02d", i);
    list->push_back(Value(name));
  }
  // With 21 entries in the ring, "s02" is 19 back. Its reference adds no entry, so "s01" on the
  // next line is at 20 and not at 21.
  list->push_back(Value("s02"));  // entered 19 entries ago
  list->push_back(Value("s01"));  // 20 entries ago
  Bytes b = CBOR::Encode(Value(list), true);
  EXPECT_EQ(ToHex(Bytes(b.end() - 3, b.end())), "F3 F8 14");
  Value back = CBOR::Decode(b);
  ASSERT_TRUE(Value::DeepEquals(back, Value(list)));
}

TEST(Cbor, RingHoldsTheLast256Strings) {
  auto list = std::make_shared<ValueList>();
  for (int i = 0; i < 256; ++i) list->push_back(Value("k" + std::to_string(i)));
  list->push_back(Value("k0"));  // 256 entries back: written literally and entered again
  list->push_back(Value("k0"));
  Bytes b = CBOR::Encode(Value(list), true);
  // The literal "k0" (42 6B 30) comes first, then a reference at distance 1 to that new entry.
  EXPECT_EQ(ToHex(Bytes(b.end() - 4, b.end())), "42 6B 30 E1");
  EXPECT_TRUE(Value::DeepEquals(CBOR::Decode(b), Value(list)));
}

// The inputs cover an ordinary number, a negative one, the smallest subnormal (2 to the power
// -24), the largest finite half (65504) and the special values. NaN needs isnan because it
// compares unequal even to itself.
TEST(Cbor, HalfPrecisionFloats) {
  EXPECT_EQ(CBOR::Decode(Hex("F9 3C 00")).AsFloat(), 1.0f);
  EXPECT_EQ(CBOR::Decode(Hex("F9 C0 00")).AsFloat(), -2.0f);
  EXPECT_EQ(CBOR::Decode(Hex("F9 00 01")).AsFloat(), std::ldexp(1.0f, -24));
  EXPECT_EQ(CBOR::Decode(Hex("F9 7B FF")).AsFloat(), 65504.0f);
  float inf = CBOR::Decode(Hex("F9 7C 00")).AsFloat();
  EXPECT_TRUE(std::isinf(inf) && inf > 0);
  EXPECT_TRUE(std::isnan(CBOR::Decode(Hex("F9 7E 00")).AsFloat()));
}

// One row of the decoder table. Several inputs are forms the encoder tests never show, so these
// rows fix what the reader does on its own.
struct DecodeCase {
  const char* name;
  const char* hex;
  Value expected;
};

class CborDecode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(CborDecode, ReadsAsStated) {
  const DecodeCase& c = GetParam();
  Value v = CBOR::Decode(Hex(c.hex));
  EXPECT_TRUE(Value::DeepEquals(v, c.expected)) << ValueKindName(v.kind()) << " " << v.ToString();
}

// Indefinite strings are raw bytes up to FF, not chunks with heads of their own. A tag reads as
// null and its content stays in the stream: in 82 C1 1A 00 00 00 00 the null is the first element
// and 0 the second. A reserved size gives argument -1, so 1C reads as -1 and 3D as -1 - (-1) = 0.
INSTANTIATE_TEST_SUITE_P(
    Table, CborDecode,
    ::testing::Values(
        DecodeCase{"indefiniteListConsumesBreak", "82 9F 01 02 FF 05",
                   Value::List({Value::List({1, 2}), 5})},
        DecodeCase{"tagContentLeftUnread", "82 C1 1A 00 00 00 00", Value::List({Value(), 0})},
        DecodeCase{"tagAlone", "C1 1A 00 00 00 00", Value()},
        DecodeCase{"indefiniteByteStringIsTextAndEntersRing", "82 5F 61 62 FF E1",
                   Strings({"ab", "ab"})},
        DecodeCase{"indefiniteTextString", "7F C3 A9 FF", Value("\xC3\xA9")},
        DecodeCase{"indefiniteMap", "BF 41 61 01 FF", Value::Map({"a", 1})},
        DecodeCase{"byteStringHighBytesBecomeQuestionMarks", "42 61 80", Value("a?")},
        DecodeCase{"illFormedUtf8", "62 C3 28", Value("\xEF\xBF\xBD(")},
        DecodeCase{"surrogateInUtf8", "63 ED A0 80",
                   Value("\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD")},
        DecodeCase{"textStringsDoNotEnterRing", "82 62 61 62 E1", Value::List({"ab", Value()})},
        DecodeCase{"simpleValuesAreBackReferences", "83 42 61 62 42 63 64 E2",
                   Strings({"ab", "cd", "ab"})},
        DecodeCase{"twoByteSimpleValueIsBackReference", "82 42 61 62 F8 01", Strings({"ab", "ab"})},
        DecodeCase{"emptyRingSlotIsNull", "E5", Value()},
        DecodeCase{"twoByteReferenceAtEndIsNull", "F8", Value()},
        DecodeCase{"reservedArgumentReadsMinusOne", "82 1C 3D", Value::List({-1, 0})},
        DecodeCase{"eightByteArgumentKeepsLowHalf", "1B 00 00 00 01 00 00 00 05", Value(5)},
        DecodeCase{"fourByteArgumentIsSigned", "1A 80 00 00 00", Value(INT32_MIN)},
        DecodeCase{"negativeWraps", "3A FF FF FF FF", Value(0)},
        DecodeCase{"double", "FB 3F F8 00 00 00 00 00 00", Value(1.5)},
        DecodeCase{"undefinedIsNull", "F7", Value()}, DecodeCase{"reservedIsNull", "FC", Value()},
        DecodeCase{"breakOutsideContainerIsNull", "FF", Value()},
        DecodeCase{"duplicateKeyKeepsLast", "A2 41 61 01 41 61 02", Value::Map({"a", 2})},
        DecodeCase{"trailingBytesIgnored", "01 02 03", Value(1)}),
    [](const ::testing::TestParamInfo<DecodeCase>& info) { return std::string(info.param.name); });

TEST(Cbor, EmptyInputIsNull) {
  EXPECT_TRUE(CBOR::Decode(nullptr, 0).IsNull());
  EXPECT_TRUE(CBOR::Decode(Bytes{}).IsNull());
}

class CborMalformed : public ::testing::TestWithParam<const char*> {};

TEST_P(CborMalformed, RaisesDecodeError) {
  EXPECT_THROW(CBOR::Decode(Hex(GetParam())), CBOR::DecodeError) << GetParam();
}

// The rows cover data that ends early, indefinite items without their FF, reserved sizes used as a
// length or count (5C, 7D, 9C, BE), and counts that are negative or larger than the rest of the
// input. The last two show that the decoder takes only strings as map keys, although the encoder
// writes integer keys.
INSTANTIATE_TEST_SUITE_P(Table, CborMalformed,
                         ::testing::Values("19 01", "62 61", "82 01", "FA 00 00", "FB 00", "F9 3C",
                                           "5F 61 62", "9F 01", "BF 41 61 01", "A1 41 61",
                                           "5C", "7D", "9C", "BE", "9A 80 00 00 00",
                                           "9A 7F FF FF FF", "5A 7F FF FF FF", "A1 01 02",
                                           "A1 F6 01"));

// Each 0x81 opens a list of one item, so depth is the number of lists around the final 0.
Bytes Nested(int depth) {
  Bytes b(static_cast<size_t>(depth), 0x81);
  b.push_back(0x00);
  return b;
}

TEST(Cbor, DepthIsBoundedAt256) {
  EXPECT_NO_THROW(CBOR::Decode(Nested(256)));
  EXPECT_THROW(CBOR::Decode(Nested(257)), CBOR::DecodeError);
  Bytes indefinite(300, 0x9F);
  EXPECT_THROW(CBOR::Decode(indefinite), CBOR::DecodeError);
}

TEST(Cbor, EncoderRefusesCyclesAndDeepNesting) {
  Value map = Value::NewMap();
  map.AsMap()->Set(Value("self"), map);
  EXPECT_THROW(CBOR::Encode(map, false), CBOR::EncodeError);
  // The map owns itself through its shared pointer; clearing it breaks the cycle so that it can be
  // freed.
  map.AsMap()->Clear();

  Value deep = Value::NewList();
  // cur refers to the same list as deep, so each push extends the chain from the inside while deep
  // stays the outermost list.
  Value cur = deep;
  for (int i = 0; i < 300; ++i) {
    Value next = Value::NewList();
    cur.AsList()->push_back(next);
    cur = next;
  }
  EXPECT_THROW(CBOR::Encode(deep, false), CBOR::EncodeError);
}

TEST(Cbor, TreesRoundTrip) {
  // The ratio is a float on purpose: a double would come back as Float, and DeepEquals compares
  // against the original tree.
  Value tree = Value::Map({"name", "Zed", "pages", Value::List({1, -2, 300000, INT32_MIN}),
                           "ratio", 0.75f, "flags", Value::List({true, false, Value()}),
                           "nested", Value::Map({"name", "\xE4\xBD\xA0", "empty", Value::NewMap()}),
                           "long", std::string(70, 'q')});
  for (bool refs : {false, true}) {
    Value back = CBOR::Decode(CBOR::Encode(tree, refs));
    EXPECT_TRUE(Value::DeepEquals(back, tree)) << refs;
  }
  // Repeated keys shrink the message only with back-references.
  Value rows = Value::NewList();
  // The first row spells out "title" and "author" in 13 bytes. Later rows need one byte for each,
  // E2 and E1, because the two keys stay the newest ring entries.
  for (int i = 0; i < 50; ++i) rows.AsList()->push_back(Value::Map({"title", i, "author", i}));
  EXPECT_LT(CBOR::Encode(rows, true).size(), CBOR::Encode(rows, false).size());
  EXPECT_TRUE(Value::DeepEquals(CBOR::Decode(CBOR::Encode(rows, true)), rows));
}

// The encoder writes a double as a single, so both the kind and the value change: 0.1 returns as
// the Float 0.1f.
TEST(Cbor, DoublesLoseTheirPrecision) {
  Value back = CBOR::Decode(CBOR::Encode(Value(0.1), false));
  ASSERT_TRUE(back.Is(ValueKind::Float));
  EXPECT_EQ(back.AsFloat(), 0.1f);
}

}  // namespace
