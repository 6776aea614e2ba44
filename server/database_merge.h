// The three-way merge of a device's database with the current version,
// both changed since the version they share, so that neither machine's
// work is lost:
//   - elements by id: a part (question, answer, category, schedule, links)
//     changed on one side only comes from that side; changed on both, from
//     the side whose last review is later (stm_t_rpt, then rp, then the day
//     of the last review); so a text edit on one side and a review on the
//     other keep both;
//   - elements new on either side are kept; a device's element whose id the
//     current version gives another item gets the next id free in all three;
//     the same queue entry learnt on both sides stays one element;
//   - deleted on one side and unchanged on the other: deleted; changed on
//     the other: kept;
//   - queue entries (by category path and texts, each copy counted): what
//     either side added or removed since the base, less those learnt as
//     elements on either side;
//   - categories by path, a rename on one side kept, one that a side
//     deleted gone unless an item kept needs it (category_merge.h);
//   - user cases: each case as often as the side holding it more often;
//     weights from the side with more user cases (the current on a tie).
// Order: the current version's elements and queue, then the device's new
// ones.
#pragma once

#include <cstddef>

#include "server/learning_database.h"

namespace mnemara::server {

// Items (elements and queue entries) where the merge differs from each
// side: what the other side brought to it.
struct merge_counts {
  std::size_t updated_on_device = 0;   // differ from the device's database
  std::size_t updated_on_current = 0;  // differ from the current version
  friend bool operator==(const merge_counts&, const merge_counts&) = default;
};

// Why a merge was not built: the result would break the server's limits.
enum class merge_refusal { none, too_many_elements, too_many_queue_entries, too_many_categories };

struct merge_result {
  merge_refusal refusal = merge_refusal::none;
  learning_database merged;  // when refusal is none
  merge_counts counts;
};

// time_of_start is the current version's, last_modified the later of the
// two sides'. User cases beyond the server's cap are left out, the
// device's first.
merge_result merge_databases(const learning_database& base, const learning_database& device,
                             const learning_database& current);

const char* describe(merge_refusal refusal);

}  // namespace mnemara::server
