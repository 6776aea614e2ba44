// A text edited in the user's editor ($VISUAL, else $EDITOR, else vi), on
// the terminal, through a private temporary file.
#pragma once

#include <optional>
#include <string>

namespace mnemara::cli {

// The edited text, without the line end editors add to the last line; none
// when the editor could not run, failed, or the file could not be read
// back. The caller hands the terminal over before and takes it back after.
std::optional<std::string> edit_in_editor(const std::string& text);

}  // namespace mnemara::cli
