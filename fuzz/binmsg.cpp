// BinMsg decoder: malformed input raises DecodeError only; whatever decodes re-encodes and
// decodes again to the same tree.
#include <cstdlib>

#include "fuzz/SameTree.h"
#include "foundation/formats/BinMsg.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Value v;
  try {
    v = BinMsg::Decode(data, size);
  } catch (const BinMsg::DecodeError&) {
    return 0;
  }
  if (v.IsNull()) return 0;
  Value again = BinMsg::Decode(BinMsg::Encode(v));
  if (!fuzz::SameTree(v, again)) std::abort();
  return 0;
}
