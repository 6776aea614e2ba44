// Choosing the next element to review and rescheduling it after a grade.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/category_tree.h"
#include "core/records.h"

namespace mnemara {

// Creates an element learnt with grade g, due after its first interval.
element* new_element(std::uint16_t grade, std::string_view q, std::string_view a,
                     std::uint16_t category);

// The next element to show among the due ones in the selection (null: every
// category), or among all with ignore_due; none when there is nothing.
element* next_element(const category_selection* selection, bool ignore_due);

// Learns from grade g and reschedules e; returns the new interval. A
// relearning answer (core/relearning.h) brings e back tomorrow (later today
// when failed again) and leaves its repetitions, last grade and interval
// history as the failure left them.
std::uint16_t grade_element(element* e, std::uint16_t grade);

// Stores grade g with the new interval n and moves e to its new day.
void apply_grade(element* e, std::uint16_t n, std::uint16_t grade);

// Puts back the schedule of a copy taken before a grade.
element* restore_schedule(element* e, const element& saved);

}  // namespace mnemara
