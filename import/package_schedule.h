// A studied card's schedule as our element record holds it. What maps:
//   tm_t_rpt = stm_t_rpt  our day of the local date the collection puts the
//                         card's due day on (a learning step's due time to
//                         its date, the collection's rollover hour kept);
//                         never before day 0 of our database, never past
//                         day 65,535
//   ivl       the card's interval in days (a learning step's: 0), at most 2,047
//   l_ivl     the interval before the last answer (revlog lastIvl), in days
//   rl_l_ivl  the days between the last two answers
//   rp        the answers given as scheduled reviews (revlog type 1), at most
//             127; without a review log, the card's reps
//   gr        the last answer: Again 1, Hard 3, Good 4, Easy 5 (the first
//             scheduler's learning steps had three buttons: Again 1, Good 4,
//             Easy 5); without one, 1 for a relearning card and 4 for any other
// What is lost: the ease factor, lapses, the learning steps left, flags,
// tags, the rest of the review log, and intervals past 2,047 days.
#pragma once

#include <cstdint>
#include <vector>

#include "import/collection_days.h"
#include "import/package_collection.h"
#include "session/item_batch.h"

namespace mnemara {

using imported_schedule = item_schedule;

// A card with a schedule to carry over: studied, and not suspended.
bool is_scheduled(const package_card& card);

// `reviews` are the card's, in time order; `days` put the collection's days
// on dates and dates on our days, `scheduler` is its version.
imported_schedule schedule_of(const package_card& card, const std::vector<package_review>& reviews,
                              const collection_days& days, int scheduler);

}  // namespace mnemara
