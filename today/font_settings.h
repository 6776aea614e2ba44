// The home screen's text size, CurFont, in hundredths of a point, and what
// the item derives from it: its height and its font's pixel height.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "today/home_screen_protocol.h"

namespace mnemara::today {

struct font_settings {
  std::uint32_t cur_font = default_cur_font;  // until read
  int item_height = 24;                       // pixels, until read
};

// CurFont / 100 pixels, or 20 when that is below 18.
int item_height_of(std::uint32_t cur_font);

// The font height as the platform's font records take it: negative for the
// character height, -(dpi x CurFont / 7,200) truncated toward zero.
int font_height_of(int dpi_y, std::uint32_t cur_font);

// A CurFont value taken over: it and the item height it gives.
void apply_cur_font(font_settings& font, std::uint32_t cur_font);

// CurFont from the settings file, when present and a text size.
std::optional<std::uint32_t> read_cur_font(const std::string& settings_file);

// Reads CurFont again; a missing or odd value leaves both fields as they are.
void read_font_settings(font_settings& font, const std::string& settings_file);

}  // namespace mnemara::today
