#include "app/window_size.h"

#include <gtest/gtest.h>

#include <optional>

namespace mnemara::app {
namespace {

struct size_case {
  const char* screen;
  window_room room;
  std::optional<window_extent> kept;
  window_extent expected;
};

// Free areas as a desktop with a 24 px panel and a 28 px title bar leaves
// them; 200 % halves the logical area.
const size_case cases[] = {
    // First start: the whole free height, upright like the handheld.
    {"1280x800", {{1276, 744}, 1.0, 300}, std::nullopt, {558, 744}},
    {"1024x600", {{1020, 544}, 1.0, 300}, std::nullopt, {408, 544}},
    {"1280x800 at 200 %", {{638, 372}, 2.0, 300}, std::nullopt, {300, 372}},
    // The menu bar's width wins over the proportions; the screen over both.
    {"narrow screen", {{250, 372}, 2.0, 300}, std::nullopt, {250, 372}},
    // A large screen does not get a window as tall as itself.
    {"3840x2160", {{3836, 2104}, 1.0, 300}, std::nullopt, {675, first_start_height_cap}},
    // A kept size is kept where it fits, shrunk where it does not.
    {"kept, fits", {{1276, 744}, 1.0, 300}, window_extent{900, 500}, {900, 500}},
    {"kept, too tall", {{1020, 544}, 1.0, 300}, window_extent{480, 640}, {480, 544}},
    {"kept, too large at 200 %", {{638, 372}, 2.0, 300}, window_extent{1000, 700}, {638, 372}},
    {"kept, narrower than the menu bar",
     {{1276, 744}, 1.0, 300},
     window_extent{200, 500},
     {300, 500}},
    // 150 %: whole device pixels on both sides, never past the free area.
    {"1920x1080 at 150 %", {{1277, 675}, 1.5, 300}, window_extent{5000, 5000}, {1276, 674}},
    {"1366x768 at 125 %", {{1091, 571}, 1.25, 300}, std::nullopt, {428, 568}},
    // No screen known (a platform without one): the handheld's size.
    {"no screen", {{0, 0}, 1.0, 300}, std::nullopt, handheld_extent},
};

TEST(window_size, FitsEachScreenAndKeepsWhatFits) {
  for (const size_case& c : cases) {
    const window_extent got = window_size_for(c.room, c.kept);
    EXPECT_EQ(got, c.expected) << c.screen << ": got " << got.width << "x" << got.height;
    if (c.room.free.width > 0) {
      EXPECT_LE(got.width, c.room.free.width) << c.screen;
      EXPECT_LE(got.height, c.room.free.height) << c.screen;
    }
  }
}

}  // namespace
}  // namespace mnemara::app
