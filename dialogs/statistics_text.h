// The Statistics dialog's page in both languages: first what a learner
// counts (items, reviews done, due today, the coming week), then under
// "Details" the database's and the prediction engine's technical figures.
#pragma once

#include <string>

#include "platform/bilingual_text.h"
#include "session/statistics_figures.h"

namespace mnemara {

// Days the page sums up after today.
constexpr std::size_t statistics_week_days = 7;

// "Test error: 3.21 (threshold 16.19)", the last of the details.
std::string test_error_text(const statistics_figures& figures, text_language language);

// The whole page, lines separated by "\n".
std::string statistics_text(const statistics_figures& figures, text_language language);

}  // namespace mnemara
