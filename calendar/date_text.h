// A local date and time as a person reads it in each language:
// "13 December 2026, 22:50" and "13 grudnia 2026, 22:50" (Polish names the
// month in the genitive after a day).
#pragma once

#include <string>

#include "calendar/calendar.h"
#include "platform/bilingual_text.h"

namespace mnemara {

std::string date_text(time_value t, text_language language);

}  // namespace mnemara
