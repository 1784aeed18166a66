/*
 * Checks how typed lookups in a ValueMap answer when a key is missing, holds null or holds another
 * kind of value. Sample builds a fresh map on each call, so changes made in one test do not reach
 * the next. The numeric getters convert between number kinds, while Get<T> wants the exact kind
 * and otherwise throws or, when given a default, returns that default. The last tests cover adding
 * entries and turning keys into text.
 */
#include "foundation/formats/HashtableExtensions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using HT = HashtableExtensions;

ValueMap Sample() {
  ValueMap m;
  m.Set("int", 3);
  m.Set("neg", -7);
  // The fraction .9 on a negative number tells truncation (-2) apart from flooring or rounding
  // (-3).
  m.Set("float", -2.9f);
  m.Set("double", 0.1);
  m.Set("double2", 2.9);
  m.Set("str", "text");
  m.Set("bool", true);
  m.Set("long", int64_t{1} << 40);
  m.Set("null", Value());
  m.Set("list", Value::List({1, 2}));
  m.Set("map", Value::Map({"k", "v"}));
  m.Set("v3", Engine::Vector3(1, 2, 3));
  m.Set("color", Engine::Color32(10, 20, 30, 255));
  m.Set("ints", Value::TypedArray<int32_t>({4, 5}));
  return m;
}

TEST(HashtableExtensionsTest, GetFloatConverts) {
  ValueMap m = Sample();
  EXPECT_EQ(HT::GetFloat(m, "int", 9), 3.0f);
  EXPECT_EQ(HT::GetFloat(m, "float", 9), -2.9f);
  EXPECT_EQ(HT::GetFloat(m, "double", 9), 0.1f);  // the float nearest 0.1
  // Unlike GetInt, GetFloat does not throw on a kind it cannot convert; it returns the default.
  EXPECT_EQ(HT::GetFloat(m, "str", 9), 9.0f);
  EXPECT_EQ(HT::GetFloat(m, "long", 9), 9.0f);  // a 64-bit integer is not an integer here
  EXPECT_EQ(HT::GetFloat(m, "missing", 9), 9.0f);
  EXPECT_EQ(HT::GetFloat(m, "null", 9), 9.0f);
}

TEST(HashtableExtensionsTest, GetIntTruncatesAndRaises) {
  ValueMap m = Sample();
  EXPECT_EQ(HT::GetInt(m, "int", 0), 3);
  EXPECT_EQ(HT::GetInt(m, "float", 0), -2);
  EXPECT_EQ(HT::GetInt(m, "double2", 0), 2);
  EXPECT_EQ(HT::GetInt(m, "missing", 42), 42);
  // An entry that is present but null counts as missing, so the default is returned.
  EXPECT_EQ(HT::GetInt(m, "null", 42), 42);
  for (const char* key : {"str", "bool", "long", "list", "v3"})
    EXPECT_THROW(HT::GetInt(m, key, 0), InvalidCastError) << key;
}

TEST(HashtableExtensionsTest, GetIntStaysDefinedOutsideTheRange) {
  ValueMap m;
  m.Set("big", 1e20);
  m.Set("small", -1e20f);
  m.Set("nan", std::nanf(""));
  // 1e20 lies far above 2147483647, and a plain cast of such a value is undefined in C++, so the
  // result is clamped to the nearest limit of the target type.
  EXPECT_EQ(HT::GetInt(m, "big", 0), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(HT::GetInt(m, "small", 0), std::numeric_limits<int32_t>::min());
  // NaN has no nearest limit and gives 0, not the default of 5, because the key does exist.
  EXPECT_EQ(HT::GetInt(m, "nan", 5), 0);
  EXPECT_EQ(HT::GetLong(m, "big", 0), std::numeric_limits<int64_t>::max());
}

TEST(HashtableExtensionsTest, GetLongWidens) {
  ValueMap m = Sample();
  EXPECT_EQ(HT::GetLong(m, "long", 0), int64_t{1} << 40);
  EXPECT_EQ(HT::GetLong(m, "neg", 0), -7);
  EXPECT_EQ(HT::GetLong(m, "float", 0), -2);
  EXPECT_EQ(HT::GetLong(m, "missing", -5), -5);
  EXPECT_THROW(HT::GetLong(m, "str", 0), InvalidCastError);
  EXPECT_THROW(HT::GetLong(m, "bool", 0), InvalidCastError);
}

TEST(HashtableExtensionsTest, GetWithoutDefault) {
  ValueMap m = Sample();
  // Without a default, a missing key gives the empty value of the type: false, 0, a zero vector or
  // a null pointer.
  EXPECT_FALSE(HT::Get<bool>(m, "missing"));
  EXPECT_TRUE(HT::Get<bool>(m, "bool"));
  EXPECT_THROW(HT::Get<bool>(m, "int"), InvalidCastError);
  EXPECT_EQ(HT::Get<int32_t>(m, "int"), 3);
  // Get does not convert: the float -2.9 throws here, whereas GetInt turns it into -2.
  EXPECT_THROW(HT::Get<int32_t>(m, "float"), InvalidCastError);
  EXPECT_EQ(HT::Get<int32_t>(m, "null"), 0);
  Engine::Vector3 zero = HT::Get<Engine::Vector3>(m, "missing");
  EXPECT_EQ(zero.x, 0);
  EXPECT_EQ(zero.z, 0);
  EXPECT_EQ(HT::Get<Engine::Vector3>(m, "v3").y, 2);
  // Container pointers come back null for a missing key, so a caller must check before
  // dereferencing.
  EXPECT_EQ(HT::Get<ListPtr>(m, "missing"), nullptr);
  EXPECT_EQ(HT::Get<ListPtr>(m, "list")->size(), 2u);
  EXPECT_THROW(HT::Get<MapPtr>(m, "list"), InvalidCastError);
  EXPECT_EQ(HT::Get<std::string>(m, "str"), "text");
  EXPECT_THROW(HT::Get<std::string>(m, "int"), InvalidCastError);
  EXPECT_EQ((*HT::Get<IntArrayPtr>(m, "ints"))[1], 5);
  EXPECT_TRUE(HT::Get<Value>(m, "missing").IsNull());
  EXPECT_EQ(HT::Get<Value>(m, "int"), Value(3));
}

TEST(HashtableExtensionsTest, GetWithDefaultAcceptsOnlyTheExactKind) {
  ValueMap m = Sample();
  m.Set("two", 2);
  // The entry is the Int 2, so asking for a float yields the default 5.0 and not 2.0.
  EXPECT_EQ(HT::Get<float>(m, "two", 5.0f), 5.0f);
  EXPECT_EQ(HT::Get<int32_t>(m, "float", 8), 8);
  EXPECT_EQ(HT::Get<float>(m, "float", 5.0f), -2.9f);
  MapPtr fallback = std::make_shared<ValueMap>();
  // The pointers are compared, so this proves that the very fallback object is returned, not an
  // equal empty map.
  EXPECT_EQ(HT::Get<MapPtr>(m, "list", fallback), fallback);
  EXPECT_NE(HT::Get<MapPtr>(m, "map", fallback), fallback);
  EXPECT_EQ(HT::Get<std::string>(m, "int", "dflt"), "dflt");
  EXPECT_EQ(HT::Get<std::string>(m, "str", "dflt"), "text");
  EXPECT_EQ(HT::Get<bool>(m, "null", true), true);
  EXPECT_EQ(HT::Get<Value>(m, "missing", Value("d")), Value("d"));
  EXPECT_EQ(HT::Get<Value>(m, "map", Value("d")).kind(), ValueKind::Map);
  DateTime d = DateTime::FromParts(2000, 1, 1);
  EXPECT_EQ(HT::Get<DateTime>(m, "str", d), d);
}

TEST(HashtableExtensionsTest, SharedMapOverloads) {
  MapPtr p = std::make_shared<ValueMap>(Sample());
  EXPECT_EQ(HT::GetInt(p, "int", 0), 3);
  EXPECT_EQ(HT::Get<std::string>(p, "str"), "text");
  // A null map pointer is an error by the caller and throws, even though a default was given.
  EXPECT_THROW(HT::GetInt(MapPtr(), "int", 0), std::invalid_argument);
}

TEST(HashtableExtensionsTest, GetColor32ReplacesAlpha) {
  ValueMap m = Sample();
  Engine::Color32 c = HT::GetColor32(m, "color", Engine::Color32(1, 1, 1, 1), 0.5f);
  EXPECT_EQ(c.r, 10);
  EXPECT_EQ(c.g, 20);
  EXPECT_EQ(c.b, 30);
  // The alpha argument is scaled by 255 and truncated: 0.5 gives 127.5, stored as 127. The entry's
  // own alpha of 255 is dropped.
  EXPECT_EQ(c.a, 127);
  EXPECT_EQ(HT::GetColor32(m, "color", {}, 1.0f).a, 255);
  Engine::Color32 d = HT::GetColor32(m, "missing", Engine::Color32(9, 8, 7, 6), 0.0f);
  EXPECT_EQ(d.r, 9);
  // The alpha argument replaces the default colour's alpha too, so 6 becomes 0.
  EXPECT_EQ(d.a, 0);
  EXPECT_EQ(HT::GetColor32(m, "str", Engine::Color32(9, 8, 7, 6), 2.0f).a, 254);  // low 8 bits of 510
}

TEST(HashtableExtensionsTest, AddValueAndAddValues) {
  ValueMap m;
  // AddValue returns the map it was given, so calls can be nested; the inner one adds "a" before
  // the outer one adds "b".
  HT::AddValue(HT::AddValue(m, "a", 1), "b", 2);
  EXPECT_EQ(m.size(), 2u);
  EXPECT_THROW(HT::AddValue(m, "a", 3), std::invalid_argument);
  EXPECT_EQ(m.Get("a"), Value(1));

  ValueMap n;
  HT::AddValues(n, {"x", 1, "y", 2, "odd"});
  // Five items make two pairs; the last one has no partner and is ignored.
  EXPECT_EQ(n.size(), 2u);
  EXPECT_EQ(n.Get("y"), Value(2));
  EXPECT_FALSE(n.Contains("odd"));

  ValueMap dup;
  EXPECT_THROW(HT::AddValues(dup, {"k", 1, "j", 2, "k", 3}), std::invalid_argument);
  EXPECT_EQ(dup.size(), 2u);  // pairs before the duplicate stay
}

TEST(HashtableExtensionsTest, ToDictionaryUsesTextForms) {
  ValueMap m;
  m.Set(Value(1), "int key");
  m.Set("b", 2);
  m.Set(Value(true), 3);
  ValueMap d = HT::ToDictionary(m);
  ASSERT_EQ(d.size(), 3u);
  EXPECT_EQ(d.EntryAt(0).first, Value("1"));
  EXPECT_EQ(d.EntryAt(1).first, Value("b"));
  EXPECT_EQ(d.EntryAt(2).first, Value("True"));
  ValueMap clash;
  clash.Set(Value(1), "a");
  // The number 1 and the text "1" are separate keys in the source, but both have the text form
  // "1", so the conversion throws instead of losing an entry.
  clash.Set(Value("1"), "b");
  EXPECT_THROW(HT::ToDictionary(clash), std::invalid_argument);
}

}  // namespace
