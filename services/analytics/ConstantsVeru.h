#pragma once
// The analytics server keeps every event in one wide row with generic columns; this table
// says, per event name, which column each named parameter goes to.

#include <map>
#include <string>

class ConstantsVeru {
 public:
  // Event name -> (parameter name -> column name).
  static const std::map<std::string, std::map<std::string, std::string>>& eventParamsCollection();

  // The column of the parameter in the event's row; for "iad-" events only "value", which
  // goes to "param_str_0". Empty when there is none. Exact, case-sensitive names.
  static std::string GetColumnsNameFromEventParams(const std::string& eventName,
                                                   const std::string& eventParam);

  static std::string GetPostfix() { return "_android"; }
  static std::string GetABTestName(const std::string& prop) { return "ABTest_" + prop + GetPostfix(); }
  static std::string ABTestIsInit(const std::string& prop) {
    return GetABTestName(prop) + "_isInit" + GetPostfix();
  }
};
