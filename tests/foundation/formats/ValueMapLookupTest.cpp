// Lookups by text: short keys are compared by their padded words and ruled out by a
// per-map filter, so these tests aim at what that could get wrong: a byte at any position
// of any length, keys read from buffers that end right after them, non-string keys whose
// payload looks like a key, and the filter after every change of the key set.

#include "foundation/formats/BOR.h"
#include "foundation/formats/Value.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The key's bytes in a block of exactly their size, so that a read past the end is caught
// by the address sanitizer.
struct ExactKey {
  explicit ExactKey(std::string_view s) : size(s.size()), bytes(new char[s.size() ? s.size() : 1]) {
    if (!s.empty()) std::memcpy(bytes.get(), s.data(), s.size());
  }
  std::string_view view() const { return {bytes.get(), size}; }
  size_t size;
  std::unique_ptr<char[]> bytes;
};

// "abcdef..." of length n.
std::string Letters(size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s.push_back(static_cast<char>('a' + i % 26));
  return s;
}

// A map with the key of every length 0..20 (short and heap strings) and `filler` more.
ValueMap MapOfLengths(size_t filler) {
  ValueMap m;
  for (size_t n = 0; n <= 20; ++n) m.Set(Letters(n), static_cast<int>(n));
  for (size_t i = 0; i < filler; ++i) m.Set("filler " + std::to_string(i), -1);
  return m;
}

TEST(ValueMapLookupTest, EveryByteOfEveryLengthCounts) {
  for (size_t filler : {0u, 30u}) {  // linear and hashed maps
    const ValueMap m = MapOfLengths(filler);
    for (size_t n = 0; n <= 20; ++n) {
      const std::string key = Letters(n);
      ExactKey exact(key);
      const Value* v = m.Find(exact.view());
      ASSERT_NE(v, nullptr) << n << " filler " << filler;
      EXPECT_EQ(v->AsInt(), static_cast<int>(n));
      EXPECT_EQ(m.Get(Value(key)), Value(static_cast<int>(n)));
      // The same length with one byte changed, at each position, to a letter, to zero and
      // to a byte with the high bit set: none of them is a key.
      for (size_t i = 0; i < n; ++i) {
        for (char c : {'#', '\0', '\xff'}) {
          std::string other = key;
          other[i] = c;
          ExactKey otherExact(other);
          EXPECT_EQ(m.Find(otherExact.view()), nullptr) << n << " at " << i;
          EXPECT_FALSE(m.Contains(Value(other))) << n << " at " << i;
        }
      }
      // One byte more, zero or not, is another key too (except where it makes the next one).
      for (char c : {'\0', '!'}) {
        ExactKey longer(key + c);
        EXPECT_EQ(m.Find(longer.view()), nullptr) << n;
      }
    }
  }
}

TEST(ValueMapLookupTest, KeysTakenFromLongerText) {
  // Views into the middle of a text: the bytes around the key must not be taken for it.
  const std::string text = "xxprefix-and-a-longer-tailxx";
  ValueMap m;
  for (size_t n = 1; n <= 15; ++n) m.Set(text.substr(2, n), static_cast<int>(n));
  ASSERT_EQ(m.size(), 15u);
  for (size_t n = 1; n <= 15; ++n) {
    const Value* v = m.Find(std::string_view(text).substr(2, n));
    ASSERT_NE(v, nullptr) << n;
    EXPECT_EQ(v->AsInt(), static_cast<int>(n));
    EXPECT_EQ(m.Find(std::string_view(text).substr(1, n)), nullptr) << n;
    EXPECT_EQ(m.Find(std::string_view(text).substr(3, n)), nullptr) << n;
  }
}

TEST(ValueMapLookupTest, NonStringKeysNeverMatchText) {
  // Keys of other kinds whose payload holds the very bytes of a short text key.
  const std::string text = "abcdefgh";
  int64_t asWord = 0;
  std::memcpy(&asWord, text.data(), 8);
  int64_t shortWord = 0;
  std::memcpy(&shortWord, "ab", 2);
  ValueMap m;
  m.Set(Value(asWord), 1);
  m.Set(Value(shortWord), 2);
  m.Set(Value(Engine::Vector4(0, 0, 0, 0)), 3);  // all 16 payload bytes zero, like ""
  m.Set(Value(Engine::Vector4(1, 2, 3, 4)), 4);
  for (std::string_view key : {std::string_view("abcdefgh"), std::string_view("ab"), std::string_view("")}) {
    EXPECT_EQ(m.Find(key), nullptr) << key;
    EXPECT_FALSE(m.Contains(Value(key))) << key;
    EXPECT_FALSE(m.Remove(key)) << key;
  }
  // And the other way round: the text keys do not hide the numbers.
  m.Set("abcdefgh", 5);
  m.Set("ab", 6);
  m.Set("", 7);
  EXPECT_EQ(m.size(), 7u);
  EXPECT_EQ(m.Get(Value(asWord)), Value(1));
  EXPECT_EQ(m.Get(Value(shortWord)), Value(2));
  EXPECT_EQ(m.Get(Value(Engine::Vector4(0, 0, 0, 0))), Value(3));
  EXPECT_EQ(m.Get("abcdefgh"), Value(5));
  EXPECT_EQ(m.Get("ab"), Value(6));
  EXPECT_EQ(m.Get(""), Value(7));
}

// Random changes checked against a std::map after every step: the filter of present keys
// must follow sets, replacements, removals, clears, copies and moves, in linear and hashed
// maps. Keys are drawn from a small set of near-alike texts so that they share lengths,
// prefixes and filter bits.
TEST(ValueMapLookupTest, FollowsEveryChangeOfItsKeys) {
  std::vector<std::string> pool;
  for (const char* stem : {"", "a", "ab", "id", "nodes", "name", "position", "positions",
                           "render_order", "fifteen chars!!", "sixteen chars!!!"})
    for (const char* tail : {"", "1", "\xff"}) pool.push_back(std::string(stem) + tail);
  std::mt19937 rng(20261228);
  ValueMap m;
  std::map<std::string, int> model;
  for (int step = 0; step < 4000; ++step) {
    const std::string& key = pool[rng() % pool.size()];
    switch (rng() % 10) {
      case 0: case 1: case 2: case 3: {
        const int v = static_cast<int>(rng() % 1000);
        if (rng() % 2) m.Set(key, v);
        else m.Set(Value(key), v);
        model[key] = v;
        break;
      }
      case 4: {
        const bool added = m.Insert(key, step);
        EXPECT_EQ(added, model.count(key) == 0) << key;
        if (added) model[key] = step;
        break;
      }
      case 5: case 6: {
        const bool removed = rng() % 2 ? m.Remove(key) : m.Remove(Value(key));
        EXPECT_EQ(removed, model.erase(key) == 1) << key;
        break;
      }
      case 7:
        if (rng() % 20 == 0) {
          m.Clear();
          model.clear();
        }
        break;
      case 8: {
        ValueMap copy(m);
        m = std::move(copy);
        break;
      }
      default: {
        ValueMap moved(std::move(m));
        m = ValueMap();
        m = moved;
        break;
      }
    }
    ASSERT_EQ(m.size(), model.size()) << step;
    for (const std::string& k : pool) {
      ExactKey exact(k);
      const Value* v = m.Find(exact.view());
      auto it = model.find(k);
      if (it == model.end()) {
        ASSERT_EQ(v, nullptr) << "step " << step << " key " << k;
      } else {
        ASSERT_NE(v, nullptr) << "step " << step << " key " << k;
        ASSERT_EQ(v->AsInt(), it->second) << "step " << step << " key " << k;
      }
      ASSERT_EQ(m.Contains(Value(k)), it != model.end()) << "step " << step << " key " << k;
    }
  }
}

TEST(ValueMapLookupTest, DecodedTablesFindTheirKeys) {
  // Tables decoded into an arena's blocks, then grown past them and pruned.
  Value tree = Value::Map({"id", 1, "name", "A node", "position", Engine::Vector3(1, 2, 3),
                           "a key longer than sixteen", true});
  Value decoded = BOR::Decode(BOR::Encode(tree));
  ValueMap& m = *decoded.AsMap();
  for (const char* k : {"id", "name", "position", "a key longer than sixteen"})
    EXPECT_NE(m.Find(k), nullptr) << k;
  EXPECT_EQ(m.Find("nodes"), nullptr);
  for (int i = 0; i < 10; ++i) m.Set("more " + std::to_string(i), i);
  EXPECT_EQ(m.Get("id"), Value(1));
  EXPECT_EQ(m.Get("more 9"), Value(9));
  EXPECT_TRUE(m.Remove("id"));
  EXPECT_EQ(m.Find("id"), nullptr);
  EXPECT_EQ(m.Get("name").AsString(), "A node");
}

TEST(ValueMapLookupTest, TextOfEveryLength) {
  for (size_t n = 0; n <= 40; ++n) {
    std::string s = Letters(n);
    if (n > 2) s[n / 2] = '\0';  // an inner zero byte is text too
    const Value v(s);
    EXPECT_EQ(v.ToStdString(), s) << n;
    EXPECT_EQ(v.ToStdString().size(), n);
  }
  EXPECT_THROW(Value(1).ToStdString(), InvalidCastError);
}

}  // namespace
