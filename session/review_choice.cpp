#include "session/review_choice.h"

#include <vector>

#include "core/queue.h"
#include "core/scheduling.h"

namespace mnemara {
namespace {

// Subtree totals for forced reviews, own due counts for scheduled ones:
// the counts by which the one category of an unmixed review is chosen.
std::vector<std::uint32_t> counts_for(review_mode mode) {
  if (mode == review_mode::scheduled) return due_per_category();
  std::vector<std::uint32_t> totals = elements_per_category();
  totals.resize(totals.size() / 2);
  return totals;
}

// The lowest-numbered (or second-lowest) category of the filter with a
// count, as a selection; an empty selection when there is none.
category_selection one_category(review_mode mode, const category_selection* filter,
                                category_rank rank) {
  const std::vector<std::uint32_t> counts = counts_for(mode);
  int to_pass = rank == category_rank::second_lowest ? 1 : 0;
  for (std::size_t c = 0; c < counts.size(); ++c) {
    if (counts[c] < 1 || !in_categories(filter, static_cast<int>(c))) continue;
    if (to_pass-- == 0) return {static_cast<int>(c), -1};
  }
  return {-1};
}

}  // namespace

element* next_review_element(review_mode mode, const category_selection* filter,
                             const review_settings& settings, category_rank rank) {
  const bool ignore_due = mode == review_mode::forced;
  if (settings.mix_categories) return next_element(filter, ignore_due);
  const category_selection only = one_category(mode, filter, rank);
  return next_element(&only, ignore_due);
}

queue_entry* next_queue_entry(const category_selection* filter, const review_settings& settings) {
  return queue_pick(filter, settings.random_pick);
}

}  // namespace mnemara
