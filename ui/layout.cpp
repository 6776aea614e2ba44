#include "ui/layout.h"

namespace mnemara {
namespace {

// Question pane height Q, and which pane scrolls, for the pane area A.
int question_height(const layout_input& in, int area, main_layout& out) {
  if (in.adding) return area / 2;
  int q = in.question.all_lines_height;
  if (in.answer_shown) {
    const int r = in.answer.all_lines_height;
    if (q + r >= area) {
      out.question_scrolls = in.question.lines > 1;
      q = area - r;
      if (q <= in.question.one_line_height) {
        q = in.question.one_line_height;
        out.answer_scrolls = true;
      }
    }
  } else if (q > area) {
    q = area;
    out.question_scrolls = true;
  }
  return q;
}

}  // namespace

main_layout layout_main_window(const layout_input& in) {
  main_layout out;
  const int w = in.width;
  const int h = in.height;
  const int x = in.left - 1;
  const int q = question_height(in, h - button_row_height, out);

  out.question = {x, -1, w + 2, q + 1};
  out.answer = {x, q - 1, w + 2, (h - q) - (button_row_height - 1)};

  const int b = (h - q) / 4;
  for (int i = 0; i < 3; ++i) out.mode[i] = {x, q + i * b - 1, w + 2, b + 2};
  out.mode[3] = {x, q + 3 * b - 1, w + 2, h - 3 * b - q + 2};

  const int row_y = h - (button_row_height + 1);
  out.ok = {x, row_y, w + 2, button_height};
  constexpr int buttons = static_cast<int>(grade_count);
  const int g = (w - in.left) / buttons;
  const int extra = (w - in.left) - buttons * g;  // the leftmost button takes the remainder
  for (int i = 0; i < buttons; ++i) {
    out.grade[i] = {x + i * g + (i > 0 ? extra : 0), row_y, g + 2 + (i == 0 ? extra : 0),
                    button_height};
  }
  return out;
}

}  // namespace mnemara
