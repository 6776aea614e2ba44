/*
 * Draws the reviews due on each coming day as a bar chart. The caption sits on the first line;
 * below it is a plot area whose left margin is wide enough for the highest count. The chart has a
 * faint line at that count, a base line at zero, one bar per day, and a day number under every
 * forecast_label_step-th bar. forecast_bars computes the bar rectangles without a painter.
 * paintEvent, paint_axes and paint_day_labels all take their positions from plot_area, so a change
 * of font moves every part together.
 */
#include "dialogs/forecast_chart.h"

#include <QPainter>
#include <QPalette>
#include <algorithm>
#include <cmath>

#include "session/formatted.h"

namespace mnemara {
namespace {

inline constexpr bilingual_text caption_text{"Reviews due in the next %zu days (0 = today)",
                                             "Powtórki w następnych %zu dniach (0 = dziś)"};

// A bar fills this share of its slot, so neighbours stay apart.
constexpr double bar_share = 0.7;
// Spacing around the plot, in units of the font's height.
constexpr double gap_share = 0.4;

// Never less than 2 pixels. Example: a font 20 pixels high gives int(8.0) = 8.
int gap(const QFontMetrics& metrics) { return std::max(2, int(metrics.height() * gap_share)); }

QString number(std::uint32_t value) { return QString::number(value); }

}  // namespace

std::vector<QRectF> forecast_bars(const std::vector<std::uint32_t>& counts, const QRectF& plot) {
  std::vector<QRectF> bars;
  if (counts.empty() || plot.isEmpty()) return bars;
  const std::uint32_t top = *std::max_element(counts.begin(), counts.end());
  // Example: counts {2, 0, 4} across a plot 300 wide and 100 high: slot 100, width floor(70) = 70,
  // lefts at plot.left() + 15, 115 and 215, heights 50, 0 and 100.
  const double slot = plot.width() / static_cast<double>(counts.size());
  // Whole logical pixels: every bar equally wide and sharp at any scale.
  const double width = std::max(1.0, std::floor(slot * bar_share));
  bars.reserve(counts.size());
  for (std::size_t i = 0; i < counts.size(); ++i) {
    // When every count is 0, the top == 0 test avoids a division by zero and gives flat bars. The
    // product is a double, so small counts are not cut to zero by integer division.
    const double height = top == 0 ? 0.0 : plot.height() * counts[i] / top;
    const double left =
        std::round(plot.left() + slot * static_cast<double>(i) + (slot - width) / 2);
    bars.emplace_back(left, plot.bottom() - height, width, height);
  }
  return bars;
}

forecast_chart::forecast_chart(QWidget* parent, std::vector<std::uint32_t> counts,
                               text_language language)
    : QWidget(parent),
      counts_(std::move(counts)),
      caption_(
          QString::fromStdString(formatted(in_language(caption_text, language), counts_.size()))) {
  setAccessibleName(caption_);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

std::uint32_t forecast_chart::highest() const {
  return counts_.empty() ? 0 : *std::max_element(counts_.begin(), counts_.end());
}

QRectF forecast_chart::plot_area() const {
  const QFontMetrics metrics = fontMetrics();
  const int space = gap(metrics);
  const int left = metrics.horizontalAdvance(number(highest())) + space;
  // The top margin is the caption line, a gap and half a line. The highest count's label is
  // centred on the plot's top edge, so its upper half fits there below the caption.
  const int top = metrics.height() + space + metrics.height() / 2;
  const int bottom = metrics.height() + space;
  // A widget smaller than the margins gives an empty rectangle, and paintEvent then draws only the
  // caption.
  return QRectF(rect().adjusted(left, top, -space, -bottom));
}

QSize forecast_chart::sizeHint() const {
  const QFontMetrics metrics = fontMetrics();
  return {std::max(metrics.horizontalAdvance(caption_), metrics.averageCharWidth() * 40),
          metrics.height() * 10};
}

QSize forecast_chart::minimumSizeHint() const {
  const QFontMetrics metrics = fontMetrics();
  return {metrics.averageCharWidth() * 20, metrics.height() * 6};
}

void forecast_chart::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::WindowText));
  painter.drawText(QRect(0, 0, width(), fontMetrics().height()), Qt::AlignLeft | Qt::AlignVCenter,
                   caption_);
  const QRectF plot = plot_area();
  if (plot.isEmpty()) return;
  paint_axes(painter, plot);
  const std::vector<QRectF> bars = forecast_bars(counts_, plot);
  painter.setPen(Qt::NoPen);
  painter.setBrush(palette().color(QPalette::Highlight));
  for (const QRectF& bar : bars) {
    // Days with a count of 0 draw nothing.
    if (bar.height() > 0) painter.drawRect(bar);
  }
  painter.setPen(palette().color(QPalette::WindowText));
  paint_day_labels(painter, bars);
}

void forecast_chart::paint_axes(QPainter& painter, const QRectF& plot) const {
  const QFontMetrics metrics = fontMetrics();
  const int space = gap(metrics);
  // The highest count's line, faint, and the base line.
  QColor faint = palette().color(QPalette::WindowText);
  faint.setAlphaF(0.3f);
  painter.setPen(QPen(faint, 0));
  painter.drawLine(plot.topLeft(), plot.topRight());
  painter.setPen(QPen(palette().color(QPalette::WindowText), 0));
  painter.drawLine(plot.bottomLeft(), plot.bottomRight());
  // The count labels end one gap short of the plot and are right-aligned. Each is moved so its
  // centre sits on the line it names.
  const QRectF labels(0, 0, plot.left() - space, metrics.height());
  painter.drawText(labels.translated(0, plot.top() - metrics.height() / 2.0),
                   Qt::AlignRight | Qt::AlignVCenter, number(highest()));
  painter.drawText(labels.translated(0, plot.bottom() - metrics.height() / 2.0),
                   Qt::AlignRight | Qt::AlignVCenter, number(0));
}

void forecast_chart::paint_day_labels(QPainter& painter, const std::vector<QRectF>& bars) const {
  const QFontMetrics metrics = fontMetrics();
  // Day numbers start half a gap below the base line, inside the bottom margin of one line plus a
  // gap.
  const double top = plot_area().bottom() + gap(metrics) / 2.0;
  // Labels go under days 0, 5, 10 and so on. No bars means no labels, because the loop runs over
  // bars, not counts.
  for (std::size_t day = 0; day < bars.size(); day += forecast_label_step) {
    const QString label = QString::number(day);
    const double centre = bars[day].center().x();
    // The box is the text's width plus one pixel on each side, centred under the bar.
    const double half = metrics.horizontalAdvance(label) / 2.0 + 1;
    painter.drawText(QRectF(centre - half, top, 2 * half, metrics.height()), Qt::AlignCenter,
                     label);
  }
}

}  // namespace mnemara
