// Which item a review shows next, by mode, category filter and the user's
// settings: thin choices over next_element and queue_pick.
#pragma once

#include "core/category_tree.h"
#include "core/records.h"

namespace mnemara {

enum class review_mode { scheduled, forced, from_queue };

// The settings values the review reads; the front end passes them in.
struct review_settings {
  bool mix_categories = true;     // mixreviewsfromdifcats
  bool random_pick = false;       // randompick
  bool skip_for_session = false;  // skipmode 1: a skipped item stays out until the review ends
};

// Which category an unmixed review draws from: the lowest-numbered one with
// elements to show, or the one after it (a skip's way past an element that
// keeps coming back).
enum class category_rank { lowest, second_lowest };

// Scheduled: a due element; forced: any element. In the filter (null: every
// category); with mix_categories off only in the lowest-numbered (or the
// second-lowest) category of the filter that has due elements (forced: any
// elements). None when there is nothing to show.
element* next_review_element(review_mode mode, const category_selection* filter,
                             const review_settings& settings,
                             category_rank rank = category_rank::lowest);

// The next queue entry in the filter, the first or a random one.
queue_entry* next_queue_entry(const category_selection* filter, const review_settings& settings);

}  // namespace mnemara
