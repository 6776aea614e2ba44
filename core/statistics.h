// The figures of the Statistics dialog and the status texts.
#pragma once

#include <cstdint>

namespace mnemara {

struct db_statistics {
  std::uint32_t elements = 0;
  std::uint32_t categories = 0;
  std::uint16_t today = 0;
  std::uint16_t max_ivl = 0;
  std::uint16_t min_ivl = 0;
  std::uint16_t avg_ivl = 0;
  std::uint16_t max_l_ivl = 0;
  std::uint16_t min_l_ivl = 0;
  std::uint16_t avg_l_ivl = 0;
  std::uint16_t max_rl_l_ivl = 0;
  std::uint16_t min_rl_l_ivl = 0;
  std::uint16_t avg_rl_l_ivl = 0;
  std::uint16_t max_rp = 0;
  float avg_gr = 0;
  float avg_rp = 0;
  std::uint32_t total_rp = 0;
  std::uint32_t ann_cases = 0;  // built-in plus user cases
  std::uint32_t user_cases = 0;
  float test_error = 0;
  float good_percent = 0;  // share of elements last graded 3 or better
  float per_day = 0;       // elements per day since the start
  std::uint32_t time_of_start = 0;
};

void compute_statistics(db_statistics& s);

}  // namespace mnemara
