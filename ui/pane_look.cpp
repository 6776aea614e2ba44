#include "ui/pane_look.h"

#include <QApplication>
#include <QTextBlock>
#include <QTextLayout>
#include <QtMath>
#include <algorithm>
#include <cstdlib>
#include <optional>

namespace mnemara {
namespace {

// A pane font's height from the settings, kept within what can be drawn.
constexpr int max_font_pixels = 400;

// A stored colour: red, green, blue from the lowest byte up; the top byte
// says it is set at all.
std::optional<QColor> stored_colour(std::uint32_t value) {
  if ((value >> 24) == 0) return std::nullopt;
  return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                static_cast<int>((value >> 16) & 0xFF));
}

}  // namespace

QFont pane_font(std::uint32_t cleartype, std::int32_t size, const std::string& face) {
  QFont font = QApplication::font();
  // 2, never chosen in the Fonts dialog, keeps the desktop's own rendering.
  if (cleartype == 1) font.setStyleStrategy(QFont::PreferAntialias);
  if (cleartype == 0) font.setStyleStrategy(QFont::NoAntialias);
  if (size != 0) {
    const long pixels = std::labs(static_cast<long>(size));
    font.setPixelSize(static_cast<int>(std::min<long>(pixels, max_font_pixels)));
  }
  if (!face.empty()) font.setFamilies({QString::fromStdString(face)});
  return font;
}

// The heights a pane needs for its text at the given width: the lines as the
// pane wraps them.
pane_measure measure(const QPlainTextEdit* pane, int pane_width) {
  const QFont font = pane->font();
  const QTextDocument* document = pane->document();
  const qreal margin = document->documentMargin();
  const int chrome = 2 * pane->frameWidth() + qCeil(2 * margin);
  const qreal width = std::max<qreal>(1, pane_width - chrome);
  QTextOption option = document->defaultTextOption();
  option.setWrapMode(pane->wordWrapMode());
  int lines = 0;
  qreal height = 0;
  for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
    QTextLayout text_layout(block.text(), font);
    text_layout.setTextOption(option);
    text_layout.beginLayout();
    for (QTextLine line = text_layout.createLine(); line.isValid();
         line = text_layout.createLine()) {
      line.setLineWidth(width);
      height += line.height();
      ++lines;
    }
    text_layout.endLayout();
  }
  const qreal one_line = QFontMetricsF(font).height();
  if (lines == 0) {
    lines = 1;
    height = one_line;
  }
  // One pixel of slack keeps a rounding from calling up a scroll bar.
  return {chrome + qCeil(height) + 1, chrome + qCeil(one_line) + 1, lines};
}

// The category's colours where it sets them, else the desktop theme's.
void paint_pane(QPlainTextEdit* pane, std::uint32_t background, std::uint32_t text) {
  QPalette palette = QApplication::palette(pane);
  if (const auto colour = stored_colour(background)) palette.setColor(QPalette::Base, *colour);
  if (const auto colour = stored_colour(text)) palette.setColor(QPalette::Text, *colour);
  if (palette != pane->palette()) pane->setPalette(palette);
}

}  // namespace mnemara
