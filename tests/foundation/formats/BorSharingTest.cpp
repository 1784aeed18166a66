// Decoded values share their message's storage: every part must stay valid on its own,
// wherever it is released, and long strings must read back like any other string.

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "foundation/formats/BOR.h"

namespace {

using Bytes = std::vector<uint8_t>;

std::string Long(char c, size_t n) { return std::string(n, c); }

Value Message() {
  std::vector<Value> nodes;
  for (int i = 0; i < 300; ++i) {
    nodes.push_back(Value::Map({
        "name", "a node with a name well past the inline size " + std::to_string(i),
        "vertices", Value::TypedArray(std::vector<Engine::Vector3>(5, Engine::Vector3(float(i), 1, 2))),
        "indices", Value::TypedArray(std::vector<int32_t>{i, -i, 70000 + i}),
        "children", Value::List({i, Long('x', 20)}),
    }));
  }
  return Value::Map({"nodes", Value(std::make_shared<ValueList>(std::move(nodes)))});
}

void ExpectNode(const Value& node, int i) {
  ASSERT_TRUE(node.IsMap());
  const ValueMap& m = *node.AsMap();
  EXPECT_EQ(m.Get("name").AsString(), "a node with a name well past the inline size " + std::to_string(i));
  ASSERT_EQ(m.Get("vertices").AsVector3Array()->size(), 5u);
  EXPECT_EQ((*m.Get("vertices").AsVector3Array())[4].x, float(i));
  EXPECT_EQ(*m.Get("indices").AsIntArray(), (std::vector<int32_t>{i, -i, 70000 + i}));
  EXPECT_EQ(m.Get("children").AsList()->at(1).AsString(), Long('x', 20));
}

TEST(BorSharingTest, PartsOutliveTheRootAndEachOther) {
  const Bytes bytes = BOR::Encode(Message());
  Value kept;
  Value name;
  Vector3ArrayPtr vertices;
  {
    Value root = BOR::Decode(bytes);
    const ValueList& nodes = *root.AsMap()->Get("nodes").AsList();
    ASSERT_EQ(nodes.size(), 300u);
    kept = nodes[17];
    name = nodes[250].AsMap()->Get("name");
    vertices = nodes[299].AsMap()->Get("vertices").AsVector3Array();
  }
  ExpectNode(kept, 17);
  kept = Value();
  EXPECT_EQ(name.AsString(), "a node with a name well past the inline size 250");
  ASSERT_EQ(vertices->size(), 5u);
  EXPECT_EQ((*vertices)[0].x, 299.0f);
}

TEST(BorSharingTest, PartsCanBeReleasedOnOtherThreads) {
  const Bytes bytes = BOR::Encode(Message());
  for (int round = 0; round < 4; ++round) {
    Value root = BOR::Decode(bytes);
    std::vector<Value> nodes = *root.AsMap()->Get("nodes").AsList();
    root = Value();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
      std::vector<Value> share(nodes.begin() + t * 75, nodes.begin() + (t + 1) * 75);
      threads.emplace_back([share = std::move(share), t]() mutable {
        for (size_t i = 0; i < share.size(); ++i) ExpectNode(share[i], t * 75 + static_cast<int>(i));
        share.clear();
      });
    }
    nodes.clear();
    for (auto& th : threads) th.join();
  }
}

// Messages decoded at once on several threads, each released on a thread other than the
// one that decoded it: the storage freed by one is taken up by the next decodes.
TEST(BorSharingTest, ConcurrentDecodesAndReleases) {
  const Bytes bytes = BOR::Encode(Message());
  constexpr int kThreads = 4;
  std::vector<std::vector<Value>> made(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 6; ++round) {
        Value root = BOR::Decode(bytes);
        ExpectNode(root.AsMap()->Get("nodes").AsList()->at(static_cast<size_t>(round * 40 + t)), round * 40 + t);
        made[static_cast<size_t>(t)].push_back(std::move(root));
      }
    });
  }
  for (auto& th : threads) th.join();
  threads.clear();
  for (int t = 0; t < kThreads; ++t) {
    // Thread t releases what thread t + 1 decoded, while the others decode again.
    threads.emplace_back([&, t] {
      std::vector<Value> mine = std::move(made[static_cast<size_t>((t + 1) % kThreads)]);
      for (const Value& root : mine) ExpectNode(root.AsMap()->Get("nodes").AsList()->at(299), 299);
      mine.clear();
      Value again = BOR::Decode(bytes);
      ExpectNode(again.AsMap()->Get("nodes").AsList()->at(static_cast<size_t>(t)), t);
    });
  }
  for (auto& th : threads) th.join();
}

// Decoded trees held at once past the memory that decoders keep for each other (16 MiB),
// released and decoded again: every value reads back, and what comes from the kept memory
// and what comes from the heap each goes back where it came from.
TEST(BorSharingTest, LargeTreesHeldTogetherAndDecodedAgain) {
  std::vector<Value> items;
  for (int i = 0; i < 60000; ++i) items.push_back(Value::Map({"id", i, "name", "item " + std::to_string(i)}));
  const Bytes bytes = BOR::Encode(Value(std::make_shared<ValueList>(std::move(items))));
  auto expectAll = [](const Value& root) {
    const ListPtr& list = root.AsList();
    ASSERT_EQ(list->size(), 60000u);
    for (size_t i = 0; i < list->size(); i += 997) {
      EXPECT_EQ((*list)[i].AsMap()->Get("id").AsInt(), static_cast<int32_t>(i));
      EXPECT_EQ((*list)[i].AsMap()->Get("name").ToStdString(), "item " + std::to_string(i));
    }
  };
  for (int round = 0; round < 2; ++round) {
    std::vector<Value> held;
    for (int k = 0; k < 3; ++k) held.push_back(BOR::Decode(bytes));
    for (const Value& root : held) expectAll(root);
  }
}

TEST(BorSharingTest, ChangedTablesKeepWorkingAfterDecoding) {
  Value root = BOR::Decode(BOR::Encode(Message()));
  ValueMap& node = *root.AsMap()->Get("nodes").AsList()->at(3).AsMap();
  for (int k = 0; k < 40; ++k) node.Set(Value("extra key number " + std::to_string(k)), Value(k));
  EXPECT_TRUE(node.Remove("name"));
  EXPECT_EQ(node.size(), 43u);
  EXPECT_EQ(node.Get("extra key number 39").AsInt(), 39);
  root.AsMap()->Get("nodes").AsList()->push_back(Value(Long('y', 100)));
  EXPECT_EQ(root.AsMap()->Get("nodes").AsList()->back().AsString(), Long('y', 100));
}

TEST(BorSharingTest, StringsAroundTheInlineSizeReadBackAlike) {
  for (size_t n : {0u, 1u, 14u, 15u, 16u, 17u, 62u, 63u, 64u, 65u, 300u, 20000u}) {
    const std::string s = Long('q', n);
    // Twice, so that strings of ring length also come back through a reference.
    Value back = BOR::Decode(BOR::Encode(Value::List({s, s})));
    for (const Value& v : *back.AsList()) {
      ASSERT_TRUE(v.IsString()) << n;
      EXPECT_EQ(v.AsString(), s) << n;
      EXPECT_EQ(v, Value(s)) << n;
      EXPECT_EQ(v.Hash(), Value(s).Hash()) << n;
      Value copy = v;
      Value moved = std::move(copy);
      EXPECT_EQ(moved.AsString(), s) << n;
    }
  }
}

TEST(BorSharingTest, AFailedDecodeLeavesNothingBehind) {
  Bytes bytes = BOR::Encode(Message());
  bytes.resize(bytes.size() / 2);
  EXPECT_THROW(BOR::Decode(bytes), BorError);
  // Under the address sanitizer a lost or doubly freed block fails this test.
  Value again = BOR::Decode(BOR::Encode(Message()));
  ExpectNode(again.AsMap()->Get("nodes").AsList()->at(0), 0);
}

// Wide elements where the input runs out: the error offsets follow the element heads.
TEST(BorSharingTest, IntArrayTruncationsFailAtTheElementThatRunsOut) {
  const std::vector<int32_t> items{5, 300, -70000, 2'000'000'000, -1, 27, 28, 1 << 20};
  const Bytes bytes = BOR::Encode(Value::TypedArray(items));
  EXPECT_EQ(*BOR::Decode(bytes).AsIntArray(), items);
  // Element heads: after byte 0, the code and the one-byte count.
  std::vector<size_t> heads;
  size_t at = 3;
  for (size_t i = 0; i < items.size(); ++i) {
    heads.push_back(at);
    const uint8_t n = bytes[at] & 31;
    at += 1 + (n <= 27 ? 0 : n == 28 ? 1 : n == 29 ? 2 : n == 30 ? 4 : 8);
  }
  ASSERT_EQ(at, bytes.size());
  for (size_t len = 3; len < bytes.size(); ++len) {
    Bytes cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(len));
    // The count is checked first (a byte per element at least); then a cut inside an
    // element's argument fails after its head byte, and a missing head fails at the end.
    size_t last = 0;
    for (size_t h : heads)
      if (h < len) last = h;
    const uint8_t n = bytes[last] & 31;
    const size_t argument = n <= 27 ? 0 : n == 28 ? 1 : n == 29 ? 2 : n == 30 ? 4 : 8;
    size_t expected = len < last + 1 + argument ? last + 1 : len;
    if (len - 3 < items.size()) expected = 3;
    try {
      BOR::Decode(cut);
      ADD_FAILURE() << "length " << len << " decoded";
    } catch (const BorError& e) {
      EXPECT_EQ(e.offset(), expected) << "length " << len;
    }
  }
}

}  // namespace
