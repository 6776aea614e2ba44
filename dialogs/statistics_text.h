// The Statistics dialog's page: the figures of the database and of the
// prediction engine as one text, in both languages.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "session/learning_session.h"
#include "session/text_language.h"

namespace mnemara {

// What the page shows, gathered once when the dialog opens.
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

// "Sun Mar 05 09:07:00 2007\r\n" (calendar's time_text) as "2007-03-05 09:07".
std::string first_run_text(const std::string& time_text);

// "Test error: 3.21 (threshold 16.19)", under the page.
std::string test_error_text(const statistics_figures& figures, text_language language);

// The whole page, lines separated by "\n".
std::string statistics_text(const statistics_figures& figures, text_language language);

}  // namespace mnemara
