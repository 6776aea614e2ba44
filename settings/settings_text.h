// The settings' texts as the rest of the program takes them: UTF-8 within
// fixed byte limits.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "settings/settings_record.h"

namespace mnemara {

// Byte limits, terminator excluded.
constexpr std::size_t max_account_name_bytes = 63;
constexpr std::size_t max_account_key_bytes = 15;
constexpr std::size_t max_path_bytes = 259;

// regname in at most 63 bytes, cut at a character boundary.
std::string account_name_utf8(const settings& s);

// regkey in at most 15 bytes, cut at a character boundary.
std::string account_key_utf8(const settings& s);

// The path when it fits in 259 bytes; nothing otherwise, since a cut path
// names another folder.
std::optional<std::string> path_utf8(std::string_view path);

// The path without one trailing "/".
std::string path_without_slash(std::string_view path);

}  // namespace mnemara
