// Superscript and subscript text as plain characters: Unicode's raised and
// lowered forms where every character has one, else "^x" and "_x".
#pragma once

#include <string>
#include <string_view>

namespace mnemara {

std::string superscript(std::string_view text);
std::string subscript(std::string_view text);

}  // namespace mnemara
