// What a failed system call means, in our own words and in both languages:
// the C library's messages are English only (or follow a locale the program
// does not set), so they never reach a person directly.
#pragma once

#include <string>

#include "platform/bilingual_text.h"

namespace mnemara {

// The text for an errno value; none for one without its own words.
bilingual_text system_error_words(int error);

// The same as a line: an unknown error is named by its number.
std::string system_error_text(int error, text_language language);

}  // namespace mnemara
