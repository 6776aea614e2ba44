#include "ui/layout.h"

#include <algorithm>

namespace mnemara {
namespace {

// The height a pane needs: its text, then its pictures.
int needed(const pane_measure& m) { return m.all_lines_height + m.media_height; }

// Question pane height Q, and which pane scrolls, for the pane area A.
int question_height(const layout_input& in, int area, main_layout& out) {
  if (in.adding) return area / 2;
  int q = needed(in.question);
  if (in.answer_shown) {
    const int r = needed(in.answer);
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

// Pictures give way before text: when not everything fits they shrink to
// what the texts leave, yet keep at least half the area between them.
layout_input with_media_shrunk(layout_input in, int area) {
  if (in.adding) return in;
  pane_measure* answer = in.answer_shown ? &in.answer : nullptr;
  const int text = in.question.all_lines_height + (answer ? answer->all_lines_height : 0);
  const int media = in.question.media_height + (answer ? answer->media_height : 0);
  if (media == 0 || text + media <= area) return in;
  const long room = std::max(area - text, std::min(media, area / 2));
  in.question.media_height = static_cast<int>(in.question.media_height * room / media);
  if (answer) answer->media_height = static_cast<int>(answer->media_height * room / media);
  return in;
}

// The media's share of a pane this high: one line of text stays; the text
// scrolls where it does not fit beside them.
int media_room(const pane_measure& m, int pane_height, bool& scrolls) {
  if (m.media_height == 0) return 0;
  const int room = std::clamp(pane_height - m.one_line_height, 0, m.media_height);
  if (m.all_lines_height > pane_height - room) scrolls = true;
  return room;
}

}  // namespace

main_layout layout_main_window(const layout_input& in) {
  main_layout out;
  const int w = in.width;
  const int h = in.height;
  const int x = in.left - 1;
  const int area = h - button_row_height;
  const layout_input shrunk = with_media_shrunk(in, area);
  const int q = question_height(shrunk, area, out);
  out.question_media = media_room(shrunk.question, q, out.question_scrolls);
  if (in.answer_shown) out.answer_media = media_room(shrunk.answer, area - q, out.answer_scrolls);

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
