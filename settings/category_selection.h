// The category choices of the Categories dialog, kept in the settings record
// as bit sets (acs1, acs2, acs4) or as one index (acs3).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "settings/settings_record.h"

namespace mnemara {

// What the dialog chooses for; each mode has its own field.
enum class selection_mode {
  scheduled_reviews,  // acs1
  from_queue,         // acs2
  new_items,          // acs3, an index
  forced_reviews,     // acs4
};

// Stores a per-category selection (one byte per category, non-zero =
// selected) as the bit set of the mode: byte i holds categories 8i to 8i + 7,
// least significant bit first. The new-items mode stores nothing here.
void selection_to_bits(settings& s, selection_mode mode, std::span<const std::uint8_t> selection);

// The mode's choice as one byte (0 or 1) per category. Categories beyond the
// stored bits are not selected. In the new-items mode exactly the category
// acs3 is selected; an acs3 outside the categories is first set to 0.
std::vector<std::uint8_t> bits_to_selection(settings& s, selection_mode mode,
                                            std::size_t category_count);

}  // namespace mnemara
