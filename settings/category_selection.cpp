/*
 * Converts the Categories dialog's one-byte-per-category choices to and from the settings record.
 * bits_field picks the optional bit set of a mode, while the new-items mode keeps a single index
 * in acs3 instead. Reading can write back into the settings, because an acs3 outside the
 * categories is reset.
 */
#include "settings/category_selection.h"

namespace mnemara {
namespace {

// Returns null only for new_items, which has no bit set; selection_to_bits checks for it and
// bits_to_selection handles that mode first.
std::optional<selection_bits>* bits_field(settings& s, selection_mode mode) {
  switch (mode) {
    case selection_mode::scheduled_reviews:
      return &s.acs1;
    case selection_mode::from_queue:
      return &s.acs2;
    case selection_mode::forced_reviews:
      return &s.acs4;
    case selection_mode::new_items:
      break;
  }
  return nullptr;
}

// A negative index is as far outside the categories as one past the end.
void select_new_items_category(settings& s, std::vector<std::uint8_t>& selection) {
  if (selection.empty()) return;
  // For example, acs3 = 5 with 3 categories becomes 0, and category 0 is selected.
  if (s.acs3 < 0 || static_cast<std::size_t>(s.acs3) >= selection.size()) s.acs3 = 0;
  selection[static_cast<std::size_t>(s.acs3)] = 1;
}

}  // namespace

void selection_to_bits(settings& s, selection_mode mode, std::span<const std::uint8_t> selection) {
  std::optional<selection_bits>* field = bits_field(s, mode);
  if (field == nullptr) return;
  // The byte count is rounded up: 9 categories take 2 bytes, and category 8 is bit 0 of byte 1.
  selection_bits bits((selection.size() + 7) / 8, 0);
  for (std::size_t j = 0; j < selection.size(); ++j) {
    if (selection[j] != 0) bits[j / 8] |= static_cast<std::uint8_t>(1u << (j % 8));
  }
  *field = std::move(bits);
}

std::vector<std::uint8_t> bits_to_selection(settings& s, selection_mode mode,
                                            std::size_t category_count) {
  std::vector<std::uint8_t> selection(category_count, 0);
  if (mode == selection_mode::new_items) {
    select_new_items_category(s, selection);
    return selection;
  }
  // Only modes with a field reach this line, so the pointer is not null.
  const std::optional<selection_bits>& bits = *bits_field(s, mode);
  // A mode whose bits were never stored selects nothing.
  if (!bits) return selection;
  // Bytes beyond what was stored leave their categories at 0, and stored bits beyond
  // category_count are ignored.
  for (std::size_t j = 0; j < category_count && j / 8 < bits->size(); ++j) {
    selection[j] = ((*bits)[j / 8] >> (j % 8)) & 1;
  }
  return selection;
}

}  // namespace mnemara
