#pragma once
// Raw LZF streams (no header, no length field) through liblzf, as book indexes
// and ".borlzf" data files use them.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

class LzfError : public std::runtime_error {
 public:
  enum class Reason { Corrupt, TooLarge };
  LzfError(Reason reason, const std::string& message)
      : std::runtime_error(message), reason_(reason) {}
  Reason reason() const noexcept { return reason_; }

 private:
  Reason reason_;
};

class Lzf {
 public:
  // Decompressed output is refused beyond this unless the caller gives another cap.
  static constexpr size_t kDefaultMaxOutput = size_t{512} << 20;

  static std::vector<uint8_t> Compress(const uint8_t* data, size_t size);
  static std::vector<uint8_t> Compress(const std::vector<uint8_t>& data) {
    return Compress(data.data(), data.size());
  }

  // The output buffer starts at four times the input and doubles until the
  // stream fits. Throws LzfError: Corrupt for a malformed stream (one that
  // refers back before its start or ends inside a run), TooLarge when the
  // output would pass maxOutput. Empty input gives empty output.
  static std::vector<uint8_t> Decompress(const uint8_t* data, size_t size,
                                         size_t maxOutput = kDefaultMaxOutput);
  static std::vector<uint8_t> Decompress(const std::vector<uint8_t>& data,
                                         size_t maxOutput = kDefaultMaxOutput) {
    return Decompress(data.data(), data.size(), maxOutput);
  }
};
