// The Statistics dialog's chart of the reviews due on each coming day.
#pragma once

#include <QRectF>
#include <QWidget>
#include <cstdint>
#include <vector>

#include "platform/bilingual_text.h"

namespace mnemara {

// Every how many days the axis names the day (0 = today).
inline constexpr std::size_t forecast_label_step = 5;

// One slot per day across `plot`, a bar in each as high as its count against
// the highest count; a zero count gives an empty rectangle on the base line.
std::vector<QRectF> forecast_bars(const std::vector<std::uint32_t>& counts, const QRectF& plot);

class forecast_chart : public QWidget {
 public:
  forecast_chart(QWidget* parent, std::vector<std::uint32_t> counts, text_language language);

  const std::vector<std::uint32_t>& counts() const { return counts_; }
  QString caption() const { return caption_; }
  // Where the bars stand, in logical pixels of the widget.
  QRectF plot_area() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::uint32_t highest() const;
  void paint_axes(QPainter& painter, const QRectF& plot) const;
  void paint_day_labels(QPainter& painter, const std::vector<QRectF>& bars) const;

  std::vector<std::uint32_t> counts_;
  QString caption_;
};

}  // namespace mnemara
