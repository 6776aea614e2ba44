// Texts laid out in terminal columns: UTF-8 measured by what each character
// takes on screen (two columns for most CJK, none for combining marks).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace mnemara::cli {

// Columns the text takes; a byte that is no character counts as one.
int display_width(std::string_view text);

// The text as lines of at most `width` columns: at its line feeds, else at
// the last space that fits, else at a character. Needs LC_CTYPE set to the
// terminal's (UTF-8) locale.
std::vector<std::string> wrap_text(std::string_view text, int width);

// The longest start of the text that fits `width` columns.
std::string_view fit_columns(std::string_view text, int width);

}  // namespace mnemara::cli
