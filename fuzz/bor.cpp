// BOR decoder: malformed input raises BorError only; whatever decodes re-encodes and decodes
// again to the same tree.
#include <cstdlib>

#include "fuzz/SameTree.h"
#include "foundation/formats/BOR.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Value v;
  try {
    v = BOR::Decode(data, size);
  } catch (const BorError&) {
    return 0;
  }
  if (v.IsNull()) return 0;
  Value again = BOR::Decode(BOR::Encode(v));
  if (!fuzz::SameTree(v, again)) std::abort();
  return 0;
}
