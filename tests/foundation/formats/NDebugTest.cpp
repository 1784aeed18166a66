/*
 * Checks that the logger stays silent and does no formatting work while debugMode is off, and what
 * it writes once the flag is on. The flag is static and shared by all tests, so the fixture clears
 * it after each one. A LogCapture is set up before the calls whose lines it is to collect.
 */
#include "foundation/formats/NDebug.h"

#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>

#include "engine/core/LogCapture.h"

namespace {

// Counts how often its text form is taken.
struct Costly {
  // Points to a counter owned by the test, so copies of the struct still count in one place.
  int* formatted;
};
std::ostream& operator<<(std::ostream& os, const Costly& c) {
  ++*c.formatted;
  return os << "costly";
}

class NDebugTest : public ::testing::Test {
 protected:
  void TearDown() override { NDebug::debugMode = false; }
};

TEST_F(NDebugTest, OffByDefaultWritesNothingAndFormatsNothing) {
  ASSERT_FALSE(NDebug::debugMode);
  Engine::LogCapture cap;
  int formatted = 0, called = 0;
  // A callable argument is run only when the line is really written, which lets callers defer
  // costly text.
  auto lazy = [&] {
    ++called;
    return std::string("lazy");
  };
  NDebug::Log(Costly{&formatted}, lazy, 1, "a");
  NDebug::LogWarning(Costly{&formatted}, lazy);
  NDebug::LogError(Costly{&formatted}, lazy);
  NDebug::LogException(std::runtime_error("boom"));
  NDebug::LogAssertion(Costly{&formatted}, lazy);
  EXPECT_EQ(formatted, 0);
  EXPECT_EQ(called, 0);
  EXPECT_TRUE(cap.lines().empty());
}

TEST_F(NDebugTest, OnJoinsNonNullArgumentsWithLineBreaks) {
  NDebug::debugMode = true;
  Engine::LogCapture cap;
  NDebug::Log(1, nullptr, "a");
  NDebug::LogWarning(Value(), std::string("w"), Value(2.5f), true);
  NDebug::LogError([] { return 7; });
  auto lines = cap.lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].level, Engine::LogLevel::Info);
  // Null arguments are skipped, and each remaining one is followed by a line break, including the
  // last.
  EXPECT_EQ(lines[0].text, "1\na\n");
  EXPECT_EQ(lines[1].level, Engine::LogLevel::Warning);
  EXPECT_EQ(lines[1].text, "w\n2.5\nTrue\n");
  EXPECT_EQ(lines[2].level, Engine::LogLevel::Error);
  EXPECT_EQ(lines[2].text, "7\n");
}

TEST_F(NDebugTest, OnAllNullGivesEmptyText) {
  NDebug::debugMode = true;
  Engine::LogCapture cap;
  NDebug::Log(nullptr, Value(), static_cast<const char*>(nullptr));
  auto lines = cap.lines();
  // With nothing left to join, a line is still logged, but with empty text.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].text, "");
}

TEST_F(NDebugTest, ExceptionsAndAssertions) {
  NDebug::debugMode = true;
  Engine::LogCapture cap;
  NDebug::LogException(std::runtime_error("boom"));
  int formatted = 0;
  NDebug::LogAssertion(Costly{&formatted});
  NDebug::LogAssertion("format {0}", 1);
  // LogAssertion writes and formats nothing even with debugMode on, so the exception is the only
  // line below.
  EXPECT_EQ(formatted, 0);
  auto lines = cap.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, Engine::LogLevel::Exception);
  EXPECT_NE(lines[0].text.find("boom"), std::string::npos);
}

}  // namespace
