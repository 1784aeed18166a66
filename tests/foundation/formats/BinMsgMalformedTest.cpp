/*
 * Feeds broken messages to BinMsg::Decode and expects a DecodeError for each, then checks the
 * nesting limit and the offset the error reports. The table covers input that stops early,
 * references to entries that do not exist, wrong types and counts far larger than the input.
 * Nested and Msg build the inputs, header included, so decoding gets past the header to the faulty
 * part.
 */
#include "tests/foundation/formats/BinMsgFixture.h"

using namespace binmsgtest;

namespace {

struct BadCase {
  const char* name;
  Bytes bytes;
};

class BinMsgMalformed : public ::testing::TestWithParam<BadCase> {};

TEST_P(BinMsgMalformed, RaisesDecodeError) {
  EXPECT_THROW(BinMsg::Decode(GetParam().bytes), BinMsg::DecodeError);
}

// Each 0x81 is a list of one element and the closing 0x00 is a null, so depth counts the lists
// only.
Bytes Nested(int depth) {
  Bytes b = Hex("00 00 00 00 00 00");
  for (int i = 0; i < depth; ++i) b.push_back(0x81);
  b.push_back(0x00);
  return b;
}

// In stringRefNotEntered the list holds "ab" as entry 0 and then asks for entry 1. The huge counts
// have few or no bytes behind them, so they must be refused by comparison with the input and not
// by trying to allocate.
INSTANTIATE_TEST_SUITE_P(
    Table, BinMsgMalformed,
    ::testing::Values(
        BadCase{"truncatedInt", Msg("09 01 02")}, BadCase{"truncatedDouble", Msg("0F 00 00")},
        BadCase{"truncatedString", Msg("25 61 62")},
        BadCase{"truncatedList", Msg("82 07 01")},
        BadCase{"truncatedCount", Msg("98 07")},
        BadCase{"truncatedUnicodeUnit", Msg("41 E2 82")},
        BadCase{"stringRefNotEntered", Msg("82 22 61 62 1C 01")},
        BadCase{"stringRefBeyondTable", Msg("1B 00 04")},
        BadCase{"nullMapKey", Msg("C1 00 07 01")},
        BadCase{"recordRefBeyondTable", Msg("18 07 00")},
        BadCase{"unknownRecordType", Msg("19 21 6D 21 74 07 00")},
        BadCase{"recordFieldThatDoesNotExist",
                Msg("19 2B 70 69 63 74 75 72 65 62 6F 6F 6B 27 49 6E 74 4C 69 73 74 07 01 21 78 07 01")},
        BadCase{"unknownElementType", Msg("61 02 00")},
        BadCase{"wrongElementKind", Msg("61 05 21 61")},
        BadCase{"stringArrayWithNumber", Msg("61 30 07 01")},
        BadCase{"hugeListCount", Msg("9F FF FF FF")},
        BadCase{"hugeByteArray", Msg("7F FF FF FF 03 00")},
        BadCase{"hugeRankThreeArray", Msg("7F FF FF FF 22 09 FF FF FF 7F 09 FF FF FF 7F 09")},
        BadCase{"negativeDimension", Msg("61 21 08 FF FF 09")},
        BadCase{"moreStringsThanHeaderSays",
                [] {
                  // size class 0 announces 256 table slots; the list holds 257 strings
                  Bytes b = Msg("91 01");
                  for (int i = 0; i < 257; ++i) {
                    b.push_back(0x22);
                    // The two letters differ for each i, from "aa" to "jw", so no string repeats
                    // and the last one needs a 257th slot.
                    b.push_back(static_cast<uint8_t>('a' + i / 26));
                    b.push_back(static_cast<uint8_t>('a' + i % 26));
                  }
                  return b;
                }()},
        BadCase{"tooDeep", Nested(300)}),
    [](const ::testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

TEST(BinMsg, NestingUpTo256LevelsIsRead) {
  // The limit is inclusive: 256 lists around a null still decode, one more does not.
  EXPECT_NO_THROW(BinMsg::Decode(Nested(256)));
  EXPECT_THROW(BinMsg::Decode(Nested(257)), BinMsg::DecodeError);
}

TEST(BinMsg, DecodeErrorCarriesTheOffset) {
  try {
    BinMsg::Decode(Msg("82 07 01 09 01"));
    FAIL() << "no error";
  } catch (const BinMsg::DecodeError& e) {
    // The header fills offsets 0 to 5, the list tag is at 6, the first integer at 7 and 8, and tag
    // 09 at 9. The error points to 10, where the four-byte payload starts, not to the end of the
    // input.
    EXPECT_EQ(e.offset(), 10u);
  }
}

}  // namespace
