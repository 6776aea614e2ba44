// Puts the process-wide database into a known state for each test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "core/records.h"
#include "tests/support/fixed_clock.h"
#include "tests/support/temp_dir.h"

namespace mnemara {
inline void PrintTo(const text& t, std::ostream* os) { *os << '"' << t.view() << '"'; }
}  // namespace mnemara

namespace mnemara::testing {

// A closed, empty database with the root category, its data directory in a
// fresh temporary directory, a fixed zone and clock, and every log message
// collected in `log`.
class database_fixture : public ::testing::Test {
 protected:
  database_fixture();
  ~database_fixture() override;

  // A new element with the given review day, linked into the list.
  element* add_element(std::uint16_t day, std::uint16_t ctgr = 0, const std::string& q = "");
  // Review days of the list, in list order.
  std::vector<int> list_days() const;
  // Everything logged, in order.
  std::string log_text() const;

  temp_dir dir;
  fixed_clock clock{"CET-1CEST,M3.5.0,M10.5.0/3"};
  std::vector<std::string> log;
};

// Empties the database completely (elements, queue, categories) and closes it.
void reset_database();

}  // namespace mnemara::testing

namespace mnemara::testing {

// The database fixture with the prediction engine open on default weights
// and built-in cases, and the random generator seeded.
class engine_fixture : public database_fixture {
 protected:
  engine_fixture();
  ~engine_fixture() override;

  // Makes today day `day` of the database.
  void set_today(std::uint16_t day);
  // Puts the database's start `days` days ahead of now (a clock that ran
  // fast when it was made); today's number then wraps below 65,536.
  void start_ahead(int days);
};

}  // namespace mnemara::testing
