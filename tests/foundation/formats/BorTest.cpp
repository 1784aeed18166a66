/*
 * Pins the byte format that BOR::Encode writes and BOR::Decode reads. One table of value and byte
 * pairs is run in both directions; further tests cover the ring of recent strings behind
 * back-references, time zones, typed arrays and duplicate keys. The rest feeds broken, truncated
 * or too deeply nested data and expects BorError. A message is one leading byte, written as 0x00,
 * and then one item. The top three bits of an item's head give its major type, the low five a
 * small argument or the size of the argument that follows, least significant byte first.
 */
#include "foundation/formats/BOR.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// The first vector is taken by value, so the append works on a copy and the caller's bytes stay as
// they were.
Bytes Cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Renders bytes as upper-case pairs so that a failed comparison prints something readable. Each
// pair is followed by a space, the last one too: {0x00, 0xF8} gives "00 F8 ", so expected literals
// must also end with a space.
std::string Hex(const Bytes& b) {
  std::string s;
  // Two digits, the space and the terminating zero fill the four bytes exactly.
  char buf[4];
  for (uint8_t c : b) {
    std::snprintf(buf, sizeof buf, "%02X ", c);
    s += buf;
  }
  return s;
}

Value ListOf(std::vector<Value> items) { return Value(std::make_shared<ValueList>(std::move(items))); }

// Switches the process time zone for one test.
class ScopedTz {
 public:
  // Changes the environment of the whole process, so an instance must exist before the first date
  // conversion that depends on it, and no other thread should be using the zone meanwhile.
  explicit ScopedTz(const char* tz) {
    const char* old = std::getenv("TZ");
    had_ = old != nullptr;
    // A later setenv may invalidate the pointer from getenv, so the text is copied before TZ is
    // changed.
    if (had_) old_ = old;
    setenv("TZ", tz, 1);
    // The C library keeps parsed zone data of its own; tzset makes it read the new TZ.
    tzset();
  }
  ~ScopedTz() {
    // A variable that was missing before is removed again, because an unset TZ and an empty one
    // can select different zones.
    if (had_) setenv("TZ", old_.c_str(), 1);
    else unsetenv("TZ");
    tzset();
  }

 private:
  bool had_ = false;
  std::string old_;
};

// One value and its exact encoding. The encoder test reads the pair from left to right and the
// decoder test from right to left, so a row must hold in both directions.
struct ByteCase {
  const char* name;
  Value value;
  Bytes bytes;
};

// Arguments 0 to 27 sit in the head byte; 28, 29 and 30 there announce one, two or four more
// bytes. So 27 is 1B, 28 is 1C 1C and 256 is 1D 00 01. A negative n is stored as -1 - n under
// major 1: -29 becomes argument 28, hence 3C 1C. Bool arrays pack their bits from the top down:
// true, false, true is 101 and then zeros, A0.
std::vector<ByteCase> ByteCases() {
  std::string e7;
  for (int i = 0; i < 7; ++i) e7 += "\xC3\xA9";
  // The length counts bytes, not characters: seven characters of two bytes each give 0x0E. It
  // stands in a byte of its own after 0x7C although 14 would fit into the head, while the single
  // character of the eAcute row has its length in the head 0x62.
  Bytes e7bytes = {0x00, 0x7C, 0x0E};
  for (int i = 0; i < 7; ++i) e7bytes.insert(e7bytes.end(), {0xC3, 0xA9});
  std::string a300(300, 'q');
  // 0x5D is major 2 with a two-byte length, and 2C 01 is 300 with the low byte first.
  Bytes a300bytes = Cat({0x00, 0x5D, 0x2C, 0x01}, Bytes(300, 'q'));
  return {
      {"null", Value(), {0x00, 0xF8}},
      {"true", Value(true), {0x00, 0xFA}},
      {"false", Value(false), {0x00, 0xF9}},
      {"int27", Value(27), {0x00, 0x1B}},
      {"int28", Value(28), {0x00, 0x1C, 0x1C}},
      {"int256", Value(256), {0x00, 0x1D, 0x00, 0x01}},
      {"int65536", Value(65536), {0x00, 0x1E, 0x00, 0x00, 0x01, 0x00}},
      {"minus1", Value(-1), {0x00, 0x20}},
      {"minus29", Value(-29), {0x00, 0x3C, 0x1C}},
      {"intMin", Value(INT32_MIN), {0x00, 0x3E, 0xFF, 0xFF, 0xFF, 0x7F}},
      {"intMax", Value(INT32_MAX), {0x00, 0x1E, 0xFF, 0xFF, 0xFF, 0x7F}},
      {"float1", Value(1.0f), {0x00, 0xFE, 0x00, 0x00, 0x80, 0x3F}},
      {"double", Value(1.0), {0x00, 0xFF, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F}},
      {"abTwice", ListOf({"ab", "ab"}), {0x00, 0xA2, 0x42, 0x61, 0x62, 0x81}},
      {"aTwice", ListOf({"a", "a"}), {0x00, 0xA2, 0x41, 0x61, 0x41, 0x61}},
      {"emptyTwice", ListOf({"", ""}), {0x00, 0xA2, 0x40, 0x40}},
      {"mapA1", Value::Map({"a", 1}), {0x00, 0xC1, 0x41, 0x61, 0x01}},
      {"eAcute", Value("\xC3\xA9"), {0x00, 0x62, 0xC3, 0xA9}},
      {"sevenEAcute", Value(e7), e7bytes},
      {"ascii300", Value(a300), a300bytes},
      {"boolArray", Value::TypedArray<bool>({true, false, true}), {0x00, 0xE8, 0x03, 0xA0}},
      {"date1980", Value(DateTime::FromParts(1980, 1, 1)), {0x00, 0xE3, 0, 0, 0, 0}},
      {"vector3", Value(Engine::Vector3(1, 0, -2)),
       {0x00, 0xE5, 0, 0, 0x80, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0xC0}},
      {"color", Value(Engine::Color32(1, 2, 3, 255)), {0x00, 0xE7, 1, 2, 3, 255}},
      {"intArray", Value::TypedArray<int32_t>({5, -1, 300}),
       {0x00, 0xEA, 0x03, 0x05, 0x20, 0x1D, 0x2C, 0x01}},
      {"astral", ListOf({"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"}),
       {0x00, 0xA2, 0x64, 0xF0, 0x9F, 0x98, 0x80, 0x81}},
  };
}

TEST(BorTest, EncodesTheDocumentedBytes) {
  for (const auto& c : ByteCases()) {
    // Comparing the hex text instead of the vectors makes a failure show both byte sequences.
    EXPECT_EQ(Hex(BOR::Encode(c.value)), Hex(c.bytes)) << c.name;
  }
}

TEST(BorTest, DecodesTheDocumentedBytes) {
  // Decoded dates come back in local time, so the zone is fixed to keep the result the same on
  // every machine.
  ScopedTz tz("UTC0");
  for (const auto& c : ByteCases()) {
    Value v = BOR::Decode(c.bytes);
    Value expected = c.value;
    // The table holds the date as it is encoded, while the decoder returns the local form; the
    // expectation is converted to match.
    if (expected.Is(ValueKind::DateTime)) expected = Value(expected.AsDateTime().ToLocalTime());
    EXPECT_TRUE(Value::DeepEquals(v, expected)) << c.name << ": " << v.ToString();
  }
}

// The count of a typed array has a form of its own, high byte first, with the size marked in the
// top bits. Up to 127 it is one plain byte. 128 takes two bytes marked 10, so 0x8000 + 128 is 80
// 80. 16384 no longer fits the remaining 14 bits and takes three bytes marked 11: C0 40 00.
TEST(BorTest, ByteArrayCountForms) {
  Bytes b128 = BOR::Encode(Value::TypedArray<uint8_t>(std::vector<uint8_t>(128, 7)));
  ASSERT_GE(b128.size(), 4u);
  EXPECT_EQ(Hex(Bytes(b128.begin(), b128.begin() + 4)), "00 E9 80 80 ");
  // Four bytes of prefix (leading byte, type, two count bytes) come before the 128 elements.
  EXPECT_EQ(b128.size(), 4u + 128u);
  Bytes b16k = BOR::Encode(Value::TypedArray<uint8_t>(std::vector<uint8_t>(16384, 1)));
  EXPECT_EQ(Hex(Bytes(b16k.begin(), b16k.begin() + 5)), "00 E9 C0 40 00 ");
  EXPECT_EQ(BOR::Decode(b16k).AsBytes()->size(), 16384u);
  Bytes b127 = BOR::Encode(Value::TypedArray<uint8_t>(std::vector<uint8_t>(127, 1)));
  EXPECT_EQ(b127[2], 0x7F);
}

// Only a literal string enters the ring; a back-reference does not. After the second literal "s0"
// the newest entries are "s0" at distance 1 and "s255" at distance 2. Had the reference 81 been
// entered as well, "s255" would be at distance 3 and the last byte would be 83.
TEST(BorTest, RingForgetsAfter256Entries) {
  std::vector<Value> items;
  for (int i = 0; i < 256; ++i) items.push_back(Value("s" + std::to_string(i)));
  items.push_back(Value("s0"));  // distance 256: written literally, entered anew
  items.push_back(Value("s0"));  // now distance 1
  items.push_back(Value("s255"));  // entered 2 entries ago... one literal entry since
  Bytes b = BOR::Encode(ListOf(items));
  // Tail: literal "s0" (42 73 30), back-reference 81, then s255 at distance 2.
  Bytes tail(b.end() - 5, b.end());
  EXPECT_EQ(Hex(tail), "42 73 30 81 82 ");
  Value back = BOR::Decode(b);
  ASSERT_EQ(back.AsList()->size(), items.size());
  EXPECT_TRUE(Value::DeepEquals(back, ListOf(items)));
}

TEST(BorTest, RingReferencesStayRightOverManyEntries) {
  // Draws from a vocabulary larger than the ring, so references, expiries and
  // re-entries mix; the decoder's plain ring must read back every string.
  std::vector<Value> items;
  // A fixed seed and unsigned arithmetic, which wraps modulo 2^32, produce the same sequence in
  // each run.
  uint32_t x = 12345;
  for (int i = 0; i < 20000; ++i) {
    x = x * 1103515245u + 12345u;
    // The upper half of the state picks one of 400 words, more than the 256 entries the ring can
    // hold.
    items.push_back(Value("w" + std::to_string((x >> 16) % 400)));
  }
  Value v = ListOf(items);
  Bytes b = BOR::Encode(v);
  EXPECT_TRUE(Value::DeepEquals(BOR::Decode(b), v));
  // A literal word takes up to five bytes, a head and four characters, so an average below three
  // needs many references.
  EXPECT_LT(b.size(), 20000u * 3);  // most items are one-byte references
}

// The upper bound of the ring is 63 units. The expected size is 2 bytes for the leading byte and
// list head, 2 * 66 for the two literals of 64, 65 for the first string of 63 and 1 for its
// reference: 200 bytes.
TEST(BorTest, RingSkipsShortAndLongStrings) {
  std::string s64(64, 'x');
  std::string s63(63, 'y');
  Bytes b = BOR::Encode(ListOf({s64, s64, s63, s63}));
  // 64 units are written twice in full; 63 units once and then referenced.
  EXPECT_EQ(b.size(), 2u + 2 * (2 + 64) + (2 + 63) + 1);
  // Distance 1 shows that the strings of 64 units took no place in the ring.
  EXPECT_EQ(b.back(), 0x81);
  EXPECT_TRUE(Value::DeepEquals(BOR::Decode(b), ListOf({s64, s64, s63, s63})));
}

TEST(BorTest, AstralCharacterCountsTwoUnitsOnBothSides) {
  // One character outside the BMP is two UTF-16 units, so it enters the ring
  // and the decoder must agree, or the later reference would be off by one.
  std::string astral = "\xF0\x9F\x98\x80";
  Value v = ListOf({astral, "zz", astral, "zz"});
  Bytes b = BOR::Encode(v);
  // The ring holds the astral string and then "zz", so the repeats lie at distances 2 and 1. If
  // one side had left the astral string out, the two would disagree about what 82 means.
  EXPECT_EQ(Hex(Bytes(b.end() - 2, b.end())), "82 81 ");
  EXPECT_TRUE(Value::DeepEquals(BOR::Decode(b), v));
}

TEST(BorTest, LoneSurrogateRoundTrips) {
  // The literal is split because a hex escape takes in all hex digits that follow it, and b is
  // one.
  std::string lone = Utf16::ToUtf8(std::u16string(u"a\xD800" u"b"));
  Value back = BOR::Decode(BOR::Encode(Value(lone)));
  // Comparing as UTF-16 checks the surrogate itself, whatever bytes stand for it in the UTF-8
  // string.
  EXPECT_EQ(Utf16::FromUtf8(back.AsString()), std::u16string(u"a\xD800" u"b"));
}

TEST(BorTest, DecodesStringsLikeTheWriterOfTheFormat) {
  // Major 2 bytes above 0x7F read as '?'; ill-formed UTF-8 reads as U+FFFD.
  EXPECT_EQ(BOR::Decode(Bytes{0x00, 0x43, 'a', 0xE9, 'b'}).AsString(), "a?b");
  EXPECT_EQ(BOR::Decode(Bytes{0x00, 0x62, 'a', 0xFF}).AsString(), "a\xEF\xBF\xBD");
}

TEST(BorTest, DateTimesGoThroughUtcAndComeBackLocal) {
  // The rule puts daylight time between the second Sunday in March and the first Sunday in
  // November, so the first of May falls inside it.
  ScopedTz tz("EST5EDT,M3.2.0,M11.1.0");
  DateTime utc = DateTime::FromParts(2024, 5, 1, 10, 0, 0, DateTimeKind::Utc);
  Bytes fromUtc = BOR::Encode(Value(utc));
  Bytes fromLocal = BOR::Encode(Value(utc.ToLocalTime()));
  // The same instant must give the same bytes whichever kind the DateTime has.
  EXPECT_EQ(Hex(fromUtc), Hex(fromLocal));
  Value back = BOR::Decode(fromUtc);
  ASSERT_TRUE(back.Is(ValueKind::DateTime));
  EXPECT_EQ(back.AsDateTime().kind, DateTimeKind::Local);
  EXPECT_EQ(back.AsDateTime().ToParts().hour, 6);  // EDT is UTC-4
  EXPECT_EQ(back.AsDateTime().ToUniversalTime(), utc);
  // The 1980 epoch decodes to the same instant, shown in local time.
  Value epoch = BOR::Decode(Bytes{0x00, 0xE3, 0, 0, 0, 0});
  EXPECT_EQ(epoch.AsDateTime().ToUniversalTime(), DateTime::FromParts(1980, 1, 1));
}

TEST(BorTest, DateTimeSecondsAreTruncatedAndWrapBefore1980) {
  ScopedTz tz("UTC0");
  // One second plus a fraction is stored as 1; rounding to the nearest second would give 2.
  DateTime d = DateTime::FromParts(1980, 1, 1, 0, 0, 1, DateTimeKind::Utc, 9'999'999);
  EXPECT_EQ(Hex(BOR::Encode(Value(d))), "00 E3 01 00 00 00 ");
  DateTime before = DateTime::FromParts(1979, 12, 31, 23, 59, 59);
  Bytes b = BOR::Encode(Value(before));
  // One second before 1980 is -1, which as 32 bits is FF FF FF FF. Read unsigned that is
  // 4294967295 seconds, so a date before the epoch does not survive the round trip.
  EXPECT_EQ(Hex(b), "00 E3 FF FF FF FF ");
  // Read back unsigned: the largest instant of the format.
  EXPECT_EQ(BOR::Decode(b).AsDateTime().ToUniversalTime(),
            DateTime::FromParts(2116, 2, 7, 6, 28, 15));
}

// The values are chosen for their edges: nine bools need a second byte of packed bits, the ints
// cross the head sizes, and the last key is an integer to show that map keys need not be strings.
TEST(BorTest, RoundTripsEveryKind) {
  Value v = Value::Map({
      "null", Value(),
      "t", true,
      "f", false,
      "i", -123456,
      "big", 2000000000,
      "fl", 0.25f,
      "d", 0.1,
      "s", "hello world, this string is longer than fifteen bytes",
      "u", "\xC3\xA9t\xC3\xA9",
      "v2", Engine::Vector2(1, 2),
      "v3", Engine::Vector3(1, 2, 3),
      "v4", Engine::Vector4(1, 2, 3, 4),
      "c", Engine::Color32(10, 20, 30, 40),
      "bools", Value::TypedArray<bool>({true, true, false, false, true, false, true, true, false}),
      "bytes", Value::TypedArray<uint8_t>({0, 1, 255}),
      "ints", Value::TypedArray<int32_t>({0, -1, 27, 28, 255, 256, 65535, 65536, INT32_MAX, INT32_MIN}),
      "floats", Value::TypedArray<float>({1.5f, -0.0f}),
      "v2s", Value::TypedArray<Engine::Vector2>({{1, 2}, {3, 4}}),
      "v3s", Value::TypedArray<Engine::Vector3>({{1, 2, 3}}),
      "v4s", Value::TypedArray<Engine::Vector4>({{1, 2, 3, 4}}),
      "colors", Value::TypedArray<Engine::Color32>({{1, 2, 3, 4}, {5, 6, 7, 8}}),
      "nested", ListOf({Value::NewMap(), Value::NewList(), ListOf({1, ListOf({2})})}),
      7, "integer key",
  });
  Value back = BOR::Decode(BOR::Encode(v));
  EXPECT_TRUE(Value::DeepEquals(back, v)) << back.ToString();
  EXPECT_TRUE(back.AsMap()->Get(Value(7)) == Value("integer key"));
}

// A string array has no typed form and comes out as a list with head A3. The null in the middle
// takes no ring entry, so the second "ab" is still at distance 1, written 81.
TEST(BorTest, StringArrayIsWrittenAsList) {
  auto arr = std::make_shared<ValueArray>(ValueElementType(ValueKind::String),
                                          std::vector<Value>{"ab", Value(), "ab"});
  Bytes b = BOR::Encode(Value(arr));
  EXPECT_EQ(Hex(b), "00 A3 42 61 62 F8 81 ");
}

// Unsupported values are replaced by null without an error. The last row shows that an int array
// held as a ValueArray of Values counts as unsupported too, unlike the one built by
// TypedArray<int32_t>.
TEST(BorTest, KindsWithoutACodeAreWrittenAsNull) {
  std::vector<Value> others = {
      Value(int64_t{5}), Value(uint32_t{5}), Value(int16_t{5}), Value(uint8_t{5}),
      Value::Char(u'x'), Value(Engine::Quaternion()), Value(Engine::Rect()),
      Value(Engine::Color(1, 1, 1, 1)), Value(std::make_shared<ValueRecord>()),
      Value::Stack(nullptr),
      Value::TypedArray<Engine::Color>({Engine::Color()}),
      Value(std::make_shared<ValueArray>(ValueElementType(ValueKind::Int), std::vector<Value>{1})),
  };
  for (const Value& v : others) EXPECT_EQ(Hex(BOR::Encode(v)), "00 F8 ") << v.ToString();
}

TEST(BorTest, DecoderExtensionsAndArguments) {
  // Bytes without a meaning are null and take only their own byte.
  EXPECT_TRUE(BOR::Decode(Bytes{0x00, 0xE0}).IsNull());
  // If E0 or FD took a following byte with it, the final 01 would not be read as the third
  // element.
  Value l = BOR::Decode(Bytes{0x00, 0xA3, 0xE0, 0xFD, 0x01});
  ASSERT_EQ(l.AsList()->size(), 3u);
  EXPECT_TRUE((*l.AsList())[0].IsNull());
  EXPECT_TRUE((*l.AsList())[1].IsNull());
  EXPECT_EQ((*l.AsList())[2].AsInt(), 1);
  // 4-byte arguments from 0x80000000 become negative; 8-byte ones keep the low half.
  EXPECT_EQ(BOR::Decode(Bytes{0x00, 0x1E, 0, 0, 0, 0x80}).AsInt(), INT32_MIN);
  EXPECT_EQ(BOR::Decode(Bytes{0x00, 0x1F, 5, 0, 0, 0, 1, 0, 0, 0}).AsInt(), 5);
  // Bytes after the item are ignored; byte 0 is not examined.
  EXPECT_EQ(BOR::Decode(Bytes{0x7A, 0x05, 0xFF, 0xFF}).AsInt(), 5);
  // An empty ring slot reads as null.
  EXPECT_TRUE(BOR::Decode(Bytes{0x00, 0x81}).IsNull());
  // Empty input is null, not an error.
  EXPECT_TRUE(BOR::Decode(Bytes{}).IsNull());
  EXPECT_TRUE(BOR::Decode(nullptr, 5).IsNull());
}

TEST(BorTest, IntArrayElementsCarryTheirOwnHeads) {
  // Four elements: 1B is 27; 3C 1C is -1 - 28 = -29; 1F takes eight bytes and keeps the low four,
  // giving 1, so the 09 bytes have no effect. 9F has major 4, yet as an array element with
  // argument 0 it reads as -1, just as major 1 would.
  Value v = BOR::Decode(Bytes{0x00, 0xEA, 0x04, 0x1B, 0x3C, 0x1C, 0x1F, 1, 0, 0, 0, 9, 9, 9, 9, 0x9F, 0, 0, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(*v.AsIntArray(), (std::vector<int32_t>{27, -29, 1, -1}));
}

// Every head size of an integer array element, both signs, at the edges of each size.
TEST(BorTest, IntArrayElementsAreWrittenWithTheShortestHead) {
  // A negative number changes head size one step later than its positive twin, since the argument
  // is -1 - n: -28 still fits into the head as 3B, while 28 needs a second byte.
  const Value a = Value::TypedArray(std::vector<int32_t>{27, 28, 255, 256, 65535, 65536, INT_MAX, -28, -29,
                                                         -257, -65537, INT_MIN});
  const Bytes expected{0x00, 0xEA, 12,
                       0x1B, 0x1C, 28, 0x1C, 0xFF, 0x1D, 0x00, 0x01, 0x1D, 0xFF, 0xFF,
                       0x1E, 0x00, 0x00, 0x01, 0x00, 0x1E, 0xFF, 0xFF, 0xFF, 0x7F,
                       0x3B, 0x3C, 28, 0x3D, 0x00, 0x01, 0x3E, 0x00, 0x00, 0x01, 0x00,
                       0x3E, 0xFF, 0xFF, 0xFF, 0x7F};
  const Bytes bytes = BOR::Encode(a);
  EXPECT_EQ(Hex(bytes), Hex(expected));
  EXPECT_EQ(*BOR::Decode(bytes).AsIntArray(), *a.AsIntArray());
}

// Keys alike in their first eight bytes stay apart; a repeated one keeps its first place.
TEST(BorTest, DecodedMapKeysAroundTheInlineSize) {
  // The lengths are 9, 9, 15, 16, 16 and 1. The key of 15 is a prefix of the one after it, and the
  // two of 16 differ only in their last character.
  const std::vector<std::string> keys = {"abcdefgh1", "abcdefgh2", "abcdefghijklmno", "abcdefghijklmnop",
                                         "abcdefghijklmnoq", "x"};
  auto m = std::make_shared<ValueMap>();
  for (size_t i = 0; i < keys.size(); ++i) m->Set(keys[i], static_cast<int>(i));
  const Value back = BOR::Decode(BOR::Encode(Value(m)));
  ASSERT_EQ(back.AsMap()->size(), keys.size());
  for (size_t i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(back.AsMap()->EntryAt(i).first, Value(keys[i]));
    EXPECT_EQ(back.AsMap()->Get(keys[i]), Value(static_cast<int>(i))) << keys[i];
  }
  // {"abcdefgh1": 1, "abcdefgh2": 2, "abcdefgh1": 3}: the third key is a ring reference.
  const Bytes dup{0x00, 0xC3, 0x49, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', '1', 0x01,
                  0x49, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', '2', 0x02, 0x82, 0x03};
  const Value d = BOR::Decode(dup);
  ASSERT_EQ(d.AsMap()->size(), 2u);
  EXPECT_EQ(d.AsMap()->EntryAt(0).first, Value("abcdefgh1"));
  EXPECT_EQ(d.AsMap()->EntryAt(0).second, Value(3));
  EXPECT_EQ(d.AsMap()->Get("abcdefgh2"), Value(2));
}

TEST(BorTest, DuplicateMapKeyKeepsTheLastValue) {
  // A key of one character is too short for the ring and is spelled out both times.
  Value m = BOR::Decode(Bytes{0x00, 0xC2, 0x41, 'a', 0x01, 0x41, 'a', 0x02});
  EXPECT_EQ(m.AsMap()->size(), 1u);
  EXPECT_EQ(m.AsMap()->Get("a").AsInt(), 2);
}

// The offset is the position, counted from the start of the message, that the raised BorError must
// report.
struct BadCase {
  const char* name;
  Bytes bytes;
  size_t offset;
};

// Truncated items report the place where the absent data should begin, and wrong counts the place
// just after the count. "truncated list" announces two items with one byte left and fails at 2,
// before the item there is read. The count is thus checked against the remaining bytes first,
// which stops a huge count early. A bad reference distance reports its own head, offset 1.
TEST(BorTest, MalformedInputRaisesWithOffset) {
  std::vector<BadCase> cases = {
      {"lone zero", {0x00}, 1},
      {"truncated head", {0x00, 0x1D, 0x01}, 2},
      {"truncated string", {0x00, 0x45, 'a', 'b'}, 2},
      {"truncated float", {0x00, 0xFE, 0, 0}, 2},
      {"truncated list", {0x00, 0xA2, 0x01}, 2},
      {"null key", {0x00, 0xC1, 0xF8, 0x01}, 2},
      {"negative list count", {0x00, 0xBE, 0xFF, 0xFF, 0xFF, 0xFF}, 6},
      {"huge list count", {0x00, 0xBE, 0x00, 0x00, 0x00, 0x10, 0x01}, 6},
      {"huge map count", {0x00, 0xDE, 0x00, 0x00, 0x00, 0x10}, 6},
      {"negative string length", {0x00, 0x5E, 0x00, 0x00, 0x00, 0x80}, 6},
      {"huge typed array", {0x00, 0xED, 0xFF, 0xFF, 0xFF, 0x00}, 5},
      {"huge bool array", {0x00, 0xE8, 0xFF, 0xFF, 0xFF}, 5},
      {"huge int array", {0x00, 0xEA, 0xC0, 0x10, 0x00, 0x01}, 5},
      {"ref distance zero", {0x00, 0x80}, 1},
      {"ref distance 257", {0x00, 0x9D, 0x01, 0x01}, 1},
      {"truncated date", {0x00, 0xE3, 0x00}, 2},
  };
  for (const auto& c : cases) {
    try {
      BOR::Decode(c.bytes);
      // Reached only when Decode returns normally; without it a case that raises nothing would
      // pass.
      ADD_FAILURE() << c.name << " decoded";
    } catch (const BorError& e) {
      EXPECT_EQ(e.offset(), c.offset) << c.name << ": " << e.what();
    }
  }
}

TEST(BorTest, EveryTruncationOfAMessageRaises) {
  Value v = Value::Map({"name", "page", "pos", Engine::Vector3(1, 2, 3), "list",
                        ListOf({1, 300, "name", Value::TypedArray<int32_t>({1, 2, 70000})}),
                        "when", DateTime::FromParts(2020, 1, 1), "d", 2.5});
  Bytes b = BOR::Encode(v);
  // Starts at 1 because empty input decodes to null instead of raising.
  for (size_t n = 1; n < b.size(); ++n) {
    Bytes cut(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_THROW(BOR::Decode(cut), BorError) << "length " << n;
  }
}

TEST(BorTest, DepthIsBounded) {
  Bytes ok = {0x00};
  // 0xA1 is a list of one item, so this nests exactly kMaxDepth lists around the integer 1, the
  // deepest form the decoder must accept.
  for (int i = 0; i < BOR::kMaxDepth; ++i) ok.push_back(0xA1);
  ok.push_back(0x01);
  EXPECT_NO_THROW(BOR::Decode(ok));
  Bytes bomb = {0x00};
  // Far beyond the limit: a decoder that recursed without a bound could run out of stack here.
  for (int i = 0; i < 100000; ++i) bomb.push_back(0xA1);
  EXPECT_THROW(BOR::Decode(bomb), BorError);
  Bytes mapBomb = {0x00};
  for (int i = 0; i < 100000; ++i) mapBomb.insert(mapBomb.end(), {0xC1, 0x41, 'k'});
  EXPECT_THROW(BOR::Decode(mapBomb), BorError);
  // The encoder refuses what the decoder would refuse.
  Value deep = Value(1);
  // One level more than the decoder accepts.
  for (int i = 0; i < BOR::kMaxDepth + 1; ++i) deep = ListOf({deep});
  EXPECT_THROW(BOR::Encode(deep), BorError);
}

TEST(BorTest, EncoderRefusesSelfReference) {
  Value list = Value::NewList();
  // The list now contains itself through its shared pointer, so following the items would not end.
  list.AsList()->push_back(list);
  EXPECT_THROW(BOR::Encode(list), BorError);
  Value map = Value::NewMap();
  Value inner = Value::NewList();
  map.AsMap()->Set("x", inner);
  // A cycle through two containers: the map holds the inner list, and that list holds the map.
  inner.AsList()->push_back(map);
  EXPECT_THROW(BOR::Encode(map), BorError);
  list.AsList()->clear();  // break the cycles so the test does not leak
  inner.AsList()->clear();
  // The same container twice side by side is not a cycle.
  Value shared = ListOf({1});
  // Rules out a check that merely remembers each container it has met; only one that is still
  // being written may count as a cycle.
  EXPECT_NO_THROW(BOR::Encode(ListOf({shared, shared})));
}

TEST(BorTest, TypedArrayBeyondTheCountLimitIsRefused) {
  // One element over the limit is refused, and the limit itself must make the full round trip.
  Value big = Value::TypedArray<uint8_t>(std::vector<uint8_t>(BOR::kMaxArrayCount + 1));
  EXPECT_THROW(BOR::Encode(big), BorError);
  Value max = Value::TypedArray<uint8_t>(std::vector<uint8_t>(BOR::kMaxArrayCount, 3));
  EXPECT_EQ(BOR::Decode(BOR::Encode(max)).AsBytes()->size(), BOR::kMaxArrayCount);
}

TEST(BorTest, BufferGrowsPastTheInitialSize) {
  std::vector<Value> items;
  // All strings differ, so none can shrink to a back-reference and the output outgrows
  // kInitialSize. Decoding it afterwards shows that the bytes written before the growth were kept.
  for (int i = 0; i < 5000; ++i) items.push_back(Value("item number " + std::to_string(i)));
  Value v = ListOf(items);
  Bytes b = BOR::Encode(v);
  EXPECT_GT(b.size(), BOR::kInitialSize);
  EXPECT_TRUE(Value::DeepEquals(BOR::Decode(b), v));
}

}  // namespace
