#pragma once
// The "country" property of analytics records: the device's country code (from the
// platform's country bridge) as an English country name.

#include <map>
#include <string>
#include <utility>
#include <vector>

class CountryName {
 public:
  // English short name -> upper-case ISO 3166-1 alpha-2 code, and the exact inverse.
  static const std::map<std::string, std::string>& nameToCode();
  static const std::map<std::string, std::string>& codeToName();

  // The name of the device's country; empty when the code is unknown, empty or not upper case.
  static std::string GetCountry();
  // The hook of platforms without a country helper.
  static std::string _getCountry();
};
