// Cutting UTF-8 texts to the limits of a field without splitting a character.
#pragma once

#include <cstddef>
#include <string_view>

namespace mnemara {

// The longest start of text that has at most max_bytes bytes.
std::string_view utf8_prefix_of_bytes(std::string_view text, std::size_t max_bytes);

// The longest start of text that takes at most max_units UTF-16 code units
// (a character beyond U+FFFF takes two).
std::string_view utf8_prefix_of_utf16_units(std::string_view text, std::size_t max_units);

}  // namespace mnemara
