// The tagged-JSON text of bookc and bookdump, and the two programs end to end.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

#include "foundation/formats/BOR.h"
#include "foundation/formats/Lzf.h"
#include "tools/bookc/TaggedJson.h"

namespace {

using bookc::FromTaggedJson;
using bookc::TaggedJsonError;
using bookc::ToTaggedJson;

struct TagCase {
  const char* text;
  Value expected;
};

TEST(BookToolsTest, TagsGiveTheirKinds) {
  auto strings = std::make_shared<ValueArray>(ValueElementType(ValueKind::String),
                                              std::vector<Value>{"a", "b"});
  std::vector<TagCase> cases = {
      {"5", Value(5)},
      {"-5", Value(-5)},
      {"1.5", Value(1.5f)},
      {"1e3", Value(1000.0f)},
      {"0.1", Value(0.1f)},
      {"{\"$double\": 0.1}", Value(0.1)},
      {"{\"$float\": 2}", Value(2.0f)},
      {"{\"$float\": \"NaN\"}", Value(std::numeric_limits<float>::quiet_NaN())},
      {"{\"$long\": 5000000000}", Value(int64_t{5000000000})},
      {"{\"$ulong\": 18446744073709551615}", Value(UINT64_MAX)},
      {"{\"$uint\": 4000000000}", Value(uint32_t{4000000000u})},
      {"{\"$short\": -2}", Value(int16_t{-2})},
      {"{\"$ushort\": 2}", Value(uint16_t{2})},
      {"{\"$sbyte\": -1}", Value(int8_t{-1})},
      {"{\"$byte\": 255}", Value(uint8_t{255})},
      {"{\"$char\": \"x\"}", Value::Char(u'x')},
      {"{\"$int\": 7}", Value(7)},
      {"{\"$vec2\": [1, 2]}", Value(Engine::Vector2(1, 2))},
      {"{\"$vec3\": [0, 1, 0]}", Value(Engine::Vector3(0, 1, 0))},
      {"{\"$vec4\": [1, 2, 3, 4]}", Value(Engine::Vector4(1, 2, 3, 4))},
      {"{\"$rect\": [1, 2, 3, 4]}", Value(Engine::Rect(1, 2, 3, 4))},
      {"{\"$bounds\": [0, 0, 0, 2, 4, 6]}",
       Value(Engine::Bounds(Engine::Vector3(0, 0, 0), Engine::Vector3(2, 4, 6)))},
      {"{\"$colorf\": [1, 0.5, 0, 1]}", Value(Engine::Color(1, 0.5f, 0, 1))},
      {"{\"$color\": [255, 255, 255, 255]}", Value(Engine::Color32(255, 255, 255, 255))},
      {"{\"$date\": \"2024-05-01T10:00:00Z\"}", Value(DateTime::FromParts(2024, 5, 1, 10, 0, 0))},
      {"{\"$date\": \"2024-05-01T12:00:00.25+02:00\"}",
       Value(DateTime::FromParts(2024, 5, 1, 10, 0, 0, DateTimeKind::Utc, 2'500'000))},
      {"{\"$int[]\": [1, -2]}", Value::TypedArray<int32_t>({1, -2})},
      {"{\"$byte[]\": [0, 255]}", Value::TypedArray<uint8_t>({0, 255})},
      {"{\"$bool[]\": [true, false]}", Value::TypedArray<bool>({true, false})},
      {"{\"$float[]\": [0.5, 1]}", Value::TypedArray<float>({0.5f, 1.0f})},
      {"{\"$vec3[]\": [[1, 2, 3]]}", Value::TypedArray<Engine::Vector3>({{1, 2, 3}})},
      {"{\"$color[]\": [[1, 2, 3, 4]]}", Value::TypedArray<Engine::Color32>({{1, 2, 3, 4}})},
      {"{\"$map\": [[1, \"one\"]]}", Value::Map({1, "one"})},
      {"{\"$map\": [[\"$vec3\", 1]]}", Value::Map({"$vec3", 1})},
      {"{\"$stack\": [1, 2]}", Value::Stack(std::make_shared<ValueList>(ValueList{1, 2}))},
      {"{\"$array\": {\"type\": \"string\", \"lengths\": [2], \"items\": [\"a\", \"b\"]}}", Value(strings)},
      {"{\"$utf16\": [97, 55296]}", Value(Utf16::ToUtf8(std::u16string(u"a\xD800")))},
      {"{\"a\": [1, null, true]}", Value::Map({"a", Value::List({1, Value(), true})})},
  };
  for (const auto& c : cases) {
    Value v = FromTaggedJson(c.text);
    EXPECT_TRUE(Value::DeepEquals(v, c.expected)) << c.text << " -> " << v.ToString();
  }
}

TEST(BookToolsTest, EveryKindPrintsAndReadsBack) {
  auto rec = std::make_shared<ValueRecord>();
  rec->module = "Mod";
  rec->typeName = "Name";
  rec->fields = {{"f", 1}};
  auto grid = std::make_shared<ValueArray>();
  grid->elementType = ValueElementType::ArrayOf(ValueKind::Int, 1);
  grid->lengths = {1, 2};
  grid->items = {Value::TypedArray<int32_t>({1}), Value()};
  Engine::Quaternion q;
  q.x = 0.25f;
  Value v = Value::Map({
      "null", Value(), "b", true, "i", -3, "f", 0.1f, "fnan", std::nanf(""), "d", 1e300,
      "dinf", -std::numeric_limits<double>::infinity(), "l", INT64_MIN, "ul", UINT64_MAX,
      "u", uint32_t{7}, "s", int16_t{-7}, "us", uint16_t{7}, "sb", int8_t{-7}, "by", uint8_t{7},
      "c", Value::Char(u'\xE9'), "str", "tab\there \"quoted\" \xC3\xA9",
      "lone", Utf16::ToUtf8(std::u16string(u"\xDC00")), "date",
      DateTime::FromParts(2000, 2, 3, 4, 5, 6, DateTimeKind::Utc, 1), "v2", Engine::Vector2(1, 2),
      "v3", Engine::Vector3(1, 2, 3), "v4", Engine::Vector4(1, 2, 3, 4), "q", q, "r",
      Engine::Rect(1, 2, 3, 4), "bo", Engine::Bounds(Engine::Vector3(1, 1, 1), Engine::Vector3(2, 2, 2)),
      "cf", Engine::Color(0.1f, 0.2f, 0.3f, 0.4f), "c32", Engine::Color32(1, 2, 3, 4),
      "bytes", Value::TypedArray<uint8_t>({1, 2}), "bools", Value::TypedArray<bool>({true}),
      "ints", Value::TypedArray<int32_t>({INT32_MIN}), "floats", Value::TypedArray<float>({1e-30f}),
      "v2s", Value::TypedArray<Engine::Vector2>({{1, 2}}), "v3s", Value::TypedArray<Engine::Vector3>({{1, 2, 3}}),
      "v4s", Value::TypedArray<Engine::Vector4>({{1, 2, 3, 4}}),
      "cfs", Value::TypedArray<Engine::Color>({{1, 0, 0, 1}}),
      "c32s", Value::TypedArray<Engine::Color32>({{9, 8, 7, 6}}), "grid", Value(grid),
      "list", Value::List({Value::NewList(), Value::NewMap()}), "queue",
      Value::Queue(std::make_shared<ValueList>(ValueList{"x"})), "rec", Value(rec),
      Value(5), "int key", "$lonely", Value::Map({"$tagLike", 1}),
  });
  std::string text = ToTaggedJson(v);
  Value back = FromTaggedJson(text);
  EXPECT_TRUE(Value::DeepEquals(back, v)) << text;
}

TEST(BookToolsTest, SourceToBorToTextToBorIsByteIdentical) {
  const char* source = R"({
    "converter_version": 2,
    "files": ["a.png", "b.ogg"],
    "project": {"scenes": [{"id": "s1", "type": "page", "pos": {"$vec3": [0, 1.5, -2]},
                            "colour": {"$color": [10, 20, 30, 255]},
                            "path": {"$vec3[]": [[0, 0, 0], [1, 1, 1]]},
                            "indices": {"$int[]": [0, 1, 2, 2, 3, 0]},
                            "created": {"$date": "2024-05-01T10:00:00Z"},
                            "speed": 0.3, "precise": {"$double": 0.1}}]}
  })";
  std::vector<uint8_t> first = BOR::Encode(FromTaggedJson(source));
  std::string dumped = ToTaggedJson(BOR::Decode(first));
  std::vector<uint8_t> second = BOR::Encode(FromTaggedJson(dumped));
  EXPECT_EQ(first, second) << dumped;
}

TEST(BookToolsTest, ErrorsNameTheirPlace) {
  try {
    FromTaggedJson("{\"a\": [1,,2]}");
    ADD_FAILURE() << "accepted bad syntax";
  } catch (const TaggedJsonError& e) {
    EXPECT_NE(std::string(e.what()).find("byte 9"), std::string::npos) << e.what();
  }
  struct Bad {
    const char* text;
    const char* where;
  };
  std::vector<Bad> bad = {
      {"{\"a\": {\"$vec3\": [1, 2]}}", "/a/$vec3"},
      {"{\"a\": 5000000000}", "/a"},
      {"{\"a\": {\"$nope\": 1}}", "/a/$nope"},
      {"{\"a\": {\"$color\": [1, 2, 3, 256]}}", "/a/$color/3"},
      {"{\"a\": {\"$date\": \"2024-02-30T00:00:00Z\"}}", "/a/$date"},
      {"{\"a\": {\"$map\": [[null, 1]]}}", "/a/$map/0/0"},
      {"[{\"$int[]\": [1, \"x\"]}]", "/0/$int[]/1"},
      {"{\"k\": 1, \"k\": 2}", ""},
  };
  for (const auto& b : bad) {
    try {
      FromTaggedJson(b.text);
      ADD_FAILURE() << "accepted " << b.text;
    } catch (const TaggedJsonError& e) {
      EXPECT_NE(std::string(e.what()).find(b.where), std::string::npos) << e.what();
    }
  }
  std::string deep(100000, '[');
  EXPECT_THROW(FromTaggedJson(deep), TaggedJsonError);
}

// ---- the programs themselves ----

std::filesystem::path Tool(const char* name) {
  return std::filesystem::path(PB_BINARY_DIR) / "tools" / name;
}

int RunShell(const std::string& command) {
  int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<uint8_t> ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class BookToolsProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(Tool("bookc")) || !std::filesystem::exists(Tool("bookdump")))
      GTEST_SKIP() << "bookc and bookdump are not built in " << PB_BINARY_DIR;
    char tmpl[] = "/tmp/booktools-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    std::ofstream(dir_ / "src.json") << R"({"converter_version": 1, "title": "Pond",
      "up": {"$vec3": [0, 1, 0]}, "ids": {"$int[]": [3, 1, 2]}, "alpha": 0.5})";
  }
  void TearDown() override {
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }
  std::string Q(const std::filesystem::path& p) { return "'" + p.string() + "'"; }
  std::filesystem::path dir_;
};

TEST_F(BookToolsProgramTest, DumpThenCompileGivesTheSameBytes) {
  std::string bookc = Q(Tool("bookc")), bookdump = Q(Tool("bookdump"));
  ASSERT_EQ(RunShell(bookc + " -o " + Q(dir_ / "a.data") + " " + Q(dir_ / "src.json")), 0);
  ASSERT_EQ(RunShell(bookdump + " " + Q(dir_ / "a.data") + " | " + bookc + " -o " + Q(dir_ / "b.data") + " -"), 0);
  EXPECT_EQ(ReadFile(dir_ / "a.data"), ReadFile(dir_ / "b.data"));
  ASSERT_EQ(RunShell(bookc + " --lzf -o " + Q(dir_ / "a.datalzf") + " " + Q(dir_ / "src.json")), 0);
  EXPECT_EQ(Lzf::Decompress(ReadFile(dir_ / "a.datalzf")), ReadFile(dir_ / "a.data"));
  ASSERT_EQ(RunShell(bookdump + " " + Q(dir_ / "a.datalzf") + " | " + bookc + " -o " + Q(dir_ / "c.data") + " -"), 0);
  EXPECT_EQ(ReadFile(dir_ / "a.data"), ReadFile(dir_ / "c.data"));
}

TEST_F(BookToolsProgramTest, BadInputFailsWithTheOffset) {
  std::string bookdump = Q(Tool("bookdump"));
  std::vector<uint8_t> good = BOR::Encode(Value::Map({"title", "Pond", "n", 300}));
  std::ofstream(dir_ / "cut.data", std::ios::binary)
      .write(reinterpret_cast<const char*>(good.data()), static_cast<std::streamsize>(good.size() - 1));
  std::string err = (dir_ / "err.txt").string();
  EXPECT_EQ(RunShell(bookdump + " " + Q(dir_ / "cut.data") + " >/dev/null 2>'" + err + "'"), 1);
  std::ifstream in(err);
  std::string message((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(message.find("offset"), std::string::npos) << message;
  std::ofstream(dir_ / "bad.json") << "{\"a\": [1,,2]}";
  EXPECT_EQ(RunShell(Q(Tool("bookc")) + " -o " + Q(dir_ / "x.data") + " " + Q(dir_ / "bad.json") + " 2>/dev/null"), 1);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "x.data"));
}

}  // namespace
