/*
 * Compresses generated bytes and checks that decompression restores them, for inputs from one byte
 * to 4 MiB. Repetitive supplies data that shrinks well and Noise data that hardly can. The other
 * tests check that the output cap and broken streams raise LzfError with the right reason, and
 * that a BOR-encoded value survives the trip.
 */
#include "foundation/formats/Lzf.h"

#include <gtest/gtest.h>

#include <random>

#include "foundation/formats/BOR.h"

namespace {

std::vector<uint8_t> Repetitive(size_t n) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>("page-scene-node"[i % 15]);
  return v;
}

std::vector<uint8_t> Noise(size_t n) {
  // The fixed seed yields the same bytes on every run, so a failure can be repeated.
  std::mt19937 rng(7);
  std::vector<uint8_t> v(n);
  for (auto& b : v) b = static_cast<uint8_t>(rng());
  return v;
}

TEST(LzfTest, RoundTrips) {
  // A literal run holds at most 32 bytes, so 31 and 32 sit at that edge.
  for (size_t n : {size_t{1}, size_t{31}, size_t{32}, size_t{1000}, size_t{1} << 20}) {
    for (const auto& in : {Repetitive(n), Noise(n)}) {
      auto packed = Lzf::Compress(in);
      EXPECT_EQ(Lzf::Decompress(packed), in) << n;
    }
  }
  EXPECT_TRUE(Lzf::Decompress(std::vector<uint8_t>{}).empty());
}

TEST(LzfTest, OutputGrowsPastFourTimesTheInput) {
  // Highly repetitive data compresses far better than 4:1.
  auto in = Repetitive(size_t{4} << 20);
  auto packed = Lzf::Compress(in);
  ASSERT_LT(packed.size() * 4, in.size());
  EXPECT_EQ(Lzf::Decompress(packed), in);
}

TEST(LzfTest, OutputIsCapped) {
  auto in = Repetitive(size_t{1} << 20);
  auto packed = Lzf::Compress(in);
  try {
    Lzf::Decompress(packed, 1000);
    ADD_FAILURE() << "decompressed past the cap";
  } catch (const LzfError& e) {
    EXPECT_EQ(e.reason(), LzfError::Reason::TooLarge);
  }
  // A cap equal to the full output size is enough; only output beyond it is refused.
  EXPECT_EQ(Lzf::Decompress(packed, in.size()).size(), in.size());
}

TEST(LzfTest, MalformedStreamsAreRefused) {
  // A back-reference (control 0x20: length 1+2, offset 1) before any output.
  std::vector<std::vector<uint8_t>> bad = {
      {0x20, 0x00},
      {0x05, 'a', 'b'},          // literal run of 6 with 2 bytes left
      {0x00, 'a', 0xE0},          // long back-reference cut short
  };
  for (const auto& b : bad) {
    try {
      Lzf::Decompress(b);
      ADD_FAILURE() << "accepted a malformed stream";
    } catch (const LzfError& e) {
      EXPECT_EQ(e.reason(), LzfError::Reason::Corrupt);
    }
  }
}

TEST(LzfTest, CarriesABorIndex) {
  Value v = Value::Map({"converter_version", 2, "files", Value::List({"a.png", "b.png"})});
  auto packed = Lzf::Compress(BOR::Encode(v));
  EXPECT_TRUE(Value::DeepEquals(BOR::Decode(Lzf::Decompress(packed)), v));
}

}  // namespace
