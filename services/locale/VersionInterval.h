#pragma once
// A closed interval of dotted version texts, tested component by component.

#include <string>

namespace VodoZadud {

class VersionInterval {
 public:
  std::string Start;
  std::string End;

  VersionInterval() = default;
  VersionInterval(std::string start, std::string end) : Start(std::move(start)), End(std::move(end)) {}

  // Whether each of the first `depth` components of version lies between those of Start and
  // End. All three texts need at least depth numeric components: std::invalid_argument else.
  bool Contains(const std::string& version, int depth) const;
};

}  // namespace VodoZadud
