// Relearning: a failed element answered again on the day it failed, and the
// user's choice of when failed elements come back.
#pragma once

#include <cstdint>

#include "core/records.h"

namespace mnemara {

// Grades below this one are failures.
constexpr std::uint16_t first_passing_grade = 3;

enum class relearn_day { today, tomorrow };

// Process-wide, like the database; the session sets it from the settings.
void set_relearn_day(relearn_day when);

// An answer `elapsed` days after the last one is a relearning answer when it
// comes the same day as a failure that left the element an interval of 0.
bool is_relearning(const element& e, std::uint16_t elapsed);

// The interval a relearning answer with this grade gives: tomorrow once
// recalled, else later today (tomorrow when failures wait for tomorrow).
std::uint16_t relearning_interval(std::uint16_t grade);

// Interval n for grade g, kept from today when failures wait for tomorrow.
std::uint16_t failure_kept_from_today(std::uint16_t n, std::uint16_t grade);

}  // namespace mnemara
