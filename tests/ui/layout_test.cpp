/*
 * Checks layout_main_window, which turns a layout_input of window size, pane measures and mode
 * flags into the rectangles of panes and buttons, against exact pixel values. Every control
 * reaches one pixel past the window's edges and overlaps its neighbour by a pixel, so widths are
 * 242 for a 240-pixel window and heights are one more than the share a control gets.
 */
#include "ui/layout.h"

#include <gtest/gtest.h>

namespace mnemara {
namespace {

// 240 x 268 visible, a 26-pixel menu bar: H = 242, A = 212.
layout_input small_screen() {
  layout_input in;
  in.width = 240;
  in.height = 242;
  // The question measures 40 pixels high with 20-pixel lines; Q = 40 in the mode-button test comes
  // from it.
  in.question = {40, 20, 2};
  in.answer = {60, 20, 3};
  return in;
}

TEST(layout, AddingSharesTheHeightAndSplitsTheRowIntoSixGrades) {
  layout_input in = small_screen();
  in.adding = true;
  const main_layout l = layout_main_window(in);
  // The two panes split A = 212 into 106 each, plus a pixel of overlap: 107, with the answer
  // starting at 105.
  EXPECT_EQ(l.question, (pixel_rect{-1, -1, 242, 107}));
  EXPECT_EQ(l.answer, (pixel_rect{-1, 105, 242, 107}));
  EXPECT_EQ(l.ok, (pixel_rect{-1, 211, 242, 32}));
  // 240 / 6 = 40 pixels per grade, each button 42 wide to overlap its neighbours.
  const int xs[] = {-1, 39, 79, 119, 159, 199};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(l.grade[i], (pixel_rect{xs[i], 211, 42, 32})) << i;
  }
}

TEST(layout, TheLeftmostGradeTakesTheRemainder) {
  layout_input in = small_screen();
  in.width = 245;
  const main_layout l = layout_main_window(in);
  // 245 / 6 = 40 with 5 left over; the leftmost grade takes 45 (47 with overlap) and the rest
  // shift right by 5, the second starting at 44.
  EXPECT_EQ(l.grade[0], (pixel_rect{-1, 211, 47, 32}));
  EXPECT_EQ(l.grade[1], (pixel_rect{44, 211, 42, 32}));
  EXPECT_EQ(l.grade[5], (pixel_rect{204, 211, 42, 32}));
}

TEST(layout, ModeButtonsFillTheSpaceBelowTheQuestion) {
  const main_layout l = layout_main_window(small_screen());
  // Q = 40, B = (242 - 40) / 4 = 50.
  EXPECT_EQ(l.question, (pixel_rect{-1, -1, 242, 41}));
  EXPECT_EQ(l.mode[0], (pixel_rect{-1, 39, 242, 52}));
  EXPECT_EQ(l.mode[1], (pixel_rect{-1, 89, 242, 52}));
  EXPECT_EQ(l.mode[2], (pixel_rect{-1, 139, 242, 52}));
  // 242 - 40 = 202 = 4 × 50 + 2, so the last button takes the 2 spare pixels: 52 + 2 = 54.
  EXPECT_EQ(l.mode[3], (pixel_rect{-1, 189, 242, 54}));
  EXPECT_FALSE(l.question_scrolls);
}

TEST(layout, LongTextsScrollTheRightPane) {
  struct case_t {
    const char* what;
    bool answer_shown;
    pane_measure question, answer;
    int question_height;
    bool question_scrolls, answer_scrolls;
  };
  // The question gets what the answer leaves, but never less than one line: 212 - 150 = 62, while
  // 212 - 200 and 212 - 400 fall below 20, so the question keeps one 20-pixel line.
  const case_t cases[] = {
      {"long question alone", false, {500, 20, 25}, {}, 212, true, false},
      {"both fit", true, {100, 20, 5}, {100, 20, 5}, 100, false, false},
      {"long answer squeezes the question", true, {100, 20, 5}, {150, 20, 7}, 62, true, false},
      {"a one-line question keeps no scroll bar",
       true,
       {20, 20, 1},
       {200, 20, 10},
       20,
       false,
       true},
      {"answer longer than the pane area", true, {100, 20, 5}, {400, 20, 20}, 20, true, true},
  };
  for (const case_t& c : cases) {
    layout_input in = small_screen();
    in.answer_shown = c.answer_shown;
    in.question = c.question;
    in.answer = c.answer;
    const main_layout l = layout_main_window(in);
    // Pane heights include the one-pixel overlap.
    EXPECT_EQ(l.question.height, c.question_height + 1) << c.what;
    EXPECT_EQ(l.question_scrolls, c.question_scrolls) << c.what;
    EXPECT_EQ(l.answer_scrolls, c.answer_scrolls) << c.what;
  }
}

// Pictures count with the text; when they do not fit they shrink before the
// text does, keeping a line of it above them.
TEST(layout, PicturesCountAndGiveWayToText) {
  struct case_t {
    const char* what;
    pane_measure question, answer;
    int question_height, question_media, answer_media;
    bool question_scrolls, answer_scrolls;
  };
  // The fourth measure is the picture's height. A tall answer picture gets 212 - 40 - 40 = 132;
  // two pictures share (212 - 80) / 2 = 66 each, the question becoming 40 + 66 = 106; with long
  // texts the answer picture keeps 212 / 2 = 106 and the question drops to one line.
  const case_t cases[] = {
      {"all fits", {40, 20, 2, 60}, {40, 20, 2, 0}, 100, 60, 0, false, false},
      {"a tall answer picture shrinks", {40, 20, 2, 0}, {40, 20, 2, 1000}, 40, 0, 132, true, false},
      {"both pictures shrink alike", {40, 20, 2, 300}, {40, 20, 2, 300}, 106, 66, 66, true, false},
      {"long texts keep half the area for the picture",
       {100, 20, 5, 0},
       {150, 20, 7, 300},
       20,
       0,
       106,
       true,
       true},
  };
  for (const case_t& c : cases) {
    layout_input in = small_screen();
    in.answer_shown = true;
    in.question = c.question;
    in.answer = c.answer;
    const main_layout l = layout_main_window(in);
    EXPECT_EQ(l.question.height, c.question_height + 1) << c.what;
    EXPECT_EQ(l.question_media, c.question_media) << c.what;
    EXPECT_EQ(l.answer_media, c.answer_media) << c.what;
    EXPECT_EQ(l.question_scrolls, c.question_scrolls) << c.what;
    EXPECT_EQ(l.answer_scrolls, c.answer_scrolls) << c.what;
    // The grade row stays where it is, on screen.
    EXPECT_EQ(l.grade[0].y, 211) << c.what;
  }
}

}  // namespace
}  // namespace mnemara
