#include "dialogs/utf8_cut.h"

namespace mnemara {
namespace {

bool continues_character(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// Four-byte sequences are the characters beyond U+FFFF, a surrogate pair.
std::size_t utf16_units_of_lead(char byte) {
  return static_cast<unsigned char>(byte) >= 0xF0 ? 2 : 1;
}

}  // namespace

std::string_view utf8_prefix_of_utf16_units(std::string_view text, std::size_t max_units) {
  std::size_t units = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (continues_character(text[i])) continue;
    units += utf16_units_of_lead(text[i]);
    if (units > max_units) return text.substr(0, i);
  }
  return text;
}

}  // namespace mnemara
