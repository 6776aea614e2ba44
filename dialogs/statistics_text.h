// The Statistics dialog's page: the figures of the database and of the
// prediction engine as one text, in both languages.
#pragma once

#include <string>

#include "platform/bilingual_text.h"
#include "session/statistics_figures.h"

namespace mnemara {

// "Sun Mar 05 09:07:00 2007\r\n" (calendar's time_text) as "2007-03-05 09:07".
std::string first_run_text(const std::string& time_text);

// "Test error: 3.21 (threshold 16.19)", under the page.
std::string test_error_text(const statistics_figures& figures, text_language language);

// The whole page, lines separated by "\n".
std::string statistics_text(const statistics_figures& figures, text_language language);

}  // namespace mnemara
