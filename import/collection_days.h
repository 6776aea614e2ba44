// The local dates a package's collection puts its days on, by its own rules:
// day 0 is the date it was made on, where it was made (its creation offset,
// else its local offset, else this system's zone), and day n the n-th date
// after; a day starts at the rollover hour, not at midnight. Under the first
// scheduler a day is instead a whole 86,400 s from the creation time, on the
// date its middle falls on.
#pragma once

#include <chrono>
#include <cstdint>

#include "import/package_collection.h"

namespace mnemara {

class collection_days {
 public:
  collection_days(const package_rules& rules, std::int64_t created);

  // The date of the collection's day `day` (a review card's due).
  std::chrono::year_month_day date_of_day(std::int64_t day) const;

  // The collection's date at time `t` (a learning step's due time).
  std::chrono::year_month_day date_at(std::int64_t t) const;

 private:
  package_rules rules_;
  std::int64_t created_;
};

}  // namespace mnemara
