#include "dialogs/forecast_chart.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

namespace mnemara {
namespace {

TEST(forecast_bars, HeightsFollowTheCountsAgainstTheHighest) {
  const QRectF plot(10, 20, 300, 100);
  const std::vector<std::uint32_t> counts{4, 0, 8, 2, 8};
  const std::vector<QRectF> bars = forecast_bars(counts, plot);
  ASSERT_EQ(bars.size(), counts.size());
  const double heights[] = {50, 0, 100, 25, 100};
  for (std::size_t i = 0; i < bars.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_DOUBLE_EQ(bars[i].height(), heights[i]);
    EXPECT_DOUBLE_EQ(bars[i].bottom(), plot.bottom());
    EXPECT_TRUE(plot.contains(bars[i].topLeft()) && bars[i].right() <= plot.right());
    // Each bar in its own slot, apart from the next.
    if (i > 0) {
      EXPECT_GT(bars[i].left(), bars[i - 1].right());
    }
  }
}

TEST(forecast_bars, NothingToScaleGivesFlatOrNoBars) {
  for (const QRectF& bar : forecast_bars({0, 0, 0}, QRectF(0, 0, 90, 50)))
    EXPECT_EQ(bar.height(), 0.0);
  EXPECT_TRUE(forecast_bars({}, QRectF(0, 0, 90, 50)).empty());
  EXPECT_TRUE(forecast_bars({3}, QRectF(0, 0, 0, 0)).empty());
}

// Paints the chart onto an image in two colours of its palette, so the
// pixels show whether bars stand where the counts say.
QImage painted(forecast_chart& chart) {
  QPalette palette = chart.palette();
  palette.setColor(QPalette::Highlight, Qt::red);
  chart.setPalette(palette);
  chart.resize(400, 200);
  QImage image(chart.size(), QImage::Format_ARGB32);
  image.fill(Qt::white);
  chart.render(&image);
  return image;
}

TEST(forecast_chart, PaintsABarForEachDayWithReviewsInTheThemesColour) {
  forecast_chart chart(nullptr, {5, 0, 10, 0, 1}, text_language::polish);
  EXPECT_EQ(chart.caption(), "Powtórki w następnych 5 dniach (0 = dziś)");
  const QImage image = painted(chart);
  const QRectF plot = chart.plot_area();
  const std::vector<QRectF> bars = forecast_bars(chart.counts(), plot);
  const auto red_at = [&](double x, double y) {
    return image.pixelColor(QPointF(x, y).toPoint()) == QColor(Qt::red);
  };
  // Just above the base line every bar with a count is red, the empty days not.
  const double low = plot.bottom() - 2;
  const bool expected[] = {true, false, true, false, true};
  for (std::size_t i = 0; i < bars.size(); ++i)
    EXPECT_EQ(red_at(bars[i].center().x(), low), expected[i]) << i;
  // The highest bar reaches the top, the half one only halfway.
  EXPECT_TRUE(red_at(bars[2].center().x(), plot.top() + 2));
  EXPECT_FALSE(red_at(bars[0].center().x(), plot.top() + plot.height() * 0.4));
  EXPECT_TRUE(red_at(bars[0].center().x(), plot.top() + plot.height() * 0.6));
}

}  // namespace
}  // namespace mnemara
