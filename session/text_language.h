// The language of the texts a session hands to its view.
#pragma once

#include <string>

#include "sync/sync_result_text.h"

namespace mnemara {

enum class text_language { english, polish };

// The language of the locale (LC_ALL, LC_MESSAGES, LANG).
text_language system_text_language();

const char* in_language(bilingual_text text, text_language language);

// Turns "\r\n" into "\n": the core's texts carry the handheld's line ends.
std::string with_line_feeds(std::string text);

}  // namespace mnemara
