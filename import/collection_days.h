// The local dates a package's collection puts its days on, by its own rules:
// day 0 is the date it was made on, where it was made (its creation offset,
// else its local offset, else this system's zone), and day n the n-th date
// after; a day starts at the rollover hour, not at midnight. Under the first
// scheduler a day is instead a whole 86,400 s from the creation time, on the
// date its middle falls on.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "import/package_collection.h"

namespace mnemara {

class collection_days {
 public:
  // `our_start`: when our database started (its day 0).
  collection_days(const package_rules& rules, std::int64_t created, std::int64_t our_start);

  // The date of the collection's day `day` (a review card's due).
  std::chrono::year_month_day date_of_day(std::int64_t day) const;

  // The collection's date at time `t` (a learning step's due time).
  std::chrono::year_month_day date_at(std::int64_t t) const;

  // Our day number of a local date (the day its noon is in: our days start
  // at 03:30), 0 before our day 0.
  std::int64_t our_day(std::chrono::year_month_day date) const;

 private:
  std::optional<int> offset() const;  // where its dates are counted

  package_rules rules_;
  std::int64_t created_;
  std::chrono::sys_days created_date_;
  std::chrono::sys_days our_start_date_;
};

}  // namespace mnemara
