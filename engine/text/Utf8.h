#pragma once

#include <string>
#include <string_view>

namespace Engine::Utf8 {

// Decodes UTF-8; every malformed sequence becomes one U+FFFD, so a bad text
// still lays out and never reads past its end.
std::u32string Decode(std::string_view text);

std::string Encode(std::u32string_view text);

}  // namespace Engine::Utf8
