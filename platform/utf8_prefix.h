// Cutting UTF-8 text to a byte limit without splitting a character.
#pragma once

#include <cstddef>
#include <string_view>

namespace mnemara::platform {

// The longest prefix of at most max_bytes that does not end inside a
// character.
constexpr std::string_view utf8_prefix(std::string_view text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) return text;
  while (max_bytes > 0 && (static_cast<unsigned char>(text[max_bytes]) & 0xC0) == 0x80) --max_bytes;
  return text.substr(0, max_bytes);
}

}  // namespace mnemara::platform
