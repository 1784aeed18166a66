// Binary property-list decoder, whole-tree and lazy: malformed input raises DecodeError only.
#include "foundation/formats/BinaryPlist.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    Plist::Decode(data, size);
  } catch (const Plist::DecodeError&) {
  }
  // The lazy reader runs only on inputs above 32 bytes, even when the whole-tree decode has
  // thrown.
  if (size <= 32) return 0;
  try {
    Plist p(std::vector<uint8_t>(data, data + size));
    if (auto dict = p.GetDict(-1)) {
      for (const auto& kv : *dict) {
        // Every getter is asked of each value whatever its real type, so mismatched requests are
        // exercised too.
        p.GetString(kv.Value);
        p.GetInt(kv.Value);
        p.GetNumber(kv.Value);
        p.GetDate(kv.Value);
        p.GetData(kv.Value);
        p.GetArray(kv.Value);
      }
    }
  } catch (const Plist::DecodeError&) {
  }
  return 0;
}
