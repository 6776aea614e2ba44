/*
 * Turns simulation runs into PNG charts drawn with QPainter. write_charts groups runs by learner
 * and soft limit through group_suffix, and each group yields one reviews chart and one retention
 * chart with a line per run, named after its scheduler. weekly_reviews and weekly_retention smooth
 * each run over a trailing seven-day window, and draw_chart scales those values into a fixed plot
 * box with grid lines spaced by grid_step. The first failing mkpath or image save ends the call
 * with an error text, and the files already saved stay listed in written.
 */
#include "sim/charts.h"

#include <QColor>
#include <QDir>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QString>
#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace mnemara::sim {
namespace {

constexpr int chart_width = 960;
constexpr int chart_height = 420;
constexpr int smoothing_days = 7;

struct series {
  QString name;
  QColor colour;
  std::vector<double> values;
};

// A scheduler name other than these three falls back to one shared colour, so further schedulers
// still draw but cannot be told apart.
QColor colour_of(const std::string& scheduler) {
  if (scheduler == "mnemara") return QColor(0x1f, 0x77, 0xb4);
  if (scheduler == "sm2") return QColor(0xd6, 0x27, 0x28);
  if (scheduler == "fsrs6") return QColor(0x2c, 0xa0, 0x2c);
  return QColor(0x7f, 0x7f, 0x7f);
}

// Reviews a day averaged over the last week and the learners.
std::vector<double> weekly_reviews(const run_result& run) {
  std::vector<double> values;
  double sum = 0;
  // The running sum adds today and drops the day seven back, so it never covers more than seven
  // days. The divisor is the number of days actually covered: on day 2, with reviews 10, 20 and
  // 30, the mean is 60 / 3 = 20 before dividing by learners.
  for (std::size_t day = 0; day < run.days.size(); ++day) {
    sum += static_cast<double>(run.days[day].reviews);
    if (day >= smoothing_days) sum -= static_cast<double>(run.days[day - smoothing_days].reviews);
    const auto span = static_cast<double>(std::min<std::size_t>(day + 1, smoothing_days));
    // std::max keeps a run with zero learners from dividing by zero.
    values.push_back(sum / span / std::max(run.learners, 1));
  }
  return values;
}

// The share recalled among the last week's reviews; NaN before any review.
std::vector<double> weekly_retention(const run_result& run) {
  std::vector<double> values;
  long reviews = 0;
  long recalled = 0;
  // Reviews and recalls are summed separately over the same window, so busy days weigh more. Days
  // of 9 out of 10 and 15 out of 30 give 24 / 40 = 0.6, not the mean of 0.9 and 0.5.
  for (std::size_t day = 0; day < run.days.size(); ++day) {
    reviews += run.days[day].reviews;
    recalled += run.days[day].recalled;
    if (day >= smoothing_days) {
      reviews -= run.days[day - smoothing_days].reviews;
      recalled -= run.days[day - smoothing_days].recalled;
    }
    values.push_back(reviews > 0 ? static_cast<double>(recalled) / static_cast<double>(reviews)
                                 : std::nan(""));
  }
  return values;
}

// A round step for about five grid lines up to top.
double grid_step(double top) {
  // raw / magnitude lies in [1, 10), and the first of 1, 2, 2.5 and 5 that reaches it wins, else
  // 10. For top 37, raw is 7.4 and magnitude 1; no factor up to 5 reaches it, so the step is 10.
  // For top 0.5 the step is 0.1.
  const double raw = top / 5.0;
  const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  for (double factor : {1.0, 2.0, 2.5, 5.0}) {
    if (raw <= factor * magnitude) return factor * magnitude;
  }
  return 10.0 * magnitude;
}

QImage draw_chart(const QString& title, const std::vector<series>& lines, double low, double high,
                  int days) {
  QImage image(chart_width, chart_height, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QFont font = p.font();
  font.setPixelSize(13);
  p.setFont(font);
  const QFontMetrics metrics(font);
  // The margins leave 64 pixels on the left for value labels, 36 on top for the title, 120 on the
  // right for the legend and 40 below for the day labels.
  const QRect plot(64, 36, chart_width - 64 - 120, chart_height - 36 - 40);

  p.drawText(QRect(0, 6, chart_width, 24), Qt::AlignHCenter, title);
  const double step = grid_step(high - low);
  // The step / 1000 slack still draws the top line when repeated additions of a step such as 0.1
  // land just above high.
  for (double y = low; y <= high + step / 1000; y += step) {
    // A value at low lands on plot.bottom() and a value at high a full plot height above it. With
    // low 0.5 and high 1.0, the value 0.75 lands about halfway up.
    const int py = plot.bottom() - static_cast<int>((y - low) / (high - low) * plot.height());
    p.setPen(QColor(0xe0, 0xe0, 0xe0));
    p.drawLine(plot.left(), py, plot.right(), py);
    p.setPen(Qt::black);
    const QString label = QString::number(y, 'g', 4);
    p.drawText(plot.left() - 8 - metrics.horizontalAdvance(label), py + metrics.ascent() / 2,
               label);
  }
  // Day labels run every 30 days from 0 up to the longest run. The max in the divisor keeps zero
  // days from dividing by zero.
  for (int day = 0; day <= days; day += 30) {
    const int px = plot.left() + day * plot.width() / std::max(days, 1);
    p.setPen(Qt::black);
    const QString label = QString::number(day);
    p.drawText(px - metrics.horizontalAdvance(label) / 2, plot.bottom() + 18, label);
  }
  p.drawText(QRect(plot.left(), plot.bottom() + 20, plot.width(), 20), Qt::AlignHCenter, "day");
  p.drawRect(plot);

  for (std::size_t i = 0; i < lines.size(); ++i) {
    const series& line = lines[i];
    QPainterPath path;
    bool started = false;
    for (std::size_t day = 0; day < line.values.size(); ++day) {
      // A NaN day is skipped, and the next point joins the previous one, bridging the gap.
      if (std::isnan(line.values[day])) continue;
      // Values outside [low, high] are drawn on the plot's edge, for example a retention below 0.5
      // on the bottom line.
      const double share = (std::clamp(line.values[day], low, high) - low) / (high - low);
      const QPointF point(plot.left() + static_cast<double>(day) * plot.width() / std::max(days, 1),
                          plot.bottom() - share * plot.height());
      if (started) {
        path.lineTo(point);
      } else {
        path.moveTo(point);
        started = true;
      }
    }
    p.setPen(QPen(line.colour, 2));
    p.drawPath(path);
    // Legend entries stack 22 pixels apart to the right of the plot, in the order of lines.
    const int ly = plot.top() + 10 + static_cast<int>(i) * 22;
    p.drawLine(plot.right() + 12, ly, plot.right() + 36, ly);
    p.setPen(Qt::black);
    p.drawText(plot.right() + 42, ly + metrics.ascent() / 2, line.name);
  }
  return image;
}

// Serves both as the grouping key and as the file name suffix. A soft limit of 0 adds nothing, and
// 50 adds "-limit50".
QString group_suffix(const run_result& run) {
  QString suffix = QString::fromLatin1(learner_label(run.learner));
  if (run.soft_limit > 0) suffix += QString("-limit%1").arg(run.soft_limit);
  return suffix;
}

QString group_title(const run_result& run) {
  QString title = QString("learner %1").arg(learner_label(run.learner));
  if (run.soft_limit > 0) title += QString(", soft limit %1 a day").arg(run.soft_limit);
  return title;
}

}  // namespace

chart_files write_charts(const std::string& dir, const std::vector<run_result>& runs) {
  chart_files files;
  const QString folder = QString::fromStdString(dir);
  if (!QDir().mkpath(folder)) {
    files.error = "cannot create " + dir;
    return files;
  }
  // The map orders groups by suffix, so charts are written in sorted suffix order. The pointers
  // refer into runs, which is not changed during the call.
  std::map<QString, std::vector<const run_result*>> groups;
  for (const run_result& run : runs) groups[group_suffix(run)].push_back(&run);

  for (const auto& [suffix, group] : groups) {
    std::vector<series> reviews;
    std::vector<series> retention;
    // Starting at 1 keeps top at least 1 even when no run has any reviews, so grid_step never
    // takes the log of zero.
    double busiest = 1;
    int days = 0;
    for (const run_result* run : group) {
      const QString name = QString::fromStdString(run->scheduler);
      reviews.push_back({name, colour_of(run->scheduler), weekly_reviews(*run)});
      retention.push_back({name, colour_of(run->scheduler), weekly_retention(*run)});
      busiest = std::max(
          busiest, *std::max_element(reviews.back().values.begin(), reviews.back().values.end()));
      // The x axis spans the longest run in the group; shorter runs end before the right edge.
      days = std::max(days, static_cast<int>(run->days.size()));
    }
    // Every run in a group shares the suffix, and with it the learner and soft limit, so the first
    // run's title fits them all.
    const QString title = group_title(*group.front());
    // Rounds the busiest value up to a multiple of its own step. Busiest 37 gives step 10 and top
    // 40, and draw_chart then lays grid lines at 0, 10, 20, 30 and 40.
    const double top = std::ceil(busiest / grid_step(busiest)) * grid_step(busiest);
    const std::pair<QString, QImage> charts[] = {
        {"reviews-" + suffix,
         draw_chart("Reviews per day (7-day mean), " + title, reviews, 0, top, days)},
        {"retention-" + suffix, draw_chart("Retention at review (7-day share recalled), " + title,
                                           retention, 0.5, 1.0, days)},
    };
    for (const auto& [name, image] : charts) {
      const QString path = QDir(folder).filePath(name + ".png");
      // A failed save returns at once; the group's other chart and the later groups are not
      // written.
      if (!image.save(path, "PNG")) {
        files.error = "cannot write " + path.toStdString();
        return files;
      }
      files.written.push_back(path.toStdString());
    }
  }
  return files;
}

}  // namespace mnemara::sim
