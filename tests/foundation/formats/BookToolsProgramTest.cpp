/*
 * Runs the built bookc and bookdump through the shell in a temporary directory and compares the
 * files they leave. SetUp writes a small JSON source there, the tests chain the programs over it,
 * and TearDown removes the directory. The tests are skipped where the programs have not been
 * built.
 */
#include "tests/foundation/formats/BookToolsFixture.h"

using namespace booktoolstest;

namespace {

// ---- the programs themselves ----

std::filesystem::path Tool(const char* name) {
  return std::filesystem::path(PB_BINARY_DIR) / "tools" / name;
}

// Gives the exit code, or -1 if the command did not exit normally. For a pipeline the shell
// reports the last program's code, so a failing bookdump shows only through bookc.
int RunShell(const std::string& command) {
  int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A file that cannot be opened reads as empty, so the tests check the exit codes before they
// compare contents.
std::vector<uint8_t> ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class BookToolsProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(Tool("bookc")) || !std::filesystem::exists(Tool("bookdump")))
      GTEST_SKIP() << "bookc and bookdump are not built in " << PB_BINARY_DIR;
    // mkdtemp fills in the name in place, so this must be a writable array.
    char tmpl[] = "/tmp/booktools-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    std::ofstream(dir_ / "src.json") << R"({"converter_version": 1, "title": "Pond",
      "up": {"$vec3": [0, 1, 0]}, "ids": {"$int[]": [3, 1, 2]}, "alpha": 0.5})";

  }

  // Also runs after a skipped SetUp, when dir_ is still empty and there is nothing to remove.
  void TearDown() override {
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }

  // Quotes a path for the shell so that spaces survive; the path itself must not contain a single
  // quote.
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
  // The dump of the compressed file must compile to the same plain bytes as the source did.
  ASSERT_EQ(RunShell(bookdump + " " + Q(dir_ / "a.datalzf") + " | " + bookc + " -o " + Q(dir_ / "c.data") + " -"), 0);
  EXPECT_EQ(ReadFile(dir_ / "a.data"), ReadFile(dir_ / "c.data"));
}

TEST_F(BookToolsProgramTest, BadInputFailsWithTheOffset) {
  std::string bookdump = Q(Tool("bookdump"));
  std::vector<uint8_t> good = BOR::Encode(Value::Map({"title", "Pond", "n", 300}));
  // One byte short, so the decoder runs out of input.
  std::ofstream(dir_ / "cut.data", std::ios::binary)
      .write(reinterpret_cast<const char*>(good.data()), static_cast<std::streamsize>(good.size() - 1));
  std::string err = (dir_ / "err.txt").string();
  EXPECT_EQ(RunShell(bookdump + " " + Q(dir_ / "cut.data") + " >/dev/null 2>'" + err + "'"), 1);
  std::ifstream in(err);
  std::string message((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(message.find("offset"), std::string::npos) << message;
  std::ofstream(dir_ / "bad.json") << "{\"a\": [1,,2]}";
  EXPECT_EQ(RunShell(Q(Tool("bookc")) + " -o " + Q(dir_ / "x.data") + " " + Q(dir_ / "bad.json") + " 2>/dev/null"), 1);
  // A failed compile must not leave an output file behind.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "x.data"));
}

}  // namespace
