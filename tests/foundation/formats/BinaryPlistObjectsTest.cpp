/*
 * Pins the exact object bytes that the encoder writes for small values. A case pairs a value with
 * its expected hex text, and the header, offset table and trailer are cut away before comparing,
 * so a failure points at the object encoding itself.
 */
#include "tests/foundation/formats/BinaryPlistFixture.h"

using namespace plisttest;

namespace {

struct ObjectCase {
  const char* name;
  Value value;
  const char* objects;
};

class PlistObjects : public ::testing::TestWithParam<ObjectCase> {};

TEST_P(PlistObjects, WritesTheObjects) {
  EXPECT_EQ(ToHex(ObjectBytes(Plist::Encode(GetParam().value))), GetParam().objects);
}

// Children come before their container, and references are object indexes: in keySharedAcrossMaps
// "k" is object 0, the maps are 2 and 4, and the list ends with A2 02 04. Fifteen characters need
// the long form, as a low nibble of F announces a separate count. Dates are seconds from the start
// of 2001 with the fraction dropped first: 23:59:59.5 the day before becomes -1.0, not -0.5.
INSTANTIATE_TEST_SUITE_P(
    Table, PlistObjects,
    ::testing::Values(
        ObjectCase{"int255", Value(255), "10 FF"}, ObjectCase{"int256", Value(256), "11 01 00"},
        ObjectCase{"int65536", Value(65536), "12 00 01 00 00"},
        ObjectCase{"minus1", Value(-1), "12 FF FF FF FF"},
        ObjectCase{"abc", Value("abc"), "53 61 62 63"},
        ObjectCase{"accented", Value("\xC3\xA9"), "61 00 E9"},
        ObjectCase{"fifteenChars", Value("abcdefghijklmno"),
                   "5F 10 0F 61 62 63 64 65 66 67 68 69 6A 6B 6C 6D 6E 6F"},
        ObjectCase{"null", Value(), "00"}, ObjectCase{"true", Value(true), "09"},
        ObjectCase{"false", Value(false), "08"},
        ObjectCase{"double", Value(1.5), "23 3F F8 00 00 00 00 00 00"},
        ObjectCase{"singleAsDouble", Value(0.5f), "23 3F E0 00 00 00 00 00 00"},
        ObjectCase{"data", Value::TypedArray(std::vector<uint8_t>{1, 2}), "42 01 02"},
        ObjectCase{"date", Value(DateTime::FromParts(2001, 1, 1, 0, 0, 1, DateTimeKind::Utc, 9'000'000)),
                   "33 3F F0 00 00 00 00 00 00"},
        ObjectCase{"dateBefore2001", Value(DateTime::FromParts(2000, 12, 31, 23, 59, 59, DateTimeKind::Utc, 5'000'000)),
                   "33 BF F0 00 00 00 00 00 00"},
        ObjectCase{"mapSkipsNullValues", Value::Map({"a", 1, "b", Value()}), "51 61 10 01 D1 00 01"},
        ObjectCase{"listSkipsNullItems", Value::List({1, Value(), 2}), "10 01 10 02 A2 00 01"},
        ObjectCase{"repeatedTextWrittenOnce", Value::List({"ab", "ab"}), "52 61 62 A2 00 00"},
        ObjectCase{"keySharedAcrossMaps",
                   Value::List({Value::Map({"k", 1}), Value::Map({"k", 2})}),
                   "51 6B 10 01 D1 00 01 10 02 D1 00 03 A2 02 04"}),
    [](const ::testing::TestParamInfo<ObjectCase>& info) { return std::string(info.param.name); });

}  // namespace
