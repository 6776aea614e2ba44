// Choosing the next element to review and rescheduling it after a grade.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "core/category_tree.h"
#include "core/records.h"

namespace mnemara {

// Creates an element learnt with grade g, due after its first interval
// (first_interval, or an interval worked out beforehand by a preview).
element* new_element(std::uint16_t grade, std::string_view q, std::string_view a,
                     std::uint16_t category);
element* new_element(std::uint16_t grade, std::string_view q, std::string_view a,
                     std::uint16_t category, std::uint16_t interval);

// The interval grade g gives a new element, and e at its review now; both
// draw random numbers as grading does.
std::uint16_t first_interval(std::uint16_t grade);
std::uint16_t interval_after_grade(const element& e, std::uint16_t grade);

// Every grade's interval as grading now would schedule it, without
// training and with the random generator left as it was.
using grade_intervals = std::array<std::uint16_t, grade_count>;
grade_intervals preview_first_intervals();
grade_intervals preview_intervals(const element& e);

// The next element to show among the due ones in the selection (null: every
// category), or among all with ignore_due; none when there is nothing.
element* next_element(const category_selection* selection, bool ignore_due);

// Learns from grade g and reschedules e; returns the new interval. A
// relearning answer (core/relearning.h) brings e back tomorrow (later today
// when failed again) and leaves its repetitions, last grade and interval
// history as the failure left them.
// The interval comes from the network as it was before this grade's
// training case (interval_after_grade), or from a preview.
std::uint16_t grade_element(element* e, std::uint16_t grade);
std::uint16_t grade_element(element* e, std::uint16_t grade, std::uint16_t interval);

// Stores grade g with the new interval n and moves e to its new day.
void apply_grade(element* e, std::uint16_t n, std::uint16_t grade);

// Puts back the schedule of a copy taken before a grade.
element* restore_schedule(element* e, const element& saved);

}  // namespace mnemara
