/*
 * Covers the parts of BinMsg that a simple table of bytes cannot show: count forms at their
 * limits, the string and record tables, lossy conversions, unknown codes and refused input. The
 * tests build a Value, encode it and look at chosen bytes after the six-byte header, or decode
 * handwritten bytes from Msg. Where a conversion loses information, the test states what comes
 * back instead of expecting equality. Value handles share the containers they point to, which the
 * cycle and nesting tests rely on.
 */
#include "tests/foundation/formats/BinMsgFixture.h"

using namespace binmsgtest;

namespace {

TEST(BinMsg, EmptyMapIsSevenBytes) {
  EXPECT_EQ(ToHex(BinMsg::Encode(Value::NewMap())), "00 00 00 00 00 00 C0");
}

TEST(BinMsg, ShortInputDecodesToNull) {
  EXPECT_TRUE(BinMsg::Decode(nullptr, 0).IsNull());
  // Six bytes are only a header with no value behind it, so they count as empty and not as an
  // error. The 0xC0 filler would be an empty map if it were read as a value.
  for (size_t n = 0; n <= 6; ++n) EXPECT_TRUE(BinMsg::Decode(Bytes(n, 0xC0)).IsNull()) << n;
  Value m = BinMsg::Decode(Hex("00 00 00 00 00 00 C0"));
  ASSERT_TRUE(m.IsMap());
  EXPECT_TRUE(m.AsMap()->empty());
}

TEST(BinMsg, NegativeIntegersInTwoBytesAreSignExtended) {
  // Without sign extension these two bytes would give 65535.
  Value v = BinMsg::Decode(Msg("08 FF FF"));
  ASSERT_TRUE(v.Is(ValueKind::Int));
  EXPECT_EQ(v.AsInt(), -1);
}

// Components are scaled by 255 and cut, not rounded, so 0.5 becomes 127, or 7F. Outside the range,
// 2.0 gives 510 (0x1FE), kept as FE, and -1.0 gives -255, whose low byte is 01.
TEST(BinMsg, FloatColourKeepsEightBitsPerComponent) {
  Value c(Engine::Color(1.0f, 0.5f, 0.0f, 1.0f));
  Bytes encoded = BinMsg::Encode(c);
  EXPECT_EQ(ToHex(encoded), ToHex(Msg("14 FF 7F 00 FF")));
  // 127 / 255 is about 0.498, so the colour read back is not equal to the one written and the
  // components are compared one by one.
  Engine::Color back = BinMsg::Decode(encoded).AsColor();
  EXPECT_FLOAT_EQ(back.r, 1.0f);
  EXPECT_FLOAT_EQ(back.g, 127.0f / 255.0f);
  EXPECT_FLOAT_EQ(back.b, 0.0f);
  EXPECT_FLOAT_EQ(back.a, 1.0f);
  // Out-of-range components keep their low 8 bits; NaN gives 0.
  EXPECT_EQ(ToHex(BinMsg::Encode(Value(Engine::Color(2.0f, -1.0f, NAN, 0.0f)))),
            ToHex(Msg("14 FE 01 00 00")));
}

TEST(BinMsg, StringOfThreeHundredUnitsUsesTwoByteCount) {
  std::string ascii(300, 'x');
  Bytes a = BinMsg::Encode(Value(ascii));
  ASSERT_EQ(a.size(), 6u + 2 + 300);
  // 300 is 0x12C: the high part 1 goes into the low bits of tag 0x30 and the rest, 2C, into the
  // next byte.
  EXPECT_EQ(a[6], 0x31);
  EXPECT_EQ(a[7], 0x2C);

  std::string wide = "\xC3\xA9" + std::string(299, 'x');
  Bytes w = BinMsg::Encode(Value(wide));
  // The count is in UTF-16 units, not bytes. The accented letter is one unit but two bytes, which
  // gives a count of 300 and a body of 2 + 299 bytes. One such letter moves the whole string to
  // the 0x50 form.
  ASSERT_EQ(w.size(), 6u + 2 + 2 + 299);
  EXPECT_EQ(w[6], 0x51);
  EXPECT_EQ(w[7], 0x2C);
  EXPECT_EQ(BinMsg::Decode(a).AsString(), ascii);
  EXPECT_EQ(BinMsg::Decode(w).AsString(), wide);
}

TEST(BinMsg, ListOf2047ElementsUsesThreeByteCount) {
  auto list = std::make_shared<ValueList>(2047, Value(true));
  Bytes b = BinMsg::Encode(Value(list));
  ASSERT_EQ(b.size(), 6u + 3 + 2047);
  // 2047 would fit the eleven bits of the two-byte form, but that form ends at 2046, so the longer
  // one starts here.
  EXPECT_EQ(b[6], 0x98);
  EXPECT_EQ(b[7], 0x07);
  EXPECT_EQ(b[8], 0xFF);
  EXPECT_EQ(BinMsg::Decode(b).AsList()->size(), 2047u);
}

// Each pair sits on either side of a change of form: 15 is the last count held in the tag, 16 the
// first with an extra byte. 262143 is 0x3FFFF, whose top two bits join tag 98 to give 9B; one more
// needs the four-byte form.
TEST(BinMsg, CountFormsAtTheirLimits) {
  struct {
    size_t count;
    std::string head;
  } cases[] = {{15, "8F"}, {16, "90 10"}, {2046, "97 FE"}, {2047, "98 07 FF"},
               {262143, "9B FF FF"}, {262144, "9C 04 00 00"}};
  for (const auto& c : cases) {
    // A list made from a count holds null values of one byte each, so the total size is header,
    // count form and count.
    Bytes b = BinMsg::Encode(Value(std::make_shared<ValueList>(c.count)));
    Bytes head = Hex(c.head);
    EXPECT_EQ(ToHex(Bytes(b.begin() + 6, b.begin() + 6 + head.size())), c.head) << c.count;
    EXPECT_EQ(b.size(), 6 + head.size() + c.count);
    EXPECT_EQ(BinMsg::Decode(b).AsList()->size(), c.count);
  }
}

TEST(BinMsg, StringTableReferencesAboveEntry1023UseThreeBytes) {
  auto list = std::make_shared<ValueList>();
  // Distinct strings get entries 0 to 1024 in the order they are first written; the three pushed
  // afterwards repeat earlier ones and become references.
  for (int i = 0; i < 1025; ++i) list->push_back(Value("s" + std::to_string(i)));
  list->push_back(Value("s1023"));
  list->push_back(Value("s1024"));
  list->push_back(Value("s0"));
  Bytes b = BinMsg::Encode(Value(list));
  EXPECT_EQ(b[0], 1025 >> 8);  // string-table size class
  // Entry 1023 is 0x3FF and still fits the short form: 1C plus 3, then FF. Entry 1024 needs tag 1B
  // with a little-endian 00 04, and entry 0 is 1C 00.
  EXPECT_EQ(ToHex(Bytes(b.end() - 7, b.end())), "1F FF 1B 00 04 1C 00");
  Value back = BinMsg::Decode(b);
  EXPECT_TRUE(Value::DeepEquals(back, Value(list)));
}

TEST(BinMsg, LongAndEmptyStringsAreAlwaysLiteral) {
  std::string longText(256, 'y');
  Bytes b = BinMsg::Encode(Value::List({longText, longText, "", ""}));
  // Both long strings are written in full, two bytes of count and 256 of text each, and an empty
  // string is a single byte. The leading 6 + 1 are the header and the list tag.
  EXPECT_EQ(b.size(), 6u + 1 + 2 * (2 + 256) + 2);
  EXPECT_TRUE(Value::DeepEquals(BinMsg::Decode(b), Value::List({longText, longText, "", ""})));
}

TEST(BinMsg, CharactersOutsideTheBasicPlaneAreTwoUnits) {
  const std::string clef = "\xF0\x9D\x84\x9E";  // U+1D11E
  Bytes b = BinMsg::Encode(Value(clef));
  // Two units, each surrogate in three bytes.
  EXPECT_EQ(ToHex(b), ToHex(Msg("42 ED A0 B4 ED B4 9E")));
  // The decoder joins the two surrogates into one four-byte UTF-8 character again; left apart, the
  // text would not compare equal.
  EXPECT_EQ(BinMsg::Decode(b).AsString(), clef);
  // A lone surrogate survives too.
  const std::string lone = "\xED\xA0\x80";
  // U+D800 has no partner to join with, so its three bytes must pass through unchanged.
  EXPECT_EQ(BinMsg::Decode(BinMsg::Encode(Value(lone))).AsString(), lone);
}

TEST(BinMsg, ByteArrayFollowedByAnotherEntryDecodesBoth) {
  // The raw bytes include 0xC0 and 0x00, which would be valid tags. If the decoder misjudged the
  // array's length, it would read them as values and lose its place before the next key.
  Value m = Value::Map({"data", Value::TypedArray(std::vector<uint8_t>{0xC0, 0x00, 0xFF}),
                        "after", 7});
  Value back = BinMsg::Decode(BinMsg::Encode(m));
  ASSERT_TRUE(back.IsMap());
  EXPECT_EQ(back.AsMap()->Get("after").AsInt(), 7);
  EXPECT_EQ(*back.AsMap()->Get("data").AsBytes(), (std::vector<uint8_t>{0xC0, 0x00, 0xFF}));
}

TEST(BinMsg, RankThreeArrayKeepsEveryElementInPlace) {
  auto a = std::make_shared<ValueArray>();
  a->elementType = ValueKind::Int;
  a->lengths = {2, 3, 4};
  // Items are stored flat, and 2 * 3 * 4 lengths need exactly 24 of them.
  for (int i = 0; i < 24; ++i) a->items.push_back(Value(i * 10));
  Bytes b = BinMsg::Encode(Value(a));
  // count 2, tag 34, lengths 3 and 4, element type 9, then 24 integer values
  EXPECT_EQ(ToHex(Bytes(b.begin() + 6, b.begin() + 13)), "62 22 07 03 07 04 09");
  Value back = BinMsg::Decode(b);
  ASSERT_TRUE(back.Is(ValueKind::Array));
  const ValueArray& r = *back.AsArray();
  EXPECT_EQ(r.lengths, (std::vector<int32_t>{2, 3, 4}));
  ASSERT_EQ(r.items.size(), 24u);
  // The last index runs fastest. Position (1, 2, 3) is item (1 * 3 + 2) * 4 + 3 = 23 and holds
  // 230.
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 4; ++k) EXPECT_EQ(r.items[(i * 3 + j) * 4 + k].AsInt(), (i * 12 + j * 4 + k) * 10);
}

TEST(BinMsg, MultiDimensionalArrayWithAnEmptyDimension) {
  auto a = std::make_shared<ValueArray>();
  a->elementType = ValueKind::Int;
  a->lengths = {2, 0};
  Bytes b = BinMsg::Encode(Value(a));
  EXPECT_EQ(ToHex(b), ToHex(Msg("62 21 07 00 09")));
  EXPECT_TRUE(Value::DeepEquals(BinMsg::Decode(b), Value(a)));
  // A large length before an empty one needs no input bytes.
  a->lengths = {2, 1000, 0, 0x7FFFFFFF};
  // One zero length makes the element count zero, so the partial product of 2000 must not be held
  // against the few bytes left in the input.
  Bytes c = BinMsg::Encode(Value(a));
  EXPECT_TRUE(Value::DeepEquals(BinMsg::Decode(c), Value(a)));
}

TEST(BinMsg, ArraysOfBoundsAndRotationsRoundTrip) {
  Value bounds = ArrayOf(ValueKind::Bounds,
                         {Value(Engine::Bounds(Engine::Vector3(1, 2, 3), Engine::Vector3(4, 6, 8)))});
  Value rotations = ArrayOf(ValueKind::Quaternion, {Value(Engine::Quaternion(0.5f, 0.5f, 0.5f, 0.5f))});
  Bytes b1 = BinMsg::Encode(bounds);
  // Bounds and rotations share element type 17, and the byte after it tells them apart: 00 for
  // bounds, 01 for rotations. It is written once for the array, not per element.
  EXPECT_EQ(ToHex(Bytes(b1.begin() + 6, b1.begin() + 9)), "61 17 00");
  EXPECT_TRUE(Value::DeepEquals(BinMsg::Decode(b1), bounds));
  Bytes b2 = BinMsg::Encode(rotations);
  EXPECT_EQ(ToHex(Bytes(b2.begin() + 6, b2.begin() + 9)), "61 17 01");
  EXPECT_TRUE(Value::DeepEquals(BinMsg::Decode(b2), rotations));
}

TEST(BinMsg, SameRecordTwiceDecodesToOneInstance) {
  Value record = RecordValue(BinMsg::kIntList.module, BinMsg::kIntList.typeName);
  Bytes b = BinMsg::Encode(Value::List({record, record}));
  // 25, module and type names, no fields; then 24 and entry 0.
  Bytes expected = Msg("82 19 2B 70 69 63 74 75 72 65 62 6F 6F 6B 27 49 6E 74 4C 69 73 74 07 00 18 07 00");
  EXPECT_EQ(ToHex(b), ToHex(expected));
  Value back = BinMsg::Decode(b);
  const ValueList& items = *back.AsList();
  ASSERT_EQ(items.size(), 2u);
  // The typed list of integers reads back as an empty integer array.
  ASSERT_TRUE(items[0].Is(ValueKind::IntArray));
  EXPECT_TRUE(items[0].AsIntArray()->empty());
  // Both list entries must point to one object, so a change through either is seen through the
  // other; two equal copies would not do.
  EXPECT_EQ(items[0].Identity(), items[1].Identity());
}

TEST(BinMsg, DateTimesCountSecondsSince1980) {
  DateTime epoch = DateTime::FromParts(1980, 1, 1, 0, 0, 0, DateTimeKind::Utc);
  EXPECT_EQ(ToHex(BinMsg::Encode(Value(epoch))), ToHex(Msg("10 00 00 00 00")));
  DateTime later = DateTime::FromParts(2024, 5, 1, 10, 0, 0, DateTimeKind::Utc);
  Value back = BinMsg::Decode(BinMsg::Encode(Value(later)));
  ASSERT_TRUE(back.Is(ValueKind::DateTime));
  // The format stores seconds but not the kind, so a UTC time returns as local time. The instant
  // is compared through UnixTicks for that reason.
  EXPECT_EQ(back.AsDateTime().kind, DateTimeKind::Local);
  EXPECT_EQ(back.AsDateTime().UnixTicks(), later.UnixTicks());
  // Before 1980 the count wraps: the value read back is not the one written.
  DateTime before = DateTime::FromParts(1979, 12, 31, 23, 59, 59, DateTimeKind::Utc);
  Bytes b = BinMsg::Encode(Value(before));
  // One second before the start is -1, which fills the four bytes with FF and cannot be told from
  // a count of 4294967295.
  EXPECT_EQ(ToHex(b), ToHex(Msg("10 FF FF FF FF")));
  EXPECT_NE(BinMsg::Decode(b).AsDateTime().UnixTicks(), before.UnixTicks());
}

TEST(BinMsg, SignedByteIsWrittenAsNull) {
  // A signed byte is not refused: it is written as null, so its value is lost on the way back.
  EXPECT_EQ(ToHex(BinMsg::Encode(Value(int8_t{-3}))), ToHex(Msg("00")));
}

TEST(BinMsg, CodesThatAreNotWrittenReadAsNullAndReadingGoesOn) {
  // list of 4: code 26; code 160 with a one-byte count (16..23 form); 224 with count 0; 7 5
  Value v = BinMsg::Decode(Msg("84 1A B0 05 E0 07 05"));
  ASSERT_TRUE(v.IsList());
  const ValueList& l = *v.AsList();
  ASSERT_EQ(l.size(), 4u);
  EXPECT_TRUE(l[0].IsNull());
  EXPECT_TRUE(l[1].IsNull());
  EXPECT_TRUE(l[2].IsNull());
  // This last value shows that the reader kept its place. The 05 after B0 is a count and must be
  // consumed; taken as a tag it would start a short and swallow the bytes that follow.
  EXPECT_EQ(l[3].AsInt(), 5);
  // Array tags 36-38 and 41-47 read as null after their count; an unknown sub-code of 23 too.
  Value w = BinMsg::Decode(Msg("83 61 24 61 2F 17 05"));
  // The three items are 61 24, 61 2F and 17 05, each two bytes with nothing behind them to skip.
  ASSERT_EQ(w.AsList()->size(), 3u);
  for (const Value& item : *w.AsList()) EXPECT_TRUE(item.IsNull());
}

TEST(BinMsg, OldWidthsOfElementTypesReadAlike) {
  // element types 7 and 8 are 32-bit integers, 10 is 32-bit unsigned
  Value ints = BinMsg::Decode(Msg("62 07 07 01 08 FF FF"));
  ASSERT_TRUE(ints.Is(ValueKind::IntArray));
  // Both width codes give the same kind of array, and the elements still carry their own tags: 07
  // 01 is 1 and 08 FF FF is -1.
  EXPECT_EQ(*ints.AsIntArray(), (std::vector<int32_t>{1, -1}));
  Value uints = BinMsg::Decode(Msg("61 0A 0A 05 00"));
  ASSERT_TRUE(uints.Is(ValueKind::Array));
  EXPECT_EQ(uints.AsArray()->elementType, ValueElementType(ValueKind::UInt));
  EXPECT_EQ(uints.AsArray()->items[0].AsUInt(), 5u);
}

TEST(BinMsg, NullElementsOfPlainArraysBecomeZero) {
  Value v = BinMsg::Decode(Msg("62 05 00 05 07 00"));
  const ValueArray& a = *v.AsArray();
  ASSERT_EQ(a.items.size(), 2u);
  // An array of shorts cannot hold a null, so the 00 element turns into a zero of the array's own
  // kind.
  EXPECT_TRUE(a.items[0].Is(ValueKind::Short));
  EXPECT_EQ(a.items[0].AsShort(), 0);
  EXPECT_EQ(a.items[1].AsShort(), 7);
}

TEST(BinMsg, EncoderRefusesCyclesAndDeepNesting) {
  Value list = Value::NewList();
  list.AsList()->push_back(list);
  EXPECT_THROW(BinMsg::Encode(list), BinMsg::EncodeError);
  list.AsList()->clear();  // break the cycle so the list is freed

  // A record may appear twice in a message as a reference, but one that contains itself is still
  // refused.
  Value record = RecordValue("m", "t");
  record.AsRecord()->fields.emplace_back("self", record);
  EXPECT_THROW(BinMsg::Encode(record), BinMsg::EncodeError);
  record.AsRecord()->fields.clear();

  Value deep = Value::NewList();
  Value cur = deep;
  // With the outer list this makes 301 levels, more than the 256 that Decode accepts. The handle
  // pushed and the handle kept in cur share one list, so each round extends the same chain.
  for (int i = 0; i < 300; ++i) {
    Value next = Value::NewList();
    cur.AsList()->push_back(next);
    cur = next;
  }
  EXPECT_THROW(BinMsg::Encode(deep), BinMsg::EncodeError);

  // A shared (not cyclic) list is fine.
  Value shared = Value::List({1});
  EXPECT_NO_THROW(BinMsg::Encode(Value::List({shared, shared})));
}

TEST(BinMsg, EncoderRefusesArraysWhoseShapeDoesNotMatch) {
  auto a = std::make_shared<ValueArray>();
  a->elementType = ValueKind::Int;
  // Two by two asks for four items and three are given.
  a->lengths = {2, 2};
  a->items = {1, 2, 3};
  EXPECT_THROW(BinMsg::Encode(Value(a)), BinMsg::EncodeError);
  EXPECT_THROW(BinMsg::Encode(ArrayOf(ValueKind::Int, {"x"})), BinMsg::EncodeError);
}

TEST(BinMsg, EstimateSizeOnlyChangesTheBuffer) {
  Value v = Value::Map({"k", std::string(5000, 'z'), "n", 3});
  // A hint of 0 is far below the 5000-character string and 100000 far above it; neither may alter
  // the output.
  EXPECT_EQ(BinMsg::Encode(v, 0), BinMsg::Encode(v));
  EXPECT_EQ(BinMsg::Encode(v, 100000), BinMsg::Encode(v));
}

TEST(BinMsg, EveryKindRoundTrips) {
  auto grid = std::make_shared<ValueArray>();
  grid->elementType = ValueKind::String;
  grid->lengths = {2, 2};
  grid->items = {"a", "b", Value(), "d"};
  // Map takes keys and values in turn, and a key may be an integer. The values are chosen to
  // survive the trip: colour components are 0 or 1 because only eight bits are kept, and the date
  // is local because dates are read back so. Among the ints, -32768 is the lowest that fits two
  // signed bytes and 32768 the first too large for them.
  Value all = Value::Map({
      "null", Value(), "bool", true, "byte", uint8_t{200}, "char", Value::Char(u'\u20AC'),
      "short", int16_t{-300}, "ushort", uint16_t{40000}, "int", -70000, "uint", uint32_t{4000000000u},
      "long", int64_t{-5000000000}, "ulong", uint64_t{18000000000000000000ull}, "float", 0.25f,
      "double", 0.1, "v2", Engine::Vector2(1, 2), "v3", Engine::Vector3(1, 2, 3),
      "v4", Engine::Vector4(1, 2, 3, 4), "color32", Engine::Color32(1, 2, 3, 4),
      "rect", Engine::Rect(1, 2, 3, 4), "quat", Engine::Quaternion(0, 0, 1, 0),
      "bounds", Engine::Bounds(Engine::Vector3(0, 1, 0), Engine::Vector3(2, 2, 2)),
      "text", "\xE4\xBD\xA0\xE5\xA5\xBD", "list", Value::List({1, "x", Value::List({})}),
      7, "integer key",
      "bytes", Value::TypedArray(std::vector<uint8_t>{0, 255}),
      "bools", Value::TypedArray(std::vector<bool>{true, false, true}),
      "ints", Value::TypedArray(std::vector<int32_t>{0, 255, 256, -32768, 32768, INT32_MIN}),
      "floats", Value::TypedArray(std::vector<float>{1.5f, -0.0f}),
      "v3s", Value::TypedArray(std::vector<Engine::Vector3>{{1, 2, 3}}),
      "v4s", Value::TypedArray(std::vector<Engine::Vector4>{{1, 2, 3, 4}}),
      "colors", Value::TypedArray(std::vector<Engine::Color>{{1, 0, 0, 1}}),
      "grid", Value(grid),
      "longs", ArrayOf(ValueKind::Long, {int64_t{1}, int64_t{-1}}),
      "dates", ArrayOf(ValueKind::DateTime, {Value(DateTime::FromUnixSeconds(1700000000, DateTimeKind::Local))}),
      "lists", ArrayOf(ValueKind::List, {Value::List({1})}),
      "queues", ArrayOf(ValueKind::Queue, {Value::Queue(std::make_shared<ValueList>(ValueList{1}))}),
      "nested", ArrayOf(ValueElementType::ArrayOf(ValueKind::String, 1),
                        {ArrayOf(ValueKind::String, {"in"})}),
  });
  Value back = BinMsg::Decode(BinMsg::Encode(all));
  EXPECT_TRUE(Value::DeepEquals(back, all));
  const ValueMap& m = *back.AsMap();
  // This number is above the largest signed 64-bit value, so reading it as signed would turn it
  // negative.
  EXPECT_EQ(m.Get("ulong").AsULong(), 18000000000000000000ull);
  EXPECT_EQ(m.Get("short").AsShort(), -300);
  EXPECT_EQ(m.Get(Value(7)).AsString(), "integer key");
  EXPECT_EQ(m.Get("grid").AsArray()->lengths, (std::vector<int32_t>{2, 2}));
  // A queue inside an array must stay a queue and not come back as a plain list.
  EXPECT_TRUE(m.Get("queues").AsArray()->items[0].Is(ValueKind::Queue));
}

}  // namespace
