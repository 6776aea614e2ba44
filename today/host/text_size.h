// The home screen's text size, kept in its own group of the settings file
// and read by the items as CurFont (hundredths of a point).
#pragma once

#include <cstdint>
#include <string>

namespace mnemara::today {

// The stored size, or the default when none is stored or it is no size.
std::uint32_t stored_text_size(const std::string& settings_file);

// Stores the size, kept within the sizes items accept; false when the file
// could not be written.
bool store_text_size(std::uint32_t cur_font, const std::string& settings_file);

}  // namespace mnemara::today
