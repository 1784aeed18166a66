// JSON reader: any text reads as a tree or as null, never an exception; a tree writes back.
#include <string_view>

#include "foundation/formats/JSON.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  Value v = NuvoraWerk::Prefs::JSON::Decode(text);
  NuvoraWerk::Prefs::JSON::JsonEncode(v);
  NuvoraWerk::Prefs::JSON::JsonDecode(text);
  return 0;
}
