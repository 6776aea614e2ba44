// The category tables of a merge: categories are matched by their path (the
// names from a root down), not by index, since two machines number the
// categories they add alike. The merged table is the current version's,
// then the device's categories it lacks. A rename on one side is taken
// when the same index keeps its parent and neither table holds the other
// name there. A category one side deleted goes when nothing needs it.
// Parents that leave the table or loop (bytes from a device) are cut: such
// a category becomes a root.
#pragma once

#include <cstdint>
#include <vector>

#include "server/learning_database.h"

namespace mnemara::server {

// A base category no side holds any more.
inline constexpr std::uint32_t no_merged_category = 0xFFFFFFFE;

struct category_merge {
  std::vector<stored_category> merged;
  // Index in each table -> index in `merged`; the current table maps onto
  // itself, the base's may hold no_merged_category.
  std::vector<std::uint32_t> from_base;
  std::vector<std::uint32_t> from_device;
  std::vector<std::uint32_t> from_current;
  // By merged index: the base and one side hold it, the other side dropped
  // it. It goes unless an item or a category kept needs it
  // (drop_deleted_categories).
  std::vector<bool> deleted_on_one_side;
};

category_merge merge_categories(const std::vector<stored_category>& base,
                                const std::vector<stored_category>& device,
                                const std::vector<stored_category>& current);

// Leaves out the categories one side deleted that no element, queue entry
// or other category of `db` needs, and renumbers the rest in db's items.
// db.categories is merge.merged.
void drop_deleted_categories(const category_merge& merge, learning_database& db);

}  // namespace mnemara::server
