#include "app/window_size.h"

#include <algorithm>
#include <cmath>

namespace mnemara::app {
namespace {

// The largest length up to `length` that covers whole device pixels, so the
// last row of a fractional scaling is not half outside the screen. A ratio
// with no short period gives up after a few steps and keeps the length.
int whole_device_pixels(int length, double ratio) {
  constexpr int most_steps = 8;
  for (int l = length; l > 0 && l > length - most_steps; --l) {
    const double device = l * ratio;
    if (std::abs(device - std::round(device)) < 0.01) return l;
  }
  return length;
}

window_extent first_start_size(const window_room& room) {
  const int height = std::min(room.free.height, first_start_height_cap);
  const int upright = height * handheld_extent.width / handheld_extent.height;
  return {std::max(upright, room.minimum_width), height};
}

}  // namespace

window_extent window_size_for(const window_room& room, std::optional<window_extent> kept) {
  if (room.free.width <= 0 || room.free.height <= 0) return kept.value_or(handheld_extent);
  window_extent size = kept.value_or(first_start_size(room));
  size.width = std::max(size.width, room.minimum_width);
  size.width = std::clamp(size.width, 1, room.free.width);
  size.height = std::clamp(size.height, 1, room.free.height);
  const double ratio = room.device_pixel_ratio > 0 ? room.device_pixel_ratio : 1.0;
  return {whole_device_pixels(size.width, ratio), whole_device_pixels(size.height, ratio)};
}

}  // namespace mnemara::app
