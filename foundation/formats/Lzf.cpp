/*
 * Compresses and expands raw LZF streams in memory through liblzf, whose lengths are unsigned int,
 * so sizes are checked before they are narrowed. A raw stream does not record its expanded size,
 * so Decompress retries with larger buffers up to a limit. Failures surface as LzfError.
 */
#include "foundation/formats/Lzf.h"

#include <algorithm>
#include <cerrno>
#include <limits>

#include <lzf.h>

namespace {
constexpr size_t kMaxChunk = std::numeric_limits<unsigned int>::max();
}

std::vector<uint8_t> Lzf::Compress(const uint8_t* data, size_t size) {
  if (size == 0) return {};
  // Half the range leaves room for the enlarged output buffer, whose size is narrowed as well.
  if (size > kMaxChunk / 2) throw LzfError(LzfError::Reason::TooLarge, "LZF: input too large");
  // Incompressible data grows by one control byte per 32 literals.
  std::vector<uint8_t> out(size + size / 16 + 64);
  unsigned int n = lzf_compress(data, static_cast<unsigned int>(size), out.data(),
                                static_cast<unsigned int>(out.size()));
  if (n == 0) throw LzfError(LzfError::Reason::TooLarge, "LZF: compression did not fit");
  out.resize(n);
  return out;
}

std::vector<uint8_t> Lzf::Decompress(const uint8_t* data, size_t size, size_t maxOutput) {
  if (size == 0) return {};
  if (size > kMaxChunk) throw LzfError(LzfError::Reason::TooLarge, "LZF: input too large");
  maxOutput = std::min(maxOutput, kMaxChunk);
  // Dividing the limit avoids overflow in size * 4.
  size_t cap = size > maxOutput / 4 ? maxOutput : size * 4;
  if (cap < 64 && maxOutput >= 64) cap = 64;
  std::vector<uint8_t> out;
  while (true) {
    out.resize(cap);
    errno = 0;
    unsigned int n = lzf_decompress(data, static_cast<unsigned int>(size), out.data(),
                                    static_cast<unsigned int>(cap));
    if (n > 0) {
      out.resize(n);
      out.shrink_to_fit();
      return out;
    }
    // E2BIG means the buffer was too small; the next attempt restarts from the first byte.
    if (errno != E2BIG) throw LzfError(LzfError::Reason::Corrupt, "LZF: malformed stream");
    if (cap >= maxOutput)
      throw LzfError(LzfError::Reason::TooLarge,
                     "LZF: output larger than " + std::to_string(maxOutput) + " bytes");
    cap = cap > maxOutput / 2 ? maxOutput : cap * 2;
  }
}
