// The text the idle screen shows at start and `mnemara status` prints.
#pragma once

#include <string>

#include "platform/bilingual_text.h"

namespace mnemara {

inline constexpr const char* program_version = "PPC_1.3.41";

// Version, reviews due today, items, queue entries and today's day number,
// one per line. Needs an open database.
std::string start_banner(text_language language);

}  // namespace mnemara
