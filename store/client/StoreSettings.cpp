/*
 * Holds the store's address, name and access key for the whole process; the key starts as the
 * build's value and can be replaced at run time.
 */
#include "store/client/StoreSettings.h"

#include <cctype>

#ifndef PB_STORE_ACCESS_KEY
#define PB_STORE_ACCESS_KEY ""
#endif

namespace VodoZadud {

std::string StoreSettings::Url;
std::string StoreSettings::STORE_NAME = StoreSettings::kDefaultStoreName;

namespace {
std::string& Key() {
  static std::string key = PB_STORE_ACCESS_KEY;
  return key;
}
}  // namespace

const std::string& StoreSettings::AccessKey() { return Key(); }
void StoreSettings::SetAccessKey(std::string key) { Key() = std::move(key); }
std::string StoreSettings::BuiltInAccessKey() { return PB_STORE_ACCESS_KEY; }

bool StoreSettings::IsValidStoreName(const std::string& name) {
  if (name.size() != 9 || name[2] != '-') return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (i == 2) continue;
    // The cast is needed because the character tests are undefined for negative values, which a
    // plain char can hold.
    const auto c = static_cast<unsigned char>(name[i]);
    if (i < 2 ? !std::isdigit(c) : !std::isalnum(c)) return false;
  }
  return true;
}

}  // namespace VodoZadud
