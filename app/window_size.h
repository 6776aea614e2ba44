// How large the main window opens: on the first start as large as the
// screen's free area allows, in the handheld's upright proportions; a size
// kept from last time as it was, shrunk to what the screen shows now. Plain
// numbers, so every screen can be tried in a table.
#pragma once

#include <optional>

namespace mnemara::app {

struct window_extent {
  int width = 0;
  int height = 0;
  bool operator==(const window_extent&) const = default;
};

// The handheld's screen, the shape the layout was drawn for.
inline constexpr window_extent handheld_extent{480, 640};
// The first start grows no taller than this on a large screen: a card
// stretched over a whole 4K desktop is harder to read, not easier.
inline constexpr int first_start_height_cap = 900;

struct window_room {
  // The screen's available area (less its panels) less the window's frame,
  // in logical pixels.
  window_extent free;
  // Device pixels per logical pixel (1 at 100 %, 2 at 200 %).
  double device_pixel_ratio = 1.0;
  // The window's own smallest width (its menu bar must not fold).
  int minimum_width = 0;
};

// The window's client size in logical pixels: never larger than the free
// area, never narrower than the minimum where the screen has room for it,
// and a whole number of device pixels on each side.
window_extent window_size_for(const window_room& room, std::optional<window_extent> kept);

}  // namespace mnemara::app
