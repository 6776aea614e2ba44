// What the Statistics page shows: the session's figures of the database
// and of the prediction engine, gathered once when the page opens
// (app/statistics_page.h).
#pragma once

#include <cstdint>
#include <vector>

#include "core/statistics.h"

namespace mnemara {

struct statistics_figures {
  // learning_session::statistics(): time_of_start, elements, categories,
  // today, per_day, total_rp, max_rp, avg_rp, avg_gr, ann_cases, user_cases.
  db_statistics database;
  // learning_session::counts().queued: the new items waiting in the queue.
  std::uint32_t queued = 0;
  // learning_session::forecast(30).reviews: offset 0 is today with the overdue.
  std::vector<std::uint32_t> forecast;
  // learning_session::health(): the network's TestError and its threshold.
  float test_error = 0;
  float test_error_threshold = 0;
};

}  // namespace mnemara
