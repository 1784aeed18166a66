/*
 * Feeds damaged property list files to the decoder and expects a DecodeError, not a crash or a
 * partial value. Most cases start from a small file made by Build and break one field; DeepArrays
 * writes its own file for the nesting limit. Typed reads by object index are checked as well.
 */
#include "tests/foundation/formats/BinaryPlistFixture.h"

using namespace plisttest;

namespace {

struct BadFile {
  const char* name;
  Bytes bytes;
};

class PlistMalformed : public ::testing::TestWithParam<BadFile> {};

TEST_P(PlistMalformed, RaisesDecodeError) {
  EXPECT_THROW(Plist::Decode(GetParam().bytes), Plist::DecodeError);
}

// Counts fromEnd from 1, the last byte of the file. In the 32-byte trailer, 1 is the low byte of
// the table position, 17 that of the object count, 25 the reference size and 26 the offset size;
// 33 is the last offset table entry.
Bytes WithTrailerByte(Bytes b, size_t fromEnd, uint8_t v) {
  b[b.size() - fromEnd] = v;
  return b;
}

// Chains one-element arrays, object i holding object i + 1, around a final null. Build's
// single-byte offsets would not do: with 300 arrays the objects end at byte 8 + 300 * 3 + 1 = 909.
Bytes DeepArrays(int depth) {
  std::vector<Bytes> objects;
  for (int i = 0; i < depth; ++i) {
    uint16_t next = static_cast<uint16_t>(i + 1);
    objects.push_back({0xA1, static_cast<uint8_t>(next >> 8), static_cast<uint8_t>(next)});
  }
  objects.push_back(Hex("00"));
  // Two-byte references and two-byte offsets.
  Bytes b = {'b', 'p', 'l', 'i', 's', 't', '0', '0'};
  std::vector<uint64_t> offsets;
  for (const Bytes& o : objects) {
    offsets.push_back(b.size());
    b.insert(b.end(), o.begin(), o.end());
  }
  uint64_t table = b.size();
  for (uint64_t off : offsets) {
    b.push_back(static_cast<uint8_t>(off >> 8));
    b.push_back(static_cast<uint8_t>(off));
  }
  for (int i = 0; i < 6; ++i) b.push_back(0);
  b.push_back(2);
  b.push_back(2);
  Put8(b, objects.size());
  Put8(b, 0);
  Put8(b, table);
  return b;
}

// The object count of zero is patched into the trailer because Build takes a countOverride of 0 as
// none given. In negativeCount the four count bytes 80 00 00 00 read as INT32_MIN. In
// cycleThroughDict dictionary 1 holds array 2, which holds dictionary 1 again.
INSTANTIATE_TEST_SUITE_P(
    Table, PlistMalformed,
    ::testing::Values(
        BadFile{"topBeyondCount", Build({Hex("10 01")}, 1)},
        BadFile{"zeroObjects", WithTrailerByte(Build({Hex("10 01")}, 0), 17, 0)},
        BadFile{"tableBeyondData", WithTrailerByte(Build({Hex("10 01")}, 0), 1, 0xF0)},
        BadFile{"countBeyondTable", Build({Hex("10 01")}, 0, 1, 1000)},
        BadFile{"offsetSizeZero", WithTrailerByte(Build({Hex("10 01")}, 0), 26, 0)},
        BadFile{"refSizeZero", WithTrailerByte(Build({Hex("A1 00"), Hex("10 01")}, 0), 25, 0)},
        BadFile{"offsetIntoTrailer", WithTrailerByte(Build({Hex("10 01")}, 0), 33, 0xF0)},
        BadFile{"referenceBeyondTable", Build({Hex("A1 05"), Hex("10 01")}, 0)},
        BadFile{"countBeyondData", Build({Hex("AF 12 7F FF FF FF 01")}, 0)},
        BadFile{"negativeCount", Build({Hex("AF 12 80 00 00 00 01")}, 0)},
        BadFile{"countNotAnInteger", Build({Hex("AF 23 01")}, 0)},
        BadFile{"stringBeyondData", Build({Hex("5F 11 FF FF 61")}, 0)},
        BadFile{"utf16BeyondData", Build({Hex("6F 12 7F FF FF FF 00")}, 0)},
        BadFile{"dataBeyondData", Build({Hex("4F 10 40 01")}, 0)},
        BadFile{"intBeyondData", Build({Hex("1F 00 00")}, 0)},
        BadFile{"arrayContainsItself", Build({Hex("A1 00")}, 0)},
        BadFile{"cycleThroughDict", Build({Hex("51 61"), Hex("D1 00 02"), Hex("A1 01")}, 1)},
        BadFile{"keyNotText", Build({Hex("10 01"), Hex("D1 00 00")}, 1)},
        BadFile{"tooDeep", DeepArrays(300)}),
    [](const ::testing::TestParamInfo<BadFile>& info) { return std::string(info.param.name); });

TEST(Plist, NestingUpTo256LevelsIsRead) {
  EXPECT_NO_THROW(Plist::Decode(DeepArrays(256)));
  EXPECT_THROW(Plist::Decode(DeepArrays(257)), Plist::DecodeError);
}

// The file has one object, so index 1 is just past the end. The last read shows that the reader
// still works after a refused one.
TEST(Plist, TypedReadsOutsideTheTableFail) {
  Plist p(Build({Hex("10 01")}, 0));
  EXPECT_THROW(p.GetInt(1), Plist::DecodeError);
  EXPECT_THROW(p.GetValue(-1), Plist::DecodeError);
  EXPECT_EQ(p.GetInt(0), 1);
}

}  // namespace
