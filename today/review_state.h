// How many reviews are due today in a data directory, read from its files
// alone: the learning program may be closed, or open and holding the lock.
#pragma once

#include <string>

namespace mnemara::today {

// A review state is a count of due reviews (0 or more) or one of these.
constexpr int no_database = -1;
constexpr int other_version = -2;
constexpr int damaged_file = -3;
constexpr int database_locked = -4;

// The state of the learning database in data_dir ("/lockfile" and
// "/elements.bin" are appended to it as it is). Reads elements.bin up to the
// first element due after today, and never further than its end.
int review_state(const std::string& data_dir);

// The state of an open elements.bin read from its start; fd stays open.
int count_due_reviews(int fd);

}  // namespace mnemara::today
