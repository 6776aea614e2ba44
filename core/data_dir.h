// The data directory and the paths of the files inside it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace mnemara {

// Longest path set_data_dir accepts; a longer one ends the program.
constexpr std::size_t max_data_dir_path = 255;

// The data directory, always ending in "/".
const std::string& data_dir();

// Sets the data directory ("data/" for none or an empty path) and returns the
// length of the stored form.
std::size_t set_data_dir(const char* path);

// data_dir() followed by name.
std::string data_path(std::string_view name);

}  // namespace mnemara
