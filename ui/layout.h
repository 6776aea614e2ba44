// Where the main window's children go: a pure function of the sizes it is
// given, so it is the same at every scaling and testable without a screen.
// All values are logical pixels of the window's client area.
#pragma once

#include <array>

#include "core/records.h"

namespace mnemara {

// What a pane's text needs: its height with all its (wrapped) lines, with
// one line, and how many lines it has; and below the text the height of the
// item's pictures and play mark at their own size.
struct pane_measure {
  int all_lines_height = 0;
  int one_line_height = 0;
  int lines = 1;
  int media_height = 0;
};

struct layout_input {
  int width = 0;              // W: the visible client area
  int height = 0;             // H
  int left = 0;               // X
  bool adding = false;        // the two panes share the height equally
  bool answer_shown = false;  // the answer pane is visible and holds text
  pane_measure question;
  pane_measure answer;
};

struct pixel_rect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const pixel_rect&) const = default;
};

struct main_layout {
  pixel_rect question, answer, ok;
  std::array<pixel_rect, 4> mode;
  std::array<pixel_rect, grade_count> grade;
  bool question_scrolls = false;
  bool answer_scrolls = false;
  // What the pictures and play mark get below each pane's text: all they
  // need, or what the pane has left past one line, the pictures shrunk.
  int question_media = 0;
  int answer_media = 0;
};

// Height of the button row below the panes, and of each button in it.
inline constexpr int button_row_height = 30;
inline constexpr int button_height = 32;

// Panes on top, the four mode buttons stacked below the question, the OK
// button or the six grade buttons in one row at the bottom; children reach
// one pixel past the left and right edges so no frame line shows there. A
// pane's pictures count as part of its text, so the row stays on screen
// and a pane that cannot hold both scrolls its text.
main_layout layout_main_window(const layout_input& in);

}  // namespace mnemara
