// CBOR decoder: malformed input raises DecodeError only; whatever decodes can be encoded.
#include "foundation/formats/Cbor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Value v;
  try {
    v = CBOR::Decode(data, size);
  } catch (const CBOR::DecodeError&) {
    return 0;
  }
  CBOR::Encode(v, true);
  CBOR::Encode(v, false);
  return 0;
}
