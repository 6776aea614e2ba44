// The training cases (built-in ones first, then the user's) and the two
// files of the engine: weights.bin and user_cases.bin.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "predict/network.h"

namespace mnemara {

constexpr std::uint16_t builtin_case_count = 1543;

// The built-in cases, grouped by grade and ordered by inputs.
extern const std::array<ann_case, builtin_case_count> builtin_cases;
// The program's default weights.
extern const weight_block default_weights;

// Built-in plus user cases.
std::uint32_t case_count();
// 1,543 once add_data_from_file ran; user cases follow from this index.
std::uint16_t builtin_count();
// index < case_count().
const ann_case& case_at(std::uint32_t index);

// 1 when the most recent feedback added a case.
extern int last_feedback_added;

// The built-in cases and no user case.
void reset_to_builtin_cases();

// Resets the store to the built-in cases, then appends every whole record
// of user_cases.bin; records holding a value that is not finite are skipped
// and counted in a warning.
void add_data_from_file();
// weights.bin into ann_weights (weights_from_file = 1), or the defaults
// (weights_from_file = 0) when the file is missing, short or holds a value
// that is not finite.
void load_weights();
// Writes ann_weights to weights.bin through weights.tmp; a failure is
// logged and leaves the previous weights.bin as it was.
void save_weights();
// Writes the user cases to user_cases.bin through user_cases.tmp; without
// user cases, or on any failure, the previous user_cases.bin stays as it was.
void save_ucases();

// Appends a user case and trains one step on it.
void append_ucase(const ann_case& c);
// Appends a user case read from outside (a file, a peer) without training;
// 1 when refused because a value is not finite, else 0.
int add_ucase_record(const ann_case& c);
// Replaces the user cases with cases read from outside (a value that is not
// finite refuses a case); the number refused. The next save_ucases writes
// the file even when no user case is left, so the old cases do not return.
std::size_t replace_user_cases(const std::vector<ann_case>& cases);
// True from replace_user_cases until the next save_ucases or free_ucases.
bool user_cases_replaced();
void clear_user_cases_replaced();
// Drops the last user case if the last feedback added it and no clean-up
// came since.
void withdraw_last_ucase();
// 1 when the case's target contradicts its own grade (or the grade is out
// of range), else 0.
int is_it_bad_ucase(const ann_case& c);
// Descending order on x0, x1, x2 with tolerances: -1 (a first), 0, 1.
int ucase_compare(const ann_case& a, const ann_case& b);
// Sorts the user cases, merges neighbours with equal inputs and prunes bad
// ones, moving the last case into each freed slot.
void optimize_ucases();
// Drops every user case and the built-in ones from the store.
void free_ucases();

}  // namespace mnemara
