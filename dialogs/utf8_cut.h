// Cutting a UTF-8 text to a limit counted in UTF-16 code units, as Qt
// counts a label, without splitting a character.
#pragma once

#include <cstddef>
#include <string_view>

namespace mnemara {

// The longest start of text that takes at most max_units UTF-16 code units
// (a character beyond U+FFFF takes two).
std::string_view utf8_prefix_of_utf16_units(std::string_view text, std::size_t max_units);

}  // namespace mnemara
