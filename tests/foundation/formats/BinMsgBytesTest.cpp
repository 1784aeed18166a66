/*
 * Pins the wire format of BinMsg with a table of values and the exact bytes each one must produce.
 * The parameterised test encodes a value, compares the result with the header plus the expected
 * body, then decodes those same bytes and compares the values. Checking both directions against
 * fixed bytes catches a change made alike in encoder and decoder, which a plain round trip would
 * let through.
 */
#include "tests/foundation/formats/BinMsgFixture.h"

using namespace binmsgtest;

namespace {

// The name becomes part of the test's name, so it must be unique in the table and hold only
// letters, digits or underscores.
struct Case {
  const char* name;
  Value value;
  std::string body;  // hex after the header
};

class BinMsgBytes : public ::testing::TestWithParam<Case> {};

// Every case encodes to exactly its bytes and decodes back to an equal value.
TEST_P(BinMsgBytes, EncodesExactlyAndDecodesBack) {
  const Case& c = GetParam();
  Bytes encoded = BinMsg::Encode(c.value);
  // Comparing hex text makes a failure print readable bytes. Msg puts the six zero header bytes in
  // front, so a case has to keep its tables small enough for size class 0.
  EXPECT_EQ(ToHex(encoded), ToHex(Msg(c.body)));
  // Decoding starts from the encoder's output, so a wrong encoding can fail both checks.
  Value decoded = BinMsg::Decode(encoded);
  EXPECT_TRUE(Value::DeepEquals(decoded, c.value))
      << ValueKindName(decoded.kind()) << " " << decoded.ToString();
}

// A value is a tag byte followed by a little-endian payload, and integers take the shortest form:
// 200 is 07 C8, 300 is 08 2C 01 and 70000 is 09 70 11 01 00. Short counts sit in the tag itself,
// so 24 is an ASCII string of four and 83 a list of three. A repeated string becomes a reference:
// the second "ab" in the list is 1C 00, entry 0. Arrays give count and element type first; float
// elements then follow bare, while int elements keep their own tags, as in 08 FB FF for -5.
INSTANTIATE_TEST_SUITE_P(
    Table, BinMsgBytes,
    ::testing::Values(
        Case{"null", Value(), "00"}, Case{"true", Value(true), "01"},
        Case{"false", Value(false), "02"}, Case{"byte", Value(uint8_t{5}), "03 05"},
        Case{"char", Value::Char(u'A'), "04 41 00"},
        Case{"short", Value(int16_t{-2}), "05 FE FF"},
        Case{"ushort", Value(uint16_t{65535}), "06 FF FF"},
        Case{"int200", Value(200), "07 C8"}, Case{"intMinus1", Value(-1), "08 FF FF"},
        Case{"int300", Value(300), "08 2C 01"}, Case{"int70000", Value(70000), "09 70 11 01 00"},
        Case{"intMin", Value(INT32_MIN), "09 00 00 00 80"},
        Case{"uintSmall", Value(uint32_t{65535}), "0A FF FF"},
        Case{"uintLarge", Value(uint32_t{65536}), "0B 00 00 01 00"},
        Case{"long", Value(int64_t{-2}), "0C FE FF FF FF FF FF FF FF"},
        Case{"ulong", Value(uint64_t{1} << 40), "0D 00 00 00 00 00 01 00 00"},
        Case{"float", Value(1.0f), "0E 00 00 80 3F"},
        Case{"double", Value(1.0), "0F 00 00 00 00 00 00 F0 3F"},
        Case{"vector2", Value(Engine::Vector2(1, 2)), "11 00 00 80 3F 00 00 00 40"},
        Case{"vector3", Value(Engine::Vector3(1, 0, 0)), "12 00 00 80 3F 00 00 00 00 00 00 00 00"},
        Case{"vector4", Value(Engine::Vector4(0, 0, 0, 1)),
             "13 00 00 00 00 00 00 00 00 00 00 00 00 00 00 80 3F"},
        Case{"color32", Value(Engine::Color32(1, 2, 3, 4)), "15 01 02 03 04"},
        Case{"rect", Value(Engine::Rect(1, 0, 0, 2)),
             "16 00 00 80 3F 00 00 00 00 00 00 00 00 00 00 00 40"},
        Case{"rotation", Value(Engine::Quaternion(0, 0, 0, 1)),
             "17 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 80 3F"},
        Case{"bounds", Value(Engine::Bounds(Engine::Vector3(1, 0, 0), Engine::Vector3(0, 0, 2))),
             "17 00 00 00 80 3F 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 40"},
        Case{"emptyString", Value(""), "20"}, Case{"ascii", Value("name"), "24 6E 61 6D 65"},
        Case{"unicode", Value("\xC3\xA9"), "41 C3 A9"},
        Case{"emptyMap", Value::NewMap(), "C0"},
        Case{"nestedNameKey", Value::Map({"name", Value::Map({"name", 1})}),
             "C1 24 6E 61 6D 65 C1 1C 00 07 01"},
        Case{"list", Value::List({1, "ab", "ab"}), "83 07 01 22 61 62 1C 00"},
        Case{"stack", Value::Stack(std::make_shared<ValueList>(ValueList{1, 2})),
             "62 28 07 01 07 02"},
        Case{"queue", Value::Queue(std::make_shared<ValueList>(ValueList{1, 2})),
             "62 27 07 01 07 02"},
        Case{"bytes", Value::TypedArray(std::vector<uint8_t>{1, 2}), "62 03 01 02"},
        Case{"bools", Value::TypedArray(std::vector<bool>{true, false}), "62 01 01 02"},
        Case{"ints", Value::TypedArray(std::vector<int32_t>{-5, 100000}),
             "62 09 08 FB FF 09 A0 86 01 00"},
        Case{"floats", Value::TypedArray(std::vector<float>{1.0f}), "61 0E 00 00 80 3F"},
        Case{"vector2s", Value::TypedArray(std::vector<Engine::Vector2>{{1, 0}}),
             "61 11 00 00 80 3F 00 00 00 00"},
        Case{"color32s", Value::TypedArray(std::vector<Engine::Color32>{{9, 8, 7, 6}}),
             "61 15 09 08 07 06"},
        Case{"strings", ArrayOf(ValueKind::String, {"a", Value()}), "62 30 21 61 00"},
        Case{"objects", ArrayOf(ValueElementType(), {1, "a"}), "62 00 07 01 21 61"},
        Case{"shorts", ArrayOf(ValueKind::Short, {int16_t{1}}), "61 05 05 01 00"},
        Case{"doubles", ArrayOf(ValueKind::Double, {0.0}), "61 0F 0F 00 00 00 00 00 00 00 00"},
        Case{"maps", ArrayOf(ValueKind::Map, {Value::NewMap()}), "61 31 C0"},
        Case{"jagged", ArrayOf(ValueElementType::ArrayOf(ValueKind::Int, 1),
                               {Value::TypedArray(std::vector<int32_t>{3})}),
             "61 38 09 61 09 07 03"}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
