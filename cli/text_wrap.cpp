#include "cli/text_wrap.h"

#include <cwchar>

namespace mnemara::cli {
namespace {

struct character {
  std::size_t bytes = 1;
  int columns = 1;
};

// A control character or an invalid byte shows as one column, so that a
// damaged text still lays out.
character next_character(std::string_view text) {
  std::mbstate_t state{};
  wchar_t wide = 0;
  const std::size_t got = std::mbrtowc(&wide, text.data(), text.size(), &state);
  if (got == 0 || got > text.size()) return {};
  const int columns = ::wcwidth(wide);
  return {got, columns < 0 ? 1 : columns};
}

void wrap_paragraph(std::string_view text, int width, std::vector<std::string>& lines) {
  const std::size_t first = lines.size();
  while (display_width(text) > width) {
    const std::string_view fits = fit_columns(text, width);
    std::size_t cut = fits.size();
    if (fits.empty()) {
      cut = next_character(text).bytes;  // wider than the line: it goes alone
    } else if (text[fits.size()] != ' ') {
      // Back to the last space, unless the word fills the line alone.
      const std::size_t space = fits.rfind(' ');
      if (space != std::string_view::npos && space > 0) cut = space;
    }
    lines.emplace_back(text.substr(0, cut));
    text.remove_prefix(cut);
    if (text.starts_with(' ')) text.remove_prefix(1);
  }
  if (!text.empty() || lines.size() == first) lines.emplace_back(text);
}

}  // namespace

int display_width(std::string_view text) {
  int columns = 0;
  while (!text.empty()) {
    const character c = next_character(text);
    columns += c.columns;
    text.remove_prefix(c.bytes);
  }
  return columns;
}

std::string_view fit_columns(std::string_view text, int width) {
  std::size_t taken = 0;
  int columns = 0;
  while (taken < text.size()) {
    const character c = next_character(text.substr(taken));
    if (columns + c.columns > width) break;
    columns += c.columns;
    taken += c.bytes;
  }
  return text.substr(0, taken);
}

std::vector<std::string> wrap_text(std::string_view text, int width) {
  std::vector<std::string> lines;
  if (width < 1) width = 1;
  for (;;) {
    const std::size_t feed = text.find('\n');
    wrap_paragraph(text.substr(0, feed), width, lines);
    if (feed == std::string_view::npos) return lines;
    text.remove_prefix(feed + 1);
  }
}

}  // namespace mnemara::cli
