// What the rest of the program sees of the prediction engine: the next
// interval of an element after a grade, the training feedback from each
// grade, the spreading of reviews over nearby days and the thinning of an
// overloaded day.
#pragma once

#include <cstdint>
#include <optional>

#include "core/records.h"

namespace mnemara {

// Starts the engine (first call) or reloads its cases and weights.
void lu_nn_init();
// Saves the weights when save is non-zero; frees cases and network.
void shutdown_ann(int save);
bool ann_initialised();

// The network's interval in days (0-2,047) for the question: the interval
// that had been scheduled, the days that really passed, the repetitions,
// the grade.
std::uint16_t ann_interval(std::uint16_t scheduled, std::uint16_t real, std::uint16_t repetitions,
                           std::uint16_t grade);

// x made consistent with the answers for the neighbouring grades and with
// the days that really passed.
std::uint16_t adjust_interval(std::uint16_t scheduled, std::uint16_t real,
                              std::uint16_t repetitions, std::uint16_t grade, std::uint16_t x);

// The correction of adjust_interval, given the network's answers for the
// grades above (up) and below (down).
std::uint16_t adjust_between(std::uint16_t grade, std::uint16_t real, std::uint16_t x,
                             std::uint16_t up, std::uint16_t down);

// A day offset in lo..hi from today, lightly loaded days preferred.
std::uint16_t pick_day(std::uint16_t lo, std::uint16_t hi);

// The interval to schedule, 0-2,047.
std::uint16_t next_interval(std::uint16_t scheduled, std::uint16_t real, std::uint16_t repetitions,
                            std::uint16_t grade);

// Relative difference of a and b in whole percent, 0-100.
int percent_diff(std::uint16_t a, std::uint16_t b);

// The interval that grade g, given after `real` of `scheduled` days, says
// would have been right; none when the outcome is not telling (also for a
// grade above 5).
std::optional<std::uint16_t> feedback_target(std::uint16_t g, std::uint16_t scheduled,
                                             std::uint16_t real);

// Learns from grade g given after `real` days to an element whose previous
// question was (l_ivl, rl_l_ivl, rp, gr) and that had `scheduled` days
// scheduled. 1 when the feedback was discarded, else 0.
int feedback_to_ann(std::uint16_t l_ivl, std::uint16_t rl_l_ivl, std::uint16_t rp, std::uint16_t gr,
                    std::uint16_t scheduled, std::uint16_t real, std::uint16_t g);

// Moves due reviews of today to later days until about `limit` remain.
// 1 when it ran, 0 when nothing had to be done.
int reduce_today_load(std::uint32_t limit);

// Moves e to its last review day plus its last interval stretched by
// `stretch`, when that day is later and not full. 1 when moved.
int postpone_element(element* e, float stretch, std::uint16_t today, std::uint32_t limit);

// Elements due on `day` (counted once per load reduction).
std::uint32_t getReviewsForDay(std::uint16_t day, std::uint16_t today);

}  // namespace mnemara
