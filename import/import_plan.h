// Everything an import will add, gathered before anything is added, and
// added at once: the categories' room is checked and the media files are
// copied first, so a failure leaves the database as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "import/imported_cards.h"
#include "import/media_files.h"
#include "import/package_schedule.h"

namespace mnemara {

struct planned_item {
  std::vector<std::string> category;  // names from a root; empty: the import's default
  std::string question;
  std::string answer;
  std::optional<imported_schedule> schedule;  // none: to the queue
  std::uint32_t created = 0;                  // time value; 0: now
  std::optional<std::int64_t> card;           // the package's card it came from
};

struct import_counts {
  std::size_t queued = 0;
  std::size_t scheduled = 0;
  std::size_t media = 0;
  std::size_t updated = 0;      // items an earlier import placed, given a card's new texts
  std::size_t empty_cards = 0;  // cards passed over since nothing of the note shows on them
  std::size_t items() const { return queued + scheduled; }
};

enum class apply_failure { no_room, media_not_copied };

struct apply_result {
  import_counts counts;
  std::optional<apply_failure> failure;
  std::optional<media_copy_failure> media_failure;
};

// Adds the items not there yet (the same texts in the same category, as an
// element or queued, as many times as the items hold them) to the open
// database, each under `under`, items without a category in
// `default_category` when `under` is empty. An item from a card of `cards`
// updates the item that card became instead (item_batch::place), and
// `cards` learns where each card's item now is.
apply_result apply_plan(const std::vector<planned_item>& items, const media_placement& media,
                        const std::vector<std::string>& under, std::uint16_t default_category,
                        imported_cards& cards);

}  // namespace mnemara
