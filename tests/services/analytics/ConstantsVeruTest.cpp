/*
 * Checks the lookup from event and parameter names to record columns, and the names built for A/B
 * test keys.
 */
#include "services/analytics/ConstantsVeru.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(ConstantsVeruTest, ColumnsOfEventParameters) {
  // Names match by case: under Current_Version, Min_version gives param_str_1 but min_version does
  // not.
  struct Case {
    const char* event;
    const char* param;
    const char* column;
  } cases[] = {
      {"Current_Version", "Min_version", "param_str_1"},
      {"Current_Version", "min_version", ""},
      {"Current_Version", "version", "param_str_0"},
      {"iad-banner", "value", "param_str_0"},
      {"iad-banner", "name", ""},
      {"book/rate", "book", ""},
      {"start_session", "session", "param_int_0"},
      {"app_install", "operatingSystem", "param_str_2"},
      {"Exception", "timestamp", "param_time_0"},
      {"tapon_arrow_button_outdoor", "targetGarage", "param_str_7"},
      {"rate_popup_with_gate", "try", "param_int_0"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ConstantsVeru::GetColumnsNameFromEventParams(c.event, c.param), c.column) << c.event << "/" << c.param;
}

TEST(ConstantsVeruTest, NoTwoParametersOfAnEventShareAColumn) {
  EXPECT_EQ(ConstantsVeru::eventParamsCollection().size(), 56u);
  for (const auto& [event, row] : ConstantsVeru::eventParamsCollection()) {
    std::set<std::string> columns;
    // insert reports false for a column already seen in this event, where two values would compete
    // for one record member. The set starts empty for each event, so events may reuse columns.
    for (const auto& [param, column] : row) EXPECT_TRUE(columns.insert(column).second) << event << " " << column;
  }
}

TEST(ConstantsVeruTest, ABTestKeys) {
  EXPECT_EQ(ConstantsVeru::GetPostfix(), "_android");
  EXPECT_EQ(ConstantsVeru::GetABTestName("x"), "ABTest_x_android");
  // The postfix comes twice, after the test's name and after _isInit.
  EXPECT_EQ(ConstantsVeru::ABTestIsInit("x"), "ABTest_x_android_isInit_android");
}

}  // namespace
