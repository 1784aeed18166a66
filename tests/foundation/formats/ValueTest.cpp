/*
 * Exercises Value, the tagged type that holds numbers, text, containers and engine structs,
 * together with ValueMap, the UTF-16 helpers and DateTime. Two ideas run through the tests: the
 * kind is part of a value's identity, so equal numbers of different widths are different keys, and
 * containers are shared by reference, so copying a Value does not copy its list or map. Copying a
 * ValueMap itself, by contrast, gives independent entries. The local time test changes the time
 * zone of the whole process and must put it back before it ends.
 */
#include "foundation/formats/Value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

TEST(ValueTest, IntegerWidthsAreKept) {
  EXPECT_EQ(Value(1).kind(), ValueKind::Int);
  EXPECT_EQ(Value(int64_t{1}).kind(), ValueKind::Long);
  // int64_t and long long can be distinct C++ types of the same width; both must end up as Long.
  EXPECT_EQ(Value(1LL).kind(), ValueKind::Long);
  EXPECT_EQ(Value(1u).kind(), ValueKind::UInt);
  EXPECT_EQ(Value(uint64_t{1}).kind(), ValueKind::ULong);
  EXPECT_EQ(Value(int16_t{1}).kind(), ValueKind::Short);
  EXPECT_EQ(Value(uint16_t{1}).kind(), ValueKind::UShort);
  EXPECT_EQ(Value(int8_t{-1}).kind(), ValueKind::SByte);
  EXPECT_EQ(Value(uint8_t{255}).kind(), ValueKind::Byte);
  EXPECT_EQ(Value::Char(u'x').kind(), ValueKind::Char);
  EXPECT_EQ(Value(1.0f).kind(), ValueKind::Float);
  EXPECT_EQ(Value(1.0).kind(), ValueKind::Double);
  EXPECT_EQ(Value("s").kind(), ValueKind::String);
  EXPECT_EQ(Value(true).kind(), ValueKind::Bool);
  EXPECT_EQ(Value(int8_t{-1}).AsSByte(), -1);
  // 2^63 does not fit a signed 64-bit integer, so this shows that the unsigned value is not
  // squeezed through one.
  EXPECT_EQ(Value(uint64_t{1} << 63).AsULong(), uint64_t{1} << 63);
  EXPECT_EQ(Value(INT64_MIN).AsLong(), INT64_MIN);
}

TEST(ValueTest, AccessorsCheckTheKind) {
  EXPECT_THROW(Value(1).AsFloat(), InvalidCastError);
  EXPECT_THROW(Value(1.0f).AsInt(), InvalidCastError);
  EXPECT_THROW(Value(int64_t{1}).AsInt(), InvalidCastError);
  EXPECT_THROW(Value().AsString(), InvalidCastError);
  EXPECT_THROW(Value::NewList().AsMap(), InvalidCastError);
  EXPECT_EQ(Value(uint16_t{7}).ToDouble(), 7.0);
  EXPECT_THROW(Value("7").ToDouble(), InvalidCastError);
  EXPECT_EQ(Value(uint32_t{7}).ToInt64(), 7);
}

TEST(ValueTest, ShortAndLongStrings) {
  std::string shortText = "fifteen bytes!!";  // stored inline
  std::string longText = "sixteen bytes!!!";   // stored on the heap
  Value a(shortText), b(longText);
  EXPECT_EQ(a.AsString(), shortText);
  EXPECT_EQ(b.AsString(), longText);
  Value c = b;  // copies share the text
  EXPECT_EQ(c.AsString().data(), b.AsString().data());
  Value d = std::move(c);
  // A moved-from Value is null, not merely unspecified, so it can be tested and reused.
  EXPECT_TRUE(c.IsNull());
  EXPECT_EQ(d, b);
  EXPECT_EQ(Value(std::string(200, 'z')).AsString().size(), 200u);
  EXPECT_EQ(Value(""), Value(std::string()));
  // The length comes from the view, so the zero byte in the middle does not end the text.
  EXPECT_EQ(Value(std::string_view("a\0b", 3)).AsString().size(), 3u);
}

TEST(ValueTest, ContainersAreShared) {
  Value list = Value::NewList();
  Value alias = list;
  alias.AsList()->push_back(1);
  EXPECT_EQ(list.AsList()->size(), 1u);
  Value map = Value::NewMap();
  Value mapAlias = map;
  mapAlias.AsMap()->Set("k", 2);
  EXPECT_EQ(map.AsMap()->Get("k"), Value(2));
  // Equality of containers is identity; DeepEquals compares content.
  EXPECT_EQ(list, alias);
  EXPECT_NE(Value::List({1}), Value::List({1}));
  EXPECT_TRUE(Value::DeepEquals(Value::List({1}), Value::List({1})));
  EXPECT_FALSE(Value::DeepEquals(Value::List({1}), Value::List({1.0f})));
  // DeepEquals ignores the order of map entries, although a map remembers it.
  EXPECT_TRUE(Value::DeepEquals(Value::Map({"a", 1, "b", 2}), Value::Map({"b", 2, "a", 1})));
  EXPECT_TRUE(Value::DeepEquals(Value::TypedArray<Engine::Vector3>({{1, 2, 3}}),
                                Value::TypedArray<Engine::Vector3>({{1, 2, 3}})));
  EXPECT_FALSE(Value::DeepEquals(Value::TypedArray<int32_t>({1}), Value::TypedArray<int32_t>({2})));
}

TEST(ValueTest, AssigningAValueItsOwnChild) {
  // The inner list is owned only by the outer one, so the assignment below has to take hold of it
  // before letting the old list go.
  Value outer = Value::List({Value::List({42})});
  outer = (*outer.AsList())[0];  // the child must survive its parent's release
  ASSERT_TRUE(outer.IsList());
  EXPECT_EQ((*outer.AsList())[0], Value(42));
}

TEST(ValueTest, KeyEqualityAndHash) {
  EXPECT_NE(Value(1), Value(1.0f));
  EXPECT_NE(Value(1), Value(int64_t{1}));
  EXPECT_NE(Value(1), Value("1"));
  EXPECT_EQ(Value(0.0f), Value(-0.0f));
  // Values that compare equal must hash alike, or a hashed map would miss one zero when the other
  // was stored.
  EXPECT_EQ(Value(0.0f).Hash(), Value(-0.0f).Hash());
  // A float NaN differs from itself, but as a key it must equal itself, or it could never be found
  // again.
  EXPECT_EQ(Value(std::nanf("")), Value(std::nanf("")));
  // Text and Value must hash the same so that a lookup by text finds a key stored as a Value.
  EXPECT_EQ(Value("abc").Hash(), Value::HashString("abc"));
  std::unordered_set<Value, ValueHash> set = {Value(1), Value("1"), Value(1.0f), Value(1)};
  // Four values go in, but the second Value(1) repeats the first, which leaves three.
  EXPECT_EQ(set.size(), 3u);
}

TEST(ValueTest, MapKeepsInsertionOrderAndFindsKeys) {
  ValueMap m;
  for (int i = 0; i < 100; ++i) m.Set("key" + std::to_string(i), i);
  m.Set(Value(5), "int key");
  m.Set("key7", -7);  // replacement keeps the position
  ASSERT_EQ(m.size(), 101u);
  EXPECT_EQ(m.EntryAt(7).first, Value("key7"));
  EXPECT_EQ(m.EntryAt(7).second, Value(-7));
  EXPECT_EQ(m.EntryAt(100).first, Value(5));
  for (int i = 0; i < 100; ++i) ASSERT_NE(m.Find("key" + std::to_string(i)), nullptr) << i;
  EXPECT_EQ(m.Get(Value(5)), Value("int key"));
  EXPECT_EQ(m.Find("key5")->AsInt(), 5);
  EXPECT_FALSE(m.Contains("5"));
  // Insert leaves an existing key alone and returns false, whereas Set replaces the value.
  EXPECT_FALSE(m.Insert("key1", 0));
  EXPECT_EQ(m.Get("key1"), Value(1));
  EXPECT_TRUE(m.Remove("key0"));
  EXPECT_FALSE(m.Remove("key0"));
  // Removing the first entry moves the rest up by one, so lookups must follow the new positions,
  // as the check of key99 shows.
  EXPECT_EQ(m.EntryAt(0).first, Value("key1"));
  EXPECT_EQ(m.Find("key99")->AsInt(), 99);
  EXPECT_THROW(m.Set(Value(), 1), std::invalid_argument);
  // Shrinking back below the linear-scan size still finds everything.
  for (int i = 1; i < 95; ++i) m.Remove("key" + std::to_string(i));
  // key0 to key94 are gone; key95 to key99 and the Int key 5 remain, which makes six.
  EXPECT_EQ(m.size(), 6u);
  EXPECT_EQ(m.Get("key97"), Value(97));
  m.Clear();
  EXPECT_TRUE(m.empty());
  EXPECT_TRUE(m.Get("key97").IsNull());
}

// Keys around the inline string size, and keys alike in their first eight bytes: each
// is its own key, found by text and by value, in a small map and in a large one.
TEST(ValueTest, MapKeysAroundTheInlineSize) {
  // The lengths cover 15 bytes, the longest inline string, and 16, the first on the heap. Pairs
  // such as "abcdefgh1" and "abcdefgh2" differ only after the eighth byte.
  const std::vector<std::string> keys = {"", "a", "abcdefg", "abcdefgh", "abcdefgh1", "abcdefgh2",
                                         "abcdefghijklmn1", "abcdefghijklmn2", "abcdefghijklmno",
                                         "abcdefghijklmnop", "abcdefghijklmnoq", "b"};
  for (size_t extra : {0u, 20u}) {
    ValueMap m;
    for (size_t i = 0; i < extra; ++i) m.Set("filler key " + std::to_string(i), -1);
    for (size_t i = 0; i < keys.size(); ++i) m.Set(keys[i], static_cast<int>(i));
    ASSERT_EQ(m.size(), extra + keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
      ASSERT_NE(m.Find(keys[i]), nullptr) << keys[i];
      EXPECT_EQ(m.Find(keys[i])->AsInt(), static_cast<int>(i)) << keys[i];
      EXPECT_EQ(m.Get(Value(keys[i])), Value(static_cast<int>(i))) << keys[i];
    }
    EXPECT_EQ(m.Find("abcdefgh3"), nullptr);
    EXPECT_EQ(m.Find("abcdefghijklmn"), nullptr);
    // Ten bytes with a trailing zero are not the nine-byte key, even though padding could make the
    // two look alike.
    EXPECT_EQ(m.Find(std::string_view("abcdefgh1\0", 10)), nullptr);
    EXPECT_FALSE(m.Contains(Value(1)));  // no non-string key matches a string one
  }
}

TEST(ValueTest, MapCopiesAndMovesOwnTheirEntries) {
  ValueMap a;
  for (int i = 0; i < 12; ++i) a.Set("key" + std::to_string(i), Value("a value long enough for the heap " + std::to_string(i)));
  ValueMap b = a;
  b.Set("key3", 3);
  EXPECT_EQ(a.Get("key3").AsString(), "a value long enough for the heap 3");
  EXPECT_EQ(b.Get("key3").AsInt(), 3);
  ValueMap c = std::move(b);
  EXPECT_TRUE(b.empty());
  EXPECT_EQ(b.Find("key3"), nullptr);
  b.Set("again", 1);  // a moved-from map is usable
  EXPECT_EQ(b.size(), 1u);
  EXPECT_EQ(c.size(), 12u);
  EXPECT_EQ(c.Get("key11").AsString(), "a value long enough for the heap 11");
  c = a;
  EXPECT_EQ(c.Get("key3").AsString(), "a value long enough for the heap 3");
  a = std::move(c);
  EXPECT_EQ(a.size(), 12u);
  EXPECT_EQ(a.EntryAt(11).first, Value("key11"));
  EXPECT_THROW(a.EntryAt(12), std::out_of_range);
  EXPECT_THROW(a.ValueAt(12), std::out_of_range);
  // A map assigned from one of its own values.
  auto outer = std::make_shared<ValueMap>();
  auto inner = std::make_shared<ValueMap>();
  inner->Set("x", 1);
  outer->Set("inner", Value(inner));
  // Dropping this pointer leaves the outer map's entry as the sole owner of the inner map.
  inner.reset();
  ValueMap& self = *outer;
  // The inner map is copied into a temporary first, because the assignment releases the entry that
  // owns the original.
  self = ValueMap(*self.Get("inner").AsMap());
  EXPECT_EQ(self.size(), 1u);
  EXPECT_EQ(self.Get("x").AsInt(), 1);
}

TEST(ValueTest, Utf16Helpers) {
  EXPECT_EQ(Utf16::Length("abc"), 3u);
  EXPECT_EQ(Utf16::Length("\xC3\xA9"), 1u);
  EXPECT_EQ(Utf16::Length("\xE2\x82\xAC"), 1u);
  EXPECT_EQ(Utf16::Length("\xF0\x9F\x98\x80"), 2u);
  EXPECT_EQ(Utf16::Length("\xFF\xFE"), 2u);  // two ill-formed bytes, two U+FFFD
  // Seven units: a, two single-unit characters, a surrogate pair, a lone low surrogate and z. The
  // lone one is kept as three bytes, ED B0 80, so the way back to UTF-16 is exact.
  std::u16string units = u"a\xE9\x20AC\xD83D\xDE00\xDC00z";
  std::string utf8 = Utf16::ToUtf8(units);
  EXPECT_EQ(utf8, "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xED\xB0\x80z");
  EXPECT_EQ(Utf16::FromUtf8(utf8), units);
  EXPECT_EQ(Utf16::Length(utf8), units.size());
  EXPECT_TRUE(Utf16::IsCanonical(utf8));
}

TEST(ValueTest, SanitizeReplacesIllFormedBytes) {
  struct Case {
    std::string in, out;
  };
  std::vector<Case> cases = {
      {"plain", "plain"},
      {"a\xFF" "b", "a\xEF\xBF\xBD" "b"},
      {"\xC3", "\xEF\xBF\xBD"},                       // cut short
      {"\xE2\x82", "\xEF\xBF\xBD"},                   // maximal prefix: one replacement
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},       // overlong
      {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // above U+10FFFF
      {"\xED\xA0\xBD\xED\xB8\x80", "\xF0\x9F\x98\x80"},  // encoded pair joined
      {"\xED\xA0\xBD", "\xED\xA0\xBD"},               // lone surrogate kept
      {"\xEF\xBF\xBD", "\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utf16::Sanitize(c.in), c.out);
    // A text is canonical exactly when Sanitize leaves it unchanged; a separately encoded
    // surrogate pair is therefore not canonical, but a lone surrogate is.
    EXPECT_EQ(Utf16::IsCanonical(c.in), c.in == c.out);
  }
}

TEST(ValueTest, DateTimeParts) {
  DateTime d = DateTime::FromParts(2024, 2, 29, 23, 59, 58, DateTimeKind::Utc, 1234);
  auto p = d.ToParts();
  EXPECT_EQ(p.year, 2024);
  EXPECT_EQ(p.month, 2);
  EXPECT_EQ(p.day, 29);
  EXPECT_EQ(p.hour, 23);
  EXPECT_EQ(p.minute, 59);
  EXPECT_EQ(p.second, 58);
  EXPECT_EQ(p.fraction, 1234);
  EXPECT_EQ(DateTime::FromParts(1970, 1, 1).UnixTicks(), 0);
  // One second before 1970 falls in 1969, so negative times must round down to the earlier day and
  // not towards zero.
  EXPECT_EQ(DateTime::FromUnixSeconds(-1).ToParts().year, 1969);
  EXPECT_EQ(DateTime::FromParts(1, 1, 1).ticks, 0);
  // 2023 has no 29 February; parts out of range throw and do not roll over into March.
  EXPECT_THROW(DateTime::FromParts(2023, 2, 29), std::out_of_range);
  EXPECT_THROW(DateTime::FromParts(2023, 13, 1), std::out_of_range);
  EXPECT_EQ(Value(DateTime::FromParts(2024, 5, 1, 10, 0, 0)).ToString(), "2024-05-01 10:00:00");
}

TEST(ValueTest, DateTimeLocalConversions) {
  const char* old = std::getenv("TZ");
  // The text is copied because the setenv call below may invalidate the pointer that getenv
  // returned.
  std::string saved = old ? old : "";
  // This zone is one hour ahead of UTC in winter and two in summer, so noon UTC becomes 13:00 in
  // January and 14:00 in July.
  setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
  tzset();
  DateTime winter = DateTime::FromParts(2024, 1, 15, 12, 0, 0);
  DateTime summer = DateTime::FromParts(2024, 7, 15, 12, 0, 0);
  EXPECT_EQ(winter.ToLocalTime().ToParts().hour, 13);
  EXPECT_EQ(summer.ToLocalTime().ToParts().hour, 14);
  EXPECT_EQ(summer.ToLocalTime().kind, DateTimeKind::Local);
  EXPECT_EQ(summer.ToLocalTime().ToUniversalTime(), summer);
  DateTime unspecified(summer.ToLocalTime().ticks, DateTimeKind::Unspecified);
  EXPECT_EQ(unspecified.ToUniversalTime(), summer);  // read as local time
  // UnixTicks takes the kind into account, so a moment gives the same count whether it is held as
  // local or universal time.
  EXPECT_EQ(summer.ToLocalTime().UnixTicks(), summer.UnixTicks());
  // An unset variable has to be unset again, not left empty. The checks above use EXPECT, which
  // does not leave the test early, so this restore is reached when one of them fails.
  if (old) setenv("TZ", saved.c_str(), 1);
  else unsetenv("TZ");
  tzset();
}

TEST(ValueTest, TextForms) {
  EXPECT_EQ(Value().ToString(), "");
  EXPECT_EQ(Value(true).ToString(), "True");
  EXPECT_EQ(Value(-12).ToString(), "-12");
  EXPECT_EQ(Value(0.1f).ToString(), "0.1");
  EXPECT_EQ(Value(2.5).ToString(), "2.5");
  EXPECT_EQ(Value(Engine::Vector3(1, 2, 3)).ToString(), "(1.0, 2.0, 3.0)");
  EXPECT_EQ(Value::Char(u'\xE9').ToString(), "\xC3\xA9");
  EXPECT_EQ(Value::NewMap().ToString(), "Map");
}

TEST(ValueTest, EngineTypesRoundTrip) {
  Engine::Bounds b(Engine::Vector3(1, 2, 3), Engine::Vector3(4, 6, 8));
  Value vb(b);
  // The floats are the centre followed by the full size, so index 4 is the size's y, 6. The
  // extents are half the size, hence 3 on the next line.
  EXPECT_EQ(vb.BoundsFloats()[4], 6.0f);
  EXPECT_EQ(vb.AsBounds().extents.y, 3.0f);
  Engine::Rect r(1, 2, 3, 4);
  EXPECT_EQ(Value(r).AsRect().height, 4.0f);
  Engine::Quaternion q;
  q.x = 0.5f;
  q.w = 0.5f;
  EXPECT_EQ(Value(q).AsQuaternion().x, 0.5f);
  EXPECT_EQ(Value(Engine::Color(0.1f, 0.2f, 0.3f, 0.4f)).AsColor().b, 0.3f);
  EXPECT_EQ(Value(Engine::Color32(1, 2, 3, 4)).AsColor32().a, 4);
  EXPECT_EQ(Value(Engine::Vector4(1, 2, 3, 4)).AsVector4().w, 4.0f);
  EXPECT_NE(Value(Engine::Vector4(1, 2, 3, 4)), Value(Engine::Quaternion()));
}

TEST(ValueTest, ArraysAndRecords) {
  auto arr = std::make_shared<ValueArray>();
  arr->elementType = ValueElementType::ArrayOf(ValueKind::Int, 1);
  arr->lengths = {2, 3};
  // The items lie in one flat vector, so their number must be the product of the lengths: 2 * 3 =
  // 6.
  arr->items.resize(6, Value(0));
  Value a(arr);
  EXPECT_EQ(a.AsArray()->rank(), 2);
  auto copy = std::make_shared<ValueArray>(*arr);
  EXPECT_TRUE(Value::DeepEquals(a, Value(copy)));
  copy->elementType = ValueElementType::ArrayOf(ValueKind::Float, 1);
  // The items and lengths are still equal; the declared element type alone makes the arrays
  // differ.
  EXPECT_FALSE(Value::DeepEquals(a, Value(copy)));

  auto rec = std::make_shared<ValueRecord>();
  rec->module = "Assembly";
  rec->typeName = "Game.Score";
  rec->fields = {{"points", 3}};
  EXPECT_EQ(*rec->Field("points"), Value(3));
  EXPECT_EQ(rec->Field("missing"), nullptr);
  Value r(rec);
  EXPECT_EQ(r.Identity(), rec.get());
  // A null list pointer gives an empty stack, so AsList can be used without a check.
  EXPECT_EQ(Value::Stack(nullptr).AsList()->size(), 0u);
  EXPECT_EQ(Value::Queue(std::make_shared<ValueList>(ValueList{1, 2})).kind(), ValueKind::Queue);
}

}  // namespace
