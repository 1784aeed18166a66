#include "tests/foundation/formats/BinaryPlistFixture.h"

using namespace plisttest;

namespace {

TEST(Plist, IntegerZeroIsFortyThreeBytes) {
  Bytes b = Plist::Encode(Value(0));
  EXPECT_EQ(ToHex(b),
            ToHex(Hex("62 70 6C 69 73 74 30 30 10 00 08 00 00 00 00 00 00 01 01 "
                      "00 00 00 00 00 00 00 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 0A")));
}

TEST(Plist, LongFormsOfCounts) {
  // 16 entries of which 2 are null: 14 written, but the long form because the map had 16.
  Value map = Value::NewMap();
  for (int i = 0; i < 16; ++i)
    map.AsMap()->Set(Value(std::string(1, static_cast<char>('a' + i))), i < 2 ? Value() : Value(i));
  Bytes objects = ObjectBytes(Plist::Encode(map));
  Bytes head = Hex("DF 10 0E");
  // the dictionary is the last object: head + 28 one-byte references
  ASSERT_GE(objects.size(), 31u);
  EXPECT_EQ(ToHex(Bytes(objects.end() - 31, objects.end() - 28)), ToHex(head));

  Value list = Value(std::make_shared<ValueList>(15, Value(7)));
  Bytes l = ObjectBytes(Plist::Encode(list));
  EXPECT_EQ(ToHex(Bytes(l.end() - 18, l.end() - 15)), "AF 10 0F");
  // 14 items written out of 16 use the short form.
  auto items = std::make_shared<ValueList>(14, Value(7));
  items->push_back(Value());
  items->push_back(Value());
  Bytes s = ObjectBytes(Plist::Encode(Value(items)));
  EXPECT_EQ(s[s.size() - 15], 0xAE);
}

TEST(Plist, EstimateOf256ObjectsUsesTwoByteReferences) {
  // 255 null items: only the empty array is written, but the first pass counted 256.
  Bytes b = Plist::Encode(Value(std::make_shared<ValueList>(255)));
  EXPECT_EQ(b[b.size() - 32 + 7], 2);
  EXPECT_EQ(ToHex(ObjectBytes(b)), "A0");
  Bytes small = Plist::Encode(Value(std::make_shared<ValueList>(254)));
  EXPECT_EQ(small[small.size() - 32 + 7], 1);
  // A real 300-element list round trips with 2-byte references.
  auto big = std::make_shared<ValueList>();
  for (int i = 0; i < 300; ++i) big->push_back(Value(i));
  Bytes bb = Plist::Encode(Value(big));
  EXPECT_EQ(bb[bb.size() - 32 + 7], 2);
  EXPECT_TRUE(Value::DeepEquals(Plist::Decode(bb), Value(big)));
}

TEST(Plist, UnsupportedValuesFailWithTheirText) {
  try {
    Plist::Encode(Value::List({Value(int64_t{5})}));
    FAIL() << "no error";
  } catch (const Plist::EncodeError& e) {
    EXPECT_STREQ(e.what(), "Not found type for: 5");
  }
  EXPECT_THROW(Plist::Encode(Value(Engine::Vector3(1, 2, 3))), Plist::EncodeError);
  EXPECT_THROW(Plist::Encode(Value::Map({1, 2})), Plist::EncodeError);
}

TEST(Plist, EncoderRefusesTreesBeyondThreeByteReferencesEarly) {
  // Each level holds the level below twice: 2^40 objects once written out.
  Value v = Value::List({7});
  for (int i = 0; i < 40; ++i) v = Value::List({v, v});
  EXPECT_THROW(Plist::Encode(v), Plist::EncodeError);
  // Shared containers below the limit are written once per occurrence.
  Value shared = Value::List({1});
  Value back = Plist::Decode(Plist::Encode(Value::List({shared, shared})));
  EXPECT_TRUE(Value::DeepEquals(back, Value::List({Value::List({1}), Value::List({1})})));
}

TEST(Plist, EncoderRefusesCycles) {
  Value list = Value::NewList();
  list.AsList()->push_back(list);
  EXPECT_THROW(Plist::Encode(list), Plist::EncodeError);
  list.AsList()->clear();
}

TEST(Plist, TreesRoundTrip) {
  DateTime when = DateTime::FromParts(2024, 5, 1, 10, 0, 0, DateTimeKind::Utc);
  Value tree = Value::Map({"title", "Zed", "pages", Value::List({1, -2, 70000, INT32_MIN}),
                           "ratio", 0.75, "ok", true, "no", false,
                           "data", Value::TypedArray(std::vector<uint8_t>{0, 1, 255}),
                           "nested", Value::Map({"title", "\xE4\xBD\xA0\xF0\x9D\x84\x9E", "e", Value::NewMap()}),
                           "long", std::string(300, 'q'), "empty", ""});
  Value back = Plist::Decode(Plist::Encode(tree));
  EXPECT_TRUE(Value::DeepEquals(back, tree));
  Value withDate = Plist::Decode(Plist::Encode(Value::Map({"when", when})));
  DateTime got = withDate.AsMap()->Get("when").AsDateTime();
  EXPECT_EQ(got.kind, DateTimeKind::Local);
  EXPECT_EQ(got.UnixTicks(), when.UnixTicks());
  // Singles come back as doubles.
  EXPECT_TRUE(Plist::Decode(Plist::Encode(Value(0.25f))).Is(ValueKind::Double));
}

TEST(Plist, ShortInputIsNull) {
  EXPECT_TRUE(Plist::Decode(nullptr, 0).IsNull());
  EXPECT_TRUE(Plist::Decode(Bytes(32, 0)).IsNull());
}

TEST(Plist, DecodesMarkersAsStated) {
  // 8-byte integer 2^32 + 5 keeps its low 32 bits.
  EXPECT_EQ(Plist::Decode(Build({Hex("13 00 00 00 01 00 00 00 05")}, 0)).AsInt(), 5);
  // A 16-byte integer keeps its low 32 bits too, also as a count.
  EXPECT_EQ(Plist::Decode(Build({Hex("14 FF FF FF FF FF FF FF FF 00 00 00 00 00 00 01 02")}, 0)).AsInt(), 258);
  EXPECT_EQ(Plist::Decode(Build({Hex("5F 14 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 02 61 62")}, 0)).AsString(), "ab");
  // A single-precision real.
  Value single = Plist::Decode(Build({Hex("22 3F C0 00 00")}, 0));
  ASSERT_TRUE(single.Is(ValueKind::Double));
  EXPECT_EQ(single.AsDouble(), 1.5);
  // Four bytes of 2^31 or more become negative.
  EXPECT_EQ(Plist::Decode(Build({Hex("12 80 00 00 00")}, 0)).AsInt(), INT32_MIN);
  // Booleans: true only for 0x09.
  EXPECT_FALSE(Plist::Decode(Build({Hex("0F")}, 0)).AsBool());
  EXPECT_TRUE(Plist::Decode(Build({Hex("09")}, 0)).AsBool());
  // Unique ids and sets are null.
  EXPECT_TRUE(Plist::Decode(Build({Hex("80 01")}, 0)).IsNull());
  EXPECT_TRUE(Plist::Decode(Build({Hex("C0")}, 0)).IsNull());
  // ASCII strings: bytes above 127 become question marks.
  EXPECT_EQ(Plist::Decode(Build({Hex("52 61 C3")}, 0)).AsString(), "a?");
  // A later duplicate key wins.
  Value dup = Plist::Decode(Build({Hex("51 61"), Hex("10 01"), Hex("10 02"), Hex("D2 00 00 01 02")}, 3));
  EXPECT_EQ(dup.AsMap()->size(), 1u);
  EXPECT_EQ(dup.AsMap()->Get("a").AsInt(), 2);
}

TEST(Plist, LazyNavigation) {
  DateTime when = DateTime::FromParts(2020, 2, 2, 0, 0, 0, DateTimeKind::Utc);
  Value tree = Value::Map({"name", "book", "count", 3, "ratio", 2.5, "on", true, "when", when,
                           "blob", Value::TypedArray(std::vector<uint8_t>{9}),
                           "inner", Value::Map({"x", 1}), "items", Value::List({10, 20})});
  Plist p(Plist::Encode(tree));
  auto dict = p.GetDict(-1);
  ASSERT_TRUE(dict);
  ASSERT_EQ(dict->size(), 8u);
  EXPECT_EQ((*dict)[0].Key, "name");
  EXPECT_EQ(p.GetString("name", *dict), "book");
  EXPECT_EQ(p.GetInt("count", *dict), 3);
  EXPECT_EQ(p.GetInt("ratio", *dict), 2);  // a real asked for as an integer
  EXPECT_EQ(p.GetNumber("count", *dict), 3.0);
  EXPECT_EQ(p.GetNumber("ratio", *dict), 2.5);
  EXPECT_TRUE(p.GetBool("on", *dict));
  EXPECT_EQ(p.GetDate("when", *dict).UnixTicks(), when.UnixTicks());
  ASSERT_TRUE(p.GetData("blob", *dict));
  EXPECT_EQ(*p.GetData("blob", *dict), (std::vector<uint8_t>{9}));
  auto inner = p.GetDict("inner", *dict);
  ASSERT_TRUE(inner);
  EXPECT_EQ(p.GetInt("x", *inner), 1);
  auto items = p.GetArray("items", *dict);
  ASSERT_TRUE(items);
  ASSERT_EQ(items->size(), 2u);
  EXPECT_EQ(p.GetInt((*items)[1]), 20);
  EXPECT_TRUE(Value::DeepEquals(p.GetValue((*items)[0]), Value(10)));
  EXPECT_TRUE(p.GetArrayList(p.GetDict(-1)->back().Value).IsList());

  // Missing keys and wrong kinds.
  EXPECT_FALSE(p.GetString("missing", *dict));
  EXPECT_EQ(p.GetInt("missing", *dict), 0);
  EXPECT_EQ(p.GetNumber("name", *dict), 0.0);
  EXPECT_FALSE(p.GetBool("count", *dict));
  EXPECT_EQ(p.GetDate("name", *dict), DateTime());
  EXPECT_FALSE(p.GetData("name", *dict));
  EXPECT_FALSE(p.GetDict("items", *dict));
  EXPECT_FALSE(p.GetArray("inner", *dict));
  EXPECT_FALSE(p.GetString("count", *dict));
  EXPECT_TRUE(p.GetHashtable(-1).IsMap());
  EXPECT_TRUE(p.GetArrayList((*dict)[0].Value).IsNull());
}

TEST(Plist, DataAskedForAsTextIsUtf16) {
  Plist p(Build({Hex("41 00 41")}, 0));
  EXPECT_EQ(p.GetString(0), "A");
  EXPECT_TRUE(p.Decode().Is(ValueKind::Bytes));
}

TEST(Plist, SharedObjectsDecodeAsSeparateCopies) {
  // The array holds one dictionary twice.
  Value v = Plist::Decode(Build({Hex("51 6B"), Hex("10 01"), Hex("D1 00 01"), Hex("A2 02 02")}, 3));
  ASSERT_TRUE(v.IsList());
  const ValueList& items = *v.AsList();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_TRUE(Value::DeepEquals(items[0], Value::Map({"k", 1})));
  EXPECT_TRUE(Value::DeepEquals(items[1], Value::Map({"k", 1})));
  EXPECT_NE(items[0].Identity(), items[1].Identity());
}

TEST(Plist, SharingThatExpandsFarBeyondTheInputIsRefused) {
  // Object i is an array holding object i+1 twice: 2^40 values if expanded.
  std::vector<Bytes> objects;
  const int levels = 40;
  for (int i = 0; i < levels; ++i)
    objects.push_back({0xA2, static_cast<uint8_t>(i + 1), static_cast<uint8_t>(i + 1)});
  objects.push_back(Hex("10 07"));
  EXPECT_THROW(Plist::Decode(Build(objects, 0)), Plist::DecodeError);
  // The lazy reads still work on such a file.
  Plist p(Build(objects, 0));
  EXPECT_EQ(p.GetArray(-1)->size(), 2u);
  EXPECT_EQ(p.GetInt(levels), 7);
}

}  // namespace
