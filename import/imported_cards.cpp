/*
 * Reads and writes the card-to-item map as tab-separated text: a fixed header line, then one
 * newline-terminated line per card with the card id and element id in decimal and the texts hash
 * in hex. Parsing is all-or-nothing, so a single malformed or unterminated line makes the whole
 * result none.
 */
#include "import/imported_cards.h"

#include <charconv>

namespace mnemara {
namespace {

constexpr std::string_view header = "card\telement\ttexts";

// Reads one number from the front of `line` and consumes it together with its tab; `last` demands
// that the field be the final one, so a line with too few or too many fields fails.
template <typename Number>
bool parse_field(std::string_view& line, Number& out, int base, bool last) {
  const std::size_t tab = line.find('\t');
  if (last != (tab == std::string_view::npos)) return false;
  const std::string_view field = line.substr(0, tab);
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), out, base);
  if (error != std::errc{} || end != field.data() + field.size() || field.empty()) return false;
  line.remove_prefix(last ? line.size() : tab + 1);
  return true;
}

}  // namespace

std::optional<imported_cards> parse_imported_cards(std::string_view text) {
  if (!text.starts_with(header) || !text.substr(header.size()).starts_with('\n'))
    return std::nullopt;
  text.remove_prefix(header.size() + 1);
  imported_cards cards;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos) return std::nullopt;  // cut short
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    std::int64_t card = 0;
    item_identity identity;
    if (!parse_field(line, card, 10, false) || !parse_field(line, identity.element, 10, false) ||
        !parse_field(line, identity.texts, 16, true))
      return std::nullopt;
    // A repeated card id keeps the values from its later line.
    cards[card] = identity;
  }
  return cards;
}

std::string imported_cards_text(const imported_cards& cards) {
  std::string text(header);
  text += '\n';
  char hash[17];
  for (const auto& [card, identity] : cards) {
    // Hex without padding or a 0x prefix, the form parse_field reads back with base 16.
    std::to_chars_result written = std::to_chars(hash, hash + 16, identity.texts, 16);
    text += std::to_string(card) + '\t' + std::to_string(identity.element) + '\t' +
            std::string(hash, written.ptr) + '\n';
  }
  return text;
}

}  // namespace mnemara
