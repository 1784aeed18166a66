// A book index as it is read: a raw LZF stream, decompressed under an output cap, then BOR.
#include "foundation/formats/BOR.h"
#include "foundation/formats/Lzf.h"

namespace {
constexpr size_t kOutputCap = size_t{16} << 20;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    std::vector<uint8_t> raw = Lzf::Decompress(data, size, kOutputCap);
    if (raw.size() > kOutputCap) __builtin_trap();
    BOR::Decode(raw);
  } catch (const LzfError&) {
  } catch (const BorError&) {
  }
  return 0;
}
