// imported.tsv in the data directory: which item each card of a package
// became, so that importing the package again updates those items instead
// of adding new ones. A first line names the columns; then one line per
// card: its id in the package, the element's id (0: queued when placed)
// and the hash of the texts it was given, in hex.
//   card	element	texts
//   1700000000123	1699990000	9f3a0c2e5d1b7a64
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "session/item_batch.h"

namespace mnemara {

using imported_cards = std::map<std::int64_t, item_identity>;

constexpr std::string_view imported_cards_file = "imported.tsv";

// None when the text is not such a map (a damaged file).
std::optional<imported_cards> parse_imported_cards(std::string_view text);
std::string imported_cards_text(const imported_cards& cards);

}  // namespace mnemara
